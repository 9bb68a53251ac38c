#include "plataforma/escritura_atomica.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <system_error>

#include "plataforma/descriptor.h"
#include "plataforma/procesos.h"

namespace plataforma {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view MARCA = ".tmp-";
// Earlier builds named their siblings with six random letters and no owner; one that old was
// abandoned, since a write takes far less.
constexpr auto EDAD_DE_UN_ABANDONO = std::chrono::minutes(10);
constexpr int SALTOS_DE_ENLACE = 40;

[[noreturn]] void fallar(const std::string& que, const fs::path& ruta, int codigo = errno) {
    throw std::system_error(codigo, std::generic_category(), que + " " + ruta.string());
}

// The file a write of `destino` replaces: `destino` itself, or, for a symbolic link, what the
// chain of links names. A link to anything but a regular file is refused rather than followed,
// so a write never replaces a device or a folder.
fs::path a_reemplazar(const fs::path& destino) {
    fs::path ruta = destino;
    for (int salto = 0; salto < SALTOS_DE_ENLACE; ++salto) {
        std::error_code codigo;
        const auto estado = fs::symlink_status(ruta, codigo);
        if (!fs::is_symlink(estado)) {
            if (ruta != destino && fs::exists(estado) && !fs::is_regular_file(estado)) {
                fallar("el enlace no lleva a un archivo:", destino, EINVAL);
            }
            return ruta;
        }
        const fs::path enlace = fs::read_symlink(ruta);
        ruta = enlace.is_absolute() ? enlace : ruta.parent_path() / enlace;
    }
    fallar("demasiados enlaces seguidos en", destino, ELOOP);
}

// The process that owns a sibling named "<target>.tmp-<pid>-<n>", or none for another name.
std::optional<pid_t> dueno(std::string_view resto) {
    const auto guion = resto.find('-');
    if (guion == std::string_view::npos || guion == 0) {
        return std::nullopt;
    }
    pid_t pid = 0;
    const auto [fin, error] = std::from_chars(resto.data(), resto.data() + guion, pid);
    if (error != std::errc() || fin != resto.data() + guion || pid <= 0) {
        return std::nullopt;
    }
    const std::string_view cuenta = resto.substr(guion + 1);
    if (cuenta.empty() ||
        !std::all_of(cuenta.begin(), cuenta.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return pid;
}

bool abandonado(const fs::directory_entry& entrada, std::string_view resto) {
    if (const auto pid = dueno(resto)) {
        return *pid != ::getpid() && !vivo(*pid);
    }
    std::error_code codigo;
    const auto cuando = entrada.last_write_time(codigo);
    return resto.size() == 6 && !codigo &&
           fs::file_time_type::clock::now() - cuando > EDAD_DE_UN_ABANDONO;
}

// Siblings of `objetivo` left by writers killed between naming their file and the rename.
void retirar_abandonados(const fs::path& objetivo) {
    const std::string prefijo = objetivo.filename().string() + std::string(MARCA);
    std::error_code codigo;
    for (fs::directory_iterator it(objetivo.parent_path(), codigo), fin; !codigo && it != fin;
         it.increment(codigo)) {
        const std::string nombre = it->path().filename().string();
        if (nombre.starts_with(prefijo) &&
            abandonado(*it, std::string_view(nombre).substr(prefijo.size()))) {
            std::error_code ignorado;
            fs::remove(it->path(), ignorado);
        }
    }
}

fs::path carpeta_de(const fs::path& objetivo) {
    return objetivo.has_parent_path() ? objetivo.parent_path() : fs::path(".");
}

std::string nombre_de_hermano(const fs::path& objetivo) {
    static std::atomic<unsigned long> siguiente{0};
    return objetivo.string() + std::string(MARCA) + std::to_string(::getpid()) + "-" +
           std::to_string(siguiente.fetch_add(1));
}

void asentar(const Descriptor& archivo, std::string_view bytes, unsigned permisos,
             const fs::path& objetivo) {
    escribir_todo(archivo.fd(), bytes, "no se pudo escribir junto a " + objetivo.string());
    if (::fchmod(archivo.fd(), static_cast<mode_t>(permisos)) != 0 || ::fsync(archivo.fd()) != 0) {
        fallar("no se pudo asentar el archivo temporal junto a", objetivo);
    }
}

// The bytes in a file of the target's folder that has no name while it is written, so a kill
// then leaves nothing, and is named `hermano` once flushed. False, with nothing left behind, when
// this system offers no such file or cannot link it (no /proc).
bool escribir_sin_nombre(const fs::path& objetivo, const std::string& hermano,
                         std::string_view bytes, unsigned permisos) {
    const Descriptor archivo(
        ::open(carpeta_de(objetivo).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!archivo.abierto()) {
        return false;
    }
    asentar(archivo, bytes, permisos, objetivo);
    const std::string propio = "/proc/self/fd/" + std::to_string(archivo.fd());
    while (::linkat(AT_FDCWD, propio.c_str(), AT_FDCWD, hermano.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno == EEXIST) {
            fallar("ya existe el archivo temporal", hermano);
        }
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// The same with a name from the start, which the next writer removes after a kill.
void escribir_con_nombre(const fs::path& objetivo, const std::string& hermano,
                         std::string_view bytes, unsigned permisos) {
    Descriptor archivo(::open(hermano.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
    if (!archivo.abierto()) {
        fallar("no se pudo crear el archivo temporal junto a", objetivo);
    }
    asentar(archivo, bytes, permisos, objetivo);
    if (archivo.cerrar() != 0) {
        fallar("no se pudo cerrar el archivo temporal junto a", objetivo);
    }
}

}  // namespace

void escribir_atomico(const fs::path& destino, std::string_view bytes, unsigned permisos) {
    const fs::path objetivo = a_reemplazar(destino);
    retirar_abandonados(objetivo);
    const std::string hermano = nombre_de_hermano(objetivo);
    // The name holds this process's number and a count it never used before, so a file by that
    // name is the leftover of an earlier process with the same number, killed before its rename.
    std::error_code ignorado;
    fs::remove(hermano, ignorado);
    try {
        if (!escribir_sin_nombre(objetivo, hermano, bytes, permisos)) {
            escribir_con_nombre(objetivo, hermano, bytes, permisos);
        }
        if (::rename(hermano.c_str(), objetivo.c_str()) != 0) {
            fallar("no se pudo reemplazar", destino);
        }
    } catch (...) {
        std::error_code ignorado;
        fs::remove(hermano, ignorado);
        throw;
    }
}

}  // namespace plataforma
