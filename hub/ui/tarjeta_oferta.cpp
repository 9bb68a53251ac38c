// An update offered on a card, with its release notes condensed to one line.
#include "hub/ui/ventana.h"

namespace hub::ui::ventana::detalle {

void TarjetaApp::ofrecer_actualizacion(const Publicada& /*publicada*/) {}

}  // namespace hub::ui::ventana::detalle
