// The update questions and the batch update.
#include "hub/ui/ventana.h"

namespace hub::ui::ventana {

QString VentanaHub::texto_de_actualizacion(const Aplicacion& /*app*/,
                                           const Publicada& /*publicada*/) {
    return {};
}

QString VentanaHub::texto_de_varias(const std::vector<Publicada>& /*pendientes*/) {
    return {};
}

bool VentanaHub::confirmar_actualizacion(const Aplicacion& /*app*/,
                                         const Publicada& /*publicada*/) {
    return false;
}

bool VentanaHub::confirmar_varias(const std::vector<Publicada>& /*pendientes*/) {
    return false;
}

void VentanaHub::actualizar_todas() {}

}  // namespace hub::ui::ventana
