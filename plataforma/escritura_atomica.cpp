#include "plataforma/escritura_atomica.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "plataforma/descriptor.h"

namespace plataforma {
namespace {

[[noreturn]] void fallar(const std::string& que, const std::filesystem::path& ruta) {
    throw std::system_error(errno, std::generic_category(), que + " " + ruta.string());
}

}  // namespace

void escribir_atomico(const std::filesystem::path& destino, std::string_view bytes,
                      unsigned permisos) {
    std::string plantilla = destino.string() + ".tmp-XXXXXX";
    Descriptor archivo(::mkostemp(plantilla.data(), O_CLOEXEC));
    if (archivo.fd() < 0) {
        fallar("no se pudo crear el archivo temporal junto a", destino);
    }
    const std::filesystem::path temporal = plantilla;
    try {
        while (!bytes.empty()) {
            const ssize_t escritos = ::write(archivo.fd(), bytes.data(), bytes.size());
            if (escritos < 0 && errno == EINTR) {
                continue;
            }
            if (escritos < 0) {
                fallar("no se pudo escribir", temporal);
            }
            bytes.remove_prefix(static_cast<std::size_t>(escritos));
        }
        if (::fchmod(archivo.fd(), static_cast<mode_t>(permisos)) != 0 ||
            ::fsync(archivo.fd()) != 0 || archivo.cerrar() != 0) {
            fallar("no se pudo asentar", temporal);
        }
        if (::rename(temporal.c_str(), destino.c_str()) != 0) {
            fallar("no se pudo reemplazar", destino);
        }
    } catch (...) {
        std::error_code ignorado;
        std::filesystem::remove(temporal, ignorado);
        throw;
    }
}

}  // namespace plataforma
