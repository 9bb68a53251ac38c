#include "plataforma/error_windows.h"

#include <cerrno>

namespace plataforma {
namespace {

class CategoriaWindows : public std::error_category {
  public:
    [[nodiscard]] const char* name() const noexcept override { return "windows"; }
    [[nodiscard]] std::string message(int codigo) const override { return std::to_string(codigo); }
};

}  // namespace

const std::error_category& categoria_windows() {
    static const CategoriaWindows categoria;
    return categoria;
}

int codigo_windows_de_errno(int numero) {
    switch (numero) {
        case ENOENT:
            return ERROR_ARCHIVO_NO_ENCONTRADO;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return ERROR_RUTA_NO_ENCONTRADA;
        case EMFILE:
        case ENFILE:
            return ERROR_DEMASIADOS_ABIERTOS;
        case EACCES:
        case EPERM:
        case EISDIR:
            return ERROR_ACCESO_DENEGADO;
        case ENOMEM:
            return ERROR_SIN_MEMORIA;
        default:
            return ERROR_FALLO_GENERAL;
    }
}

ErrorWindows::ErrorWindows(int codigo, const std::string& mensaje)
    : std::system_error(codigo, categoria_windows(), mensaje), mensaje_(mensaje) {}

const char* ErrorWindows::what() const noexcept {
    return mensaje_.c_str();
}

}  // namespace plataforma
