#include "vendrasil_comun/actualizacion.h"

#include "vendrasil/ajustes_compilacion.h"

namespace vendrasil_comun::actualizacion {

const std::string& URL_POR_OMISION() {
    static const std::string url = [] {
        std::string host = vendrasil::compilacion::HOST_ACTUALIZACIONES;
        if (host.find(':') != std::string::npos && !host.starts_with('[')) {
            host = "[" + host + "]";
        }
        const std::string puerto = vendrasil::compilacion::PUERTO_ACTUALIZACIONES;
        return "https://" + host + (puerto.empty() ? "" : ":" + puerto) + "/manifiesto";
    }();
    return url;
}

}  // namespace vendrasil_comun::actualizacion
