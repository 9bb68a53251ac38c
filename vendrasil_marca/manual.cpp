#include "vendrasil_marca/manual.h"

#include <system_error>

namespace vendrasil_marca::manual {
namespace {

std::filesystem::path carpeta_del_ejecutable() {
    std::error_code error;
    const auto ejecutable = std::filesystem::canonical("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : ejecutable.parent_path();
}

}  // namespace

const std::filesystem::path& CARPETA_ACTIVOS() {
    static const std::filesystem::path carpeta =
        carpeta_del_ejecutable() / "vendrasil_marca" / "activos";
    return carpeta;
}

const std::filesystem::path& ICONO() {
    static const std::filesystem::path icono = CARPETA_ACTIVOS() / "vendrasil.ico";
    return icono;
}

}  // namespace vendrasil_marca::manual
