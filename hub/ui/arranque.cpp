/*
 * Picks the hub's mode from the command line and runs it, turning each outcome into an exit
 * status. The arguments are read first, leftovers of broken downloads are swept next, and only
 * then is the mode chosen and run. Console modes go ahead without a display; the window and the
 * picture first ask whether there is one.
 */
#include "hub/ui/arranque.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <optional>

#include "hub/nucleo/consola.h"
#include "hub/nucleo/instalador.h"
#include "hub/ui/ventana.h"
#include "plataforma/entorno.h"
#include "vendrasil_comun/errores.h"

namespace hub::ui::arranque {

namespace {

// Whether the X display named by DISPLAY accepts a connection.
bool pantalla_x_responde() {
    // xcb_connect returns an object even when the connection fails, so failure shows only in
    // xcb_connection_has_error, and the object has to be released with xcb_disconnect in both
    // cases.
    xcb_connection_t* conexion = xcb_connect(nullptr, nullptr);
    const bool responde = xcb_connection_has_error(conexion) == 0;
    xcb_disconnect(conexion);
    return responde;
}

bool variable_puesta(const char* nombre) {
    const auto valor = plataforma::variable_del_proceso(nombre);
    // A variable set to an empty text counts as not set.
    return valor && !valor->empty();
}

bool plataforma_sin_pantalla() {
    const auto plataforma_qt = plataforma::variable_del_proceso("QT_QPA_PLATFORM");
    return plataforma_qt && (*plataforma_qt == "offscreen" || *plataforma_qt == "minimal");
}

// Qt aborts the process when the display it is given does not answer, so the display is asked
// first.
bool hay_pantalla() {
    if (plataforma_sin_pantalla()) {
        return true;
    }
    // When DISPLAY is set it decides alone: if that X server does not answer, the result is false
    // even with WAYLAND_DISPLAY set. For Wayland the variable is enough; no connection is tried.
    if (variable_puesta("DISPLAY")) {
        return pantalla_x_responde();
    }
    return variable_puesta("WAYLAND_DISPLAY");
}

int sin_pantalla(std::ostream& error) {
    error << "No hay una pantalla en este equipo: la ventana de Vendrasil no se puede abrir. "
             "Ejecútelo con una pantalla (por ejemplo bajo xvfb-run).\n";
    return 1;
}

int correr(const Eleccion& eleccion, int& argc, char** argv, std::ostream& salida,
           std::ostream& error) {
    switch (eleccion.modo) {
        case Modo::diagnostico:
            return nucleo::consola::_diagnostico(salida);
        case Modo::instalar:
            return nucleo::consola::_instalar(eleccion.operando, salida);
        case Modo::falta_la_clave:
            salida << "falta la clave: --instalar miravol" << std::endl;
            // Status 2 tells a missing key apart from the 1 of a missing display or an unhandled
            // error.
            return 2;
        case Modo::foto:
            // The picture is drawn with the real fonts of a real display, never off-screen.
            if (plataforma_sin_pantalla()) {
                ::unsetenv("QT_QPA_PLATFORM");
            }
            // The variable has to be gone before this question, because hay_pantalla answers yes
            // at once for an off-screen platform.
            return hay_pantalla() ? ventana::foto(QString::fromStdString(eleccion.operando))
                                  : sin_pantalla(error);
        case Modo::ventana:
            break;
    }
    return hay_pantalla() ? ventana::abrir(argc, argv) : sin_pantalla(error);
}

}  // namespace

Eleccion elegir(const std::vector<std::string>& argumentos) {
    const auto buscar = [&](const char* palabra) {
        return std::find(argumentos.begin(), argumentos.end(), palabra);
    };
    const auto operando = [&](auto it) -> std::optional<std::string> {
        const auto siguiente = std::next(it);
        // The operand is not checked for being an option itself: "--foto --diagnostico" takes a
        // picture into a file named "--diagnostico".
        return siguiente == argumentos.end() ? std::nullopt : std::optional(*siguiente);
    };
    if (const auto it = buscar("--foto"); it != argumentos.end()) {
        return {Modo::foto, operando(it).value_or("hub.png")};
    }
    if (buscar("--diagnostico") != argumentos.end()) {
        return {Modo::diagnostico};
    }
    if (const auto it = buscar("--instalar"); it != argumentos.end()) {
        const auto clave = operando(it);
        return clave ? Eleccion{Modo::instalar, *clave} : Eleccion{Modo::falta_la_clave};
    }
    return {Modo::ventana};
}

int ejecutar(int& argc, char** argv, std::ostream& salida, std::ostream& error) {
    try {
        const std::vector<std::string> argumentos(argv, argv + argc);
        // What a hub killed in the middle of a download left in the temporary folder.
        nucleo::instalador::detalle::barrer_descargas_abandonadas();
        // Inside the try, so that an exception from the mode, or from the sweep before it, ends as
        // a message and status 1.
        return correr(elegir(argumentos), argc, argv, salida, error);
    } catch (const std::exception& fallo) {
        // Whatever the mode already wrote goes out before the error text, which keeps the two in
        // order on a shared terminal.
        salida.flush();
        error << vendrasil_comun::texto_de_error(fallo);
        return 1;
    } catch (...) {
        salida.flush();
        error << "excepción de tipo desconocido\n";
        return 1;
    }
}

}  // namespace hub::ui::arranque
