// The update check and the offers it spreads over the window.
#include "hub/ui/ventana.h"

namespace hub::ui::ventana {

void VentanaHub::_vuelta_de_red() {}

void VentanaHub::_buscar_actualizaciones(bool /*silencioso*/) {}

void VentanaHub::recordar_publicadas(const std::vector<Publicada>& /*publicadas*/) {}

void VentanaHub::_aplicar_publicadas() {}

}  // namespace hub::ui::ventana
