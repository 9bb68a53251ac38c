/*
 * Finds a tone's colours by a linear search on its name, with a miss reported as nullptr or as an
 * exception.
 */
#include "vendrasil_ui/widgets_tonos.h"

#include <stdexcept>

namespace vendrasil_ui::widgets::detalle {

const ParDeTono* buscar_tono(const TablaDeTonos& tonos, const QString& nombre) {
    for (const auto& [clave, par] : tonos) {
        if (clave == nombre) {
            // Points into the caller's table, which must outlive its use.
            return &par;
        }
    }
    return nullptr;
}

const ParDeTono& tono_exigido(const TablaDeTonos& tonos, const QString& nombre) {
    const ParDeTono* par = buscar_tono(tonos, nombre);
    if (par == nullptr) {
        throw std::invalid_argument("tono desconocido: '" + nombre.toStdString() + "'");
    }
    return *par;
}

}  // namespace vendrasil_ui::widgets::detalle
