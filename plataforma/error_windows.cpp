#include "plataforma/error_windows.h"

#include <cerrno>

namespace plataforma {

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
    : std::system_error(registro::error_windows(codigo), mensaje), mensaje_(mensaje) {}

const char* ErrorWindows::what() const noexcept {
    return mensaje_.c_str();
}

}  // namespace plataforma
