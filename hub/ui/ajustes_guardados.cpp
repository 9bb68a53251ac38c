#include "hub/ui/ajustes_guardados.h"

namespace hub::ui::ajustes_guardados {

QVariant tamano_de_letra() {
    return 1.0;
}

bool buscar_actualizaciones() {
    return true;
}

}  // namespace hub::ui::ajustes_guardados
