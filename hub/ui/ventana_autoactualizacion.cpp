// The hub's own update from the window.
#include "hub/ui/ventana.h"

namespace hub::ui::ventana {

void VentanaHub::actualizar_el_hub() {}

}  // namespace hub::ui::ventana
