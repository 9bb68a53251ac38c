#pragma once

#include <string>

#include "vendrasil_comun/confianza.h"
#include "vendrasil_comun/https.h"

// How the shared package opens an address on the network (the in-app update of every tool of the
// family). Servers are verified against the root bundle shipped beside the executable; when that
// cannot be loaded, a warning is written to the technical log and the system's roots are used.
// A connection without verification is never made.
namespace vendrasil_comun::red {

using confianza::Contexto;
using https::ErrorDeConexion;
using https::ErrorHttp;
using https::ErrorTls;
using https::es_fallo_tls;
using https::Limites;
using https::Respuesta;
using https::TiempoAgotado;

// The section of the technical log under which the update logger "vendrasil.actualizacion"
// writes; this module writes its one warning there.
inline constexpr const char* SECCION = "actualizacion";

// A new TLS client context at every call.
[[nodiscard]] Contexto contexto();

// Opens `url` (https) with a new context; `timeout` in seconds bounds connecting and each wait for
// data. ErrorDeConexion (its cause an ErrorTls when the server does not verify), ErrorHttp for a
// status other than success, TiempoAgotado; reading may also raise ErrorTls.
[[nodiscard]] Respuesta abrir(const std::string& url, double timeout);

// The same under every limit of `limites`: the deadline of a small body, the minimum rate of a
// large one.
[[nodiscard]] Respuesta abrir(const std::string& url, const Limites& limites);

namespace detalle {

// `contexto` with the bundle's locator and the system's roots of `fuentes`; the warning is
// written as ever. Only tests use it.
[[nodiscard]] Contexto contexto_con(confianza::Fuentes fuentes);

}  // namespace detalle
}  // namespace vendrasil_comun::red
