// Entry point of the hub. The catalogue window arrives with the interface; until then the
// program reports its version and whether a display is there to open it on.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "plataforma/entorno.h"
#include "vendrasil/ajustes_compilacion.h"

namespace {

bool hay_pantalla() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const auto valor = plataforma::variable_del_proceso(variable);
        if (valor && !valor->empty()) {
            return true;
        }
    }
    const auto plataforma_qt = plataforma::variable_del_proceso("QT_QPA_PLATFORM");
    return plataforma_qt && (*plataforma_qt == "offscreen" || *plataforma_qt == "minimal");
}

}  // namespace

int main() {
    std::printf("Vendrasil %s\n", vendrasil::compilacion::VERSION_HUB);
    if (!hay_pantalla()) {
        std::fprintf(stderr,
                     "No hay una pantalla en este equipo: la ventana de Vendrasil no se puede "
                     "abrir. Ejecútelo con una pantalla (por ejemplo bajo xvfb-run).\n");
        return 1;
    }
    std::printf("La ventana del catálogo todavía no forma parte de esta compilación.\n");
    return 0;
}
