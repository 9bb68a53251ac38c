// The window's side of the settings dialog.
#include "hub/ui/ventana.h"

namespace hub::ui::ventana {

void VentanaHub::_configurar() {}

}  // namespace hub::ui::ventana
