/*
 * Translates errno values into Windows codes and Windows codes into Spanish text, and defines the
 * exception that carries such a code. The two switches are separate and meet only in the
 * constants: every code that codigo_windows_de_errno returns has its own case in texto_de_windows,
 * and a new one needs a case in both. ErrorWindows consults neither, so whoever throws it supplies
 * both the code and the message.
 */
#include "plataforma/error_windows.h"

#include <cerrno>

#include "plataforma/credenciales.h"

namespace plataforma {

int codigo_windows_de_errno(int numero) {
    switch (numero) {
        case ENOENT:
            return ERROR_ARCHIVO_NO_ENCONTRADO;
        // Several errno values share one code, so the translation cannot be undone: a file used as
        // a folder, a name too long and a loop of links all give 3.
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return ERROR_RUTA_NO_ENCONTRADA;
        // EMFILE is the limit of this process and ENFILE that of the whole system; both give 4.
        case EMFILE:
        case ENFILE:
            return ERROR_DEMASIADOS_ABIERTOS;
        case EACCES:
        case EPERM:
        // Windows denies access when a folder is opened as if it were a file, hence 5's constant
        // here and not one for paths.
        case EISDIR:
            return ERROR_ACCESO_DENEGADO;
        case ENOMEM:
            return ERROR_SIN_MEMORIA;
        // execve counts the arguments together with the environment, so an overlong argument list
        // also ends up as 10.
        case E2BIG:
            return ERROR_ENTORNO_INCORRECTO;
        case EROFS:
            return ERROR_PROTEGIDO_CONTRA_ESCRITURA;
        case ETXTBSY:
            return ERROR_EN_USO;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISCO_LLENO;
        case EBUSY:
            return ERROR_RECURSO_OCUPADO;
        case EEXIST:
            return ERROR_YA_EXISTE;
        case ENOEXEC:
        case ELIBBAD:
            return ERROR_NO_ES_EJECUTABLE;
        case EINVAL:
            return registro::PARAMETRO_INCORRECTO;
        case EIO:
            return ERROR_DISPOSITIVO_DE_E_S;
        // On Linux EWOULDBLOCK is the same number as EAGAIN, so a non-blocking call with nothing
        // ready gives 1450 too.
        case EAGAIN:
            return ERROR_SIN_RECURSOS;
        // Zero, which is no error, also lands here and gives 31, so the function is for use after
        // a failure.
        default:
            return ERROR_FALLO_GENERAL;
    }
}

std::string texto_de_windows(int codigo) {
    // The cases mix constants of registro and credenciales with those of this namespace; two of
    // equal value would not compile, so a new code must differ from all the others.
    switch (codigo) {
        case ERROR_ARCHIVO_NO_ENCONTRADO:
            return "El sistema no puede encontrar el archivo especificado.";
        case ERROR_RUTA_NO_ENCONTRADA:
            return "El sistema no puede encontrar la ruta especificada.";
        case ERROR_DEMASIADOS_ABIERTOS:
            return "El sistema no puede abrir el archivo.";
        case ERROR_ACCESO_DENEGADO:
            return "Acceso denegado.";
        case ERROR_SIN_MEMORIA:
            return "No hay suficiente almacenamiento para procesar este comando.";
        case ERROR_ENTORNO_INCORRECTO:
            return "El entorno es incorrecto.";
        case registro::DATOS_INVALIDOS:
            return "Los datos no son válidos.";
        case ERROR_PROTEGIDO_CONTRA_ESCRITURA:
            return "El medio está protegido contra escritura.";
        case ERROR_FALLO_GENERAL:
            return "Un dispositivo conectado al sistema no funciona.";
        case ERROR_EN_USO:
            return "El proceso no tiene acceso al archivo porque está siendo utilizado por otro "
                   "proceso.";
        case ERROR_FIN_DE_ARCHIVO:
            return "Se ha alcanzado el final del archivo.";
        case registro::PARAMETRO_INCORRECTO:
            return "El parámetro no es correcto.";
        case ERROR_DISCO_LLENO:
            return "No hay espacio suficiente en el disco.";
        case ERROR_RECURSO_OCUPADO:
            return "El recurso solicitado está en uso.";
        case ERROR_YA_EXISTE:
            return "No se puede crear un archivo que ya existe.";
        case ERROR_NO_ES_EJECUTABLE:
            return "No es una aplicación Win32 válida.";
        case registro::NO_HAY_MAS:
            return "No hay más datos disponibles.";
        case registro::REGISTRO_DANADO:
            return "El Registro está dañado.";
        case ERROR_DISPOSITIVO_DE_E_S:
            return "No se pudo realizar la solicitud debido a un error de dispositivo de E/S.";
        case credenciales::NO_ENCONTRADA:
            return "Elemento no encontrado.";
        case credenciales::SIN_ALMACEN:
            return "No existe la sesión de inicio especificada. Puede que ya haya finalizado.";
        case ERROR_SIN_RECURSOS:
            return "No hay suficientes recursos del sistema para completar el servicio "
                   "solicitado.";
        case credenciales::TIEMPO_AGOTADO:
            return "Esta operación ha finalizado porque se agotó el tiempo de espera.";
        case credenciales::FALLO_DEL_ALMACEN:
            return "Los datos de configuración de este producto están dañados.";
        default:
            // A code without a case, say 5000, reads "Error de Windows 5000."
            return "Error de Windows " + std::to_string(codigo) + ".";
    }
}

// The what() of std::system_error adds the category's text to the message, so the message is kept
// apart as well; the code stays available through code().
ErrorWindows::ErrorWindows(int codigo, const std::string& mensaje)
    : std::system_error(registro::error_windows(codigo), mensaje), mensaje_(mensaje) {}

const char* ErrorWindows::what() const noexcept {
    // The pointer belongs to this object's string and is good only while the exception lives.
    return mensaje_.c_str();
}

}  // namespace plataforma
