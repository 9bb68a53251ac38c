// The window's side of the settings dialog.
#include "hub/ui/config.h"
#include "hub/ui/ventana.h"

namespace hub::ui::ventana {

void VentanaHub::_configurar() {
    // The dialog's jobs on the key store are the window's workers, which the window waits for,
    // within its bound, when it closes.
    config::Configuracion dialogo(
        this, {.en_hilo = [this](Funcion funcion, AlTerminar al_terminar, AlFallar al_fallar) {
            _en_hilo(std::move(funcion), std::move(al_terminar),
                     {.al_fallar = std::move(al_fallar)});
        }});
    if (dialogo.exec() == QDialog::Accepted) {
        // A save re-dresses the window at the chosen letter size at once; a larger one makes the
        // bottom band ask for more width than the window has, and its buttons would lose letters.
        _ensanchar_si_hace_falta();
    }
}

}  // namespace hub::ui::ventana
