#include "plataforma/archivo_de_lectura.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "plataforma/error_windows.h"

namespace plataforma {
namespace {

[[noreturn]] void fallar(const std::string& que, const std::string& ruta, int codigo) {
    throw ErrorWindows(codigo, que + ruta + ": " + std::to_string(codigo));
}

}  // namespace

std::vector<std::byte> Fuente::copia(std::uint64_t desde, std::size_t cuantos) const {
    std::vector<std::byte> bytes(cuantos);
    leer(desde, bytes);
    return bytes;
}

std::string Fuente::todo() const {
    std::string bytes(static_cast<std::size_t>(tamano()), '\0');
    leer(0, std::as_writable_bytes(std::span(bytes)));
    return bytes;
}

void BytesEnMemoria::leer(std::uint64_t desde, std::span<std::byte> destino) const {
    const auto origen = bytes_.subspan(desde, destino.size());
    std::copy(origen.begin(), origen.end(), destino.begin());
}

ArchivoDeLectura::ArchivoDeLectura(const std::filesystem::path& ruta)
    // Non-blocking, so that a named pipe put in the file's place cannot hold the open forever;
    // reads of a regular file are unaffected.
    : ruta_(ruta.string()), archivo_(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    const std::string que = "no se pudo abrir ";
    if (!archivo_.abierto()) {
        fallar(que, ruta_, codigo_windows_de_errno(errno));
    }
    struct stat datos {};
    if (::fstat(archivo_.fd(), &datos) != 0) {
        fallar(que, ruta_, codigo_windows_de_errno(errno));
    }
    // Opening a directory with O_RDONLY succeeds, so it has to be recognised here to fail as an
    // opening error.
    if (S_ISDIR(datos.st_mode)) {
        fallar(que, ruta_, codigo_windows_de_errno(EISDIR));
    }
    if (!S_ISREG(datos.st_mode)) {
        fallar(que, ruta_, ERROR_FALLO_GENERAL);
    }
    tamano_ = static_cast<std::uint64_t>(datos.st_size);
}

void ArchivoDeLectura::leer(std::uint64_t desde, std::span<std::byte> destino) const {
    // pread may return fewer bytes than asked, so the rest is requested again: with 10 wanted at
    // offset 100 and 6 read, the next round asks for 4 at 106.
    while (!destino.empty()) {
        const ssize_t leidos =
            ::pread(archivo_.fd(), destino.data(), destino.size(), static_cast<off_t>(desde));
        // An interrupted call transferred nothing, so the same range is asked for again.
        if (leidos < 0 && errno == EINTR) {
            continue;
        }
        if (leidos < 0) {
            fallar("no se pudo leer ", ruta_, codigo_windows_de_errno(errno));
        }
        if (leidos == 0) {
            fallar("no se pudo leer ", ruta_, ERROR_FIN_DE_ARCHIVO);
        }
        desde += static_cast<std::uint64_t>(leidos);
        destino = destino.subspan(static_cast<std::size_t>(leidos));
    }
}

}  // namespace plataforma
