#include "hub/ui/ajustes_guardados.h"

#include "hub/nucleo/ajustes.h"

namespace hub::ui::ajustes_guardados {

QVariant tamano_de_letra() {
    return 1.0;
}

bool buscar_actualizaciones() {
    const auto ajustes = nucleo::ajustes::leer();
    const auto valor = ajustes.find(nucleo::ajustes::BUSCAR_ACTUALIZACIONES);
    // Only a stored true asks the server; a hand-edited value of another type does not.
    return valor == ajustes.end() || valor->second == nucleo::ajustes::Valor(true);
}

}  // namespace hub::ui::ajustes_guardados
