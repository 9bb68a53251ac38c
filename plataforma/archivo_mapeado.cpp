/*
 * Maps a regular file into memory for reading and unmaps it when the owning object goes away. The
 * descriptor lives only inside the constructor, since a mapping stays valid after its file is
 * closed. A null start with size zero means that nothing is mapped; the destructor relies on that
 * state after an empty file or a move.
 */
#include "plataforma/archivo_mapeado.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "plataforma/descriptor.h"

namespace plataforma {
namespace {

[[noreturn]] void fallar(int numero, const std::filesystem::path& ruta) {
    throw std::system_error(numero, std::generic_category(), "no se pudo leer " + ruta.string());
}

}  // namespace

ArchivoMapeado::ArchivoMapeado(const std::filesystem::path& ruta) {
    const Descriptor archivo(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
    if (archivo.fd() < 0) {
        fallar(errno, ruta);
    }
    struct stat datos {};
    if (::fstat(archivo.fd(), &datos) != 0) {
        fallar(errno, ruta);
    }
    if (S_ISDIR(datos.st_mode)) {
        fallar(EISDIR, ruta);
    }
    if (!S_ISREG(datos.st_mode)) {
        fallar(EINVAL, ruta);
    }
    // mmap refuses a length of zero, so an empty file keeps the null start and zero size.
    if (datos.st_size == 0) {
        return;
    }
    const auto tamano = static_cast<std::size_t>(datos.st_size);
    void* inicio = ::mmap(nullptr, tamano, PROT_READ, MAP_PRIVATE, archivo.fd(), 0);
    if (inicio == MAP_FAILED) {
        fallar(errno, ruta);
    }
    inicio_ = static_cast<const std::byte*>(inicio);
    tamano_ = tamano;
}

ArchivoMapeado::~ArchivoMapeado() {
    if (inicio_ != nullptr) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): munmap takes a plain pointer.
        ::munmap(const_cast<std::byte*>(inicio_), tamano_);
    }
}

// The source is left empty, so the pages are unmapped once, by the new owner.
ArchivoMapeado::ArchivoMapeado(ArchivoMapeado&& otro) noexcept
    : inicio_(std::exchange(otro.inicio_, nullptr)), tamano_(std::exchange(otro.tamano_, 0)) {}

}  // namespace plataforma
