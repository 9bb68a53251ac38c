#pragma once

#include <string>
#include <system_error>

#include "plataforma/registro.h"

// Operating-system failures that carry the code Windows gives for them (in the category of
// Windows codes of plataforma::registro), so callers and messages speak the same numbers on
// every platform.
namespace plataforma {

// Windows error codes of file access beyond the registry's.
inline constexpr int ERROR_ARCHIVO_NO_ENCONTRADO = registro::NO_ENCONTRADO;  // ERROR_FILE_NOT_FOUND
inline constexpr int ERROR_RUTA_NO_ENCONTRADA = 3;                           // ERROR_PATH_NOT_FOUND
inline constexpr int ERROR_DEMASIADOS_ABIERTOS = 4;  // ERROR_TOO_MANY_OPEN_FILES
inline constexpr int ERROR_ACCESO_DENEGADO = registro::ACCESO_DENEGADO;  // ERROR_ACCESS_DENIED
inline constexpr int ERROR_SIN_MEMORIA = 8;                              // ERROR_NOT_ENOUGH_MEMORY
inline constexpr int ERROR_ENTORNO_INCORRECTO = 10;                      // ERROR_BAD_ENVIRONMENT
inline constexpr int ERROR_PROTEGIDO_CONTRA_ESCRITURA = 19;              // ERROR_WRITE_PROTECT
inline constexpr int ERROR_FALLO_GENERAL = 31;                           // ERROR_GEN_FAILURE
inline constexpr int ERROR_EN_USO = 32;                                  // ERROR_SHARING_VIOLATION
inline constexpr int ERROR_FIN_DE_ARCHIVO = 38;                          // ERROR_HANDLE_EOF
inline constexpr int ERROR_DISCO_LLENO = 112;                            // ERROR_DISK_FULL
inline constexpr int ERROR_RECURSO_OCUPADO = 170;                        // ERROR_BUSY
inline constexpr int ERROR_YA_EXISTE = 183;                              // ERROR_ALREADY_EXISTS
inline constexpr int ERROR_NO_ES_EJECUTABLE = 193;                       // ERROR_BAD_EXE_FORMAT
inline constexpr int ERROR_DISPOSITIVO_DE_E_S = 1117;                    // ERROR_IO_DEVICE
inline constexpr int ERROR_SIN_RECURSOS = 1450;  // ERROR_NO_SYSTEM_RESOURCES

// The Windows code a user would meet where this errno value arises: a damaged program gives
// 193, a program being replaced 32, an environment too large to hand over 10. An errno with no
// counterpart gives ERROR_FALLO_GENERAL.
[[nodiscard]] int codigo_windows_de_errno(int numero);

// The Spanish text Windows gives for the code; "Error de Windows N." only for a code this
// platform never produces.
[[nodiscard]] std::string texto_de_windows(int codigo);

// A std::system_error whose code is a Windows code and whose what() is exactly its message.
class ErrorWindows : public std::system_error {
  public:
    ErrorWindows(int codigo, const std::string& mensaje);
    [[nodiscard]] const char* what() const noexcept override;

  private:
    std::string mensaje_;
};

}  // namespace plataforma
