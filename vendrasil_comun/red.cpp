/*
 * Both abrir overloads build a fresh context, through contexto() and contexto_con with empty
 * sources, and pass it to https::abrir.
 */
#include "vendrasil_comun/red.h"

#include "vendrasil_comun/registro.h"

namespace vendrasil_comun::red {

Contexto contexto() {
    return detalle::contexto_con({});
}

Respuesta abrir(const std::string& url, double timeout) {
    return https::abrir(url, timeout, contexto());
}

Respuesta abrir(const std::string& url, const Limites& limites) {
    return https::abrir(url, limites, contexto());
}

namespace detalle {

Contexto contexto_con(confianza::Fuentes fuentes) {
    // Replaces any callback already in `fuentes`, so a missing bundle is logged the same way for
    // tests and for contexto().
    fuentes.al_faltar_paquete = [](const std::string& motivo) {
        registro::avisar(SECCION,
                         "certifi no está disponible (%s): se sale a HTTPS con las raíces del "
                         "sistema, que en un Windows recién instalado pueden no estar",
                         motivo);
    };
    return confianza::crear(fuentes);
}

}  // namespace detalle
}  // namespace vendrasil_comun::red
