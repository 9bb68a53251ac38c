// The window's side of the settings dialog.
#include "hub/ui/config.h"
#include "hub/ui/ventana.h"

namespace hub::ui::ventana {

void VentanaHub::_configurar() {
    config::Configuracion dialogo(this);
    if (dialogo.exec() == QDialog::Accepted) {
        // A save re-dresses the window at the chosen letter size at once; a larger one makes the
        // bottom band ask for more width than the window has, and its buttons would lose letters.
        _ensanchar_si_hace_falta();
    }
}

}  // namespace hub::ui::ventana
