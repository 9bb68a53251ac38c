/*
 * Opens addresses through the shared https layer, handing each call its own newly made context, so
 * no TLS state is shared here.
 */
#include "hub/nucleo/red.h"

namespace hub::nucleo::red {

Contexto contexto() {
    return vendrasil_comun::confianza::crear();
}

Respuesta abrir(const std::string& url, double timeout) {
    return vendrasil_comun::https::abrir(url, timeout, contexto());
}

Respuesta abrir(const std::string& url, const Limites& limites) {
    return vendrasil_comun::https::abrir(url, limites, contexto());
}

}  // namespace hub::nucleo::red
