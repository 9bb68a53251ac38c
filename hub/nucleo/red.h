#pragma once

#include <string>

#include "vendrasil_comun/confianza.h"
#include "vendrasil_comun/https.h"

// The only way the hub opens an address on the network. Servers are verified against the root
// bundle shipped beside the executable; when that cannot be loaded, against the system's roots,
// in silence. A connection without verification is never made.
namespace hub::nucleo::red {

using vendrasil_comun::confianza::Contexto;
using vendrasil_comun::https::ErrorDeConexion;
using vendrasil_comun::https::ErrorHttp;
using vendrasil_comun::https::ErrorTls;
using vendrasil_comun::https::es_fallo_tls;
using vendrasil_comun::https::Limites;
using vendrasil_comun::https::Respuesta;
using vendrasil_comun::https::TiempoAgotado;

// A new TLS client context at every call; its roots can be listed.
[[nodiscard]] Contexto contexto();

// Opens `url` (https) with a new context; `timeout` in seconds bounds connecting and each wait for
// data. ErrorDeConexion (its cause an ErrorTls when the server does not verify), ErrorHttp for a
// status other than success, TiempoAgotado; reading may also raise ErrorTls.
[[nodiscard]] Respuesta abrir(const std::string& url, double timeout);

// The same under every limit of `limites`: the deadline of a small body, the minimum rate of a
// large one.
[[nodiscard]] Respuesta abrir(const std::string& url, const Limites& limites);

}  // namespace hub::nucleo::red
