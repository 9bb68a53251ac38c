/*
 * Downloads the manifest and passes its bytes to manifiesto::leer; a failure in either step
 * reaches the caller as an exception.
 */
#include "hub/nucleo/consulta.h"

#include "hub/nucleo/red.h"
#include "vendrasil_comun/descarga.h"

namespace hub::nucleo::consulta {

std::string traer_manifiesto() {
    auto respuesta =
        red::abrir(manifiesto::URL_POR_OMISION(),
                   vendrasil_comun::descarga::limites_del_manifiesto(manifiesto::ESPERA_SEGUNDOS));
    constexpr std::size_t TOPE = manifiesto::TAMANO_MAXIMO + 1;
    std::string cuerpo;
    while (cuerpo.size() < TOPE) {
        // A read may come back short, so each one asks for what still fits; an empty piece ends
        // the body.
        const std::string pieza = respuesta.leer(TOPE - cuerpo.size());
        if (pieza.empty()) {
            break;
        }
        cuerpo += pieza;
    }
    return cuerpo;
}

std::vector<manifiesto::Publicada> publicadas() {
    return manifiesto::leer(traer_manifiesto());
}

}  // namespace hub::nucleo::consulta
