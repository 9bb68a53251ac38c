/*
 * Hands the notes to the core's recortado and returns its result unchanged.
 */
#include "hub/ui/notas.h"

#include "hub/nucleo/texto.h"

namespace hub::ui::notas {

std::string prosa(std::string_view novedades) {
    return nucleo::texto::recortado(novedades);
}

}  // namespace hub::ui::notas
