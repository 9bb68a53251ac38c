/*
 * Turns a tool's key into a running process in two steps: ejecutable_de scans the installed tools
 * for its program, then abrir_este checks that program on disk, builds the command and start
 * settings and hands both to the starter. Nothing is kept here between calls, so each one looks
 * the tool up again. A failed start is rethrown as NoSePudoAbrir with the original error nested
 * inside.
 */
#include "hub/ui/lanzar.h"

#include <exception>
#include <system_error>
#include <utility>

#include "hub/nucleo/ajustes.h"
#include "hub/nucleo/instalado.h"
#include "plataforma/error_windows.h"
#include "plataforma/registro.h"

namespace hub::ui::lanzar {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view NO_INSTALADO =
    "Ese programa no está instalado en este equipo, o se quitó desde Windows. Vuelva a "
    "instalarlo desde el hub.";

std::string sin_ejecutable(const fs::path& ejecutable) {
    return "No se encontró el ejecutable en " + ejecutable.parent_path().string() +
           ". La instalación puede haberse movido o dañado.";
}

std::string no_arranco(const std::exception& causa) {
    return "Windows no pudo abrir el programa:\n" + detalle::texto_del_sistema(causa) +
           "\n\nSi el antivirus lo retuvo, permítalo y vuelva a intentarlo.";
}

bool es_archivo(const fs::path& ruta) {
    std::error_code codigo;
    // The error_code overload does not throw: a path that cannot be examined counts as no file,
    // and the user gets the sentence about the missing program.
    return fs::is_regular_file(ruta, codigo);
}

int correr_desprendido(const std::vector<std::string>& orden, const Arranque& arranque) {
    // Only the folder and the environment go on to the detached start; arranque.banderas reaches
    // only a starter given in the options.
    return plataforma::iniciar_desprendido(
        orden, {.carpeta = arranque.carpeta, .entorno = arranque.entorno});
}

}  // namespace

std::optional<fs::path> ejecutable_de(std::string_view clave) {
    // The registry and the install folder can change while they are read (an uninstaller at
    // work): a look-up that the file system cuts short finds nothing to open.
    try {
        for (const auto& instalada : nucleo::instalado::instaladas()) {
            if (instalada.clave() == clave) {
                // The first entry with this key decides, even when it has no program to give.
                return instalada.ejecutable();
            }
        }
    } catch (const std::system_error&) {
    }
    return std::nullopt;
}

int abrir(std::string_view clave, const OpcionesAbrir& opciones) {
    return detalle::abrir_este(ejecutable_de(clave), opciones);
}

namespace detalle {

int abrir_este(const std::optional<fs::path>& ejecutable, const OpcionesAbrir& opciones) {
    if (!ejecutable) {
        throw NoSePudoAbrir(std::string(NO_INSTALADO));
    }
    if (!es_archivo(*ejecutable)) {
        throw NoSePudoAbrir(sin_ejecutable(*ejecutable));
    }
    // The conditional yields a temporary Correr, a copy when the caller gave one; the const
    // reference keeps it alive to the end of the function.
    const Correr& correr = opciones.correr ? opciones.correr : Correr(correr_desprendido);
    Arranque arranque{
        .carpeta = ejecutable->parent_path(),
        .entorno = opciones.entorno ? *opciones.entorno : nucleo::ajustes::entorno_para_lanzar(),
        .banderas = detalle::sin_heredar_consola()};
    std::vector<std::string> orden{ejecutable->string()};
    orden.insert(orden.end(), opciones.argumentos.begin(), opciones.argumentos.end());
    try {
        return correr(orden, arranque);
    } catch (const std::system_error& error) {
        std::throw_with_nested(NoSePudoAbrir(no_arranco(error)));
    } catch (const plataforma::SinLanzador& error) {
        // Without the program that runs Windows programs here, the system cannot start it.
        std::throw_with_nested(NoSePudoAbrir(no_arranco(error)));
    }
}

unsigned sin_heredar_consola() {
    return 0;
}

std::string texto_del_sistema(const std::exception& error) {
    const auto* del_sistema = dynamic_cast<const std::system_error*>(&error);
    if (del_sistema == nullptr) {
        return error.what();
    }
    const std::error_code& codigo = del_sistema->code();
    // A code already in the Windows category is used as it is; any other is first mapped from
    // errno, so the message is looked up by a Windows number. A Windows code 5 gives "[WinError 5]
    // " and then its message.
    const int numero = codigo.category() == plataforma::registro::categoria_windows()
                           ? codigo.value()
                           : plataforma::codigo_windows_de_errno(codigo.value());
    return "[WinError " + std::to_string(numero) + "] " +
           plataforma::registro::categoria_windows().message(numero);
}

}  // namespace detalle
}  // namespace hub::ui::lanzar
