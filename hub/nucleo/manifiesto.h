#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "hub/nucleo/catalogo.h"
#include "vendrasil_comun/actualizacion.h"
#include "vendrasil_comun/errores.h"
#include "vendrasil_comun/versiones.h"

// The manifest of published versions: read and verify the signed document, turn its entries into
// records, compare versions.
namespace hub::nucleo::manifiesto {

// The manifest key under which the hub itself is published.
inline constexpr std::string_view CLAVE_DEL_HUB = "hub";

// Seconds that the callers give the opener when fetching the manifest (and downloads).
inline constexpr int ESPERA_SEGUNDOS = 8;

// The hub and the tools' in-app update read one document, from one address, with one bound.
using vendrasil_comun::actualizacion::TAMANO_MAXIMO;
using vendrasil_comun::actualizacion::URL_POR_OMISION;

// The manifest is not signed by the maker or is malformed; the message is shown to the user as is.
class ManifiestoInvalido : public vendrasil_comun::Error {
  public:
    using Error::Error;
};

// One published entry of the manifest. Built once and never changed; it checks nothing itself
// (an install from a local installer file builds one with empty url and sha256).
struct Publicada {
    std::string clave;
    std::string version;
    std::string url;
    std::string sha256;       // lower-case hex
    std::int64_t tamano = 0;  // as published, not checked for sense
    std::string novedades;

    // The catalogue entry of `clave`, looked up at each call; none for the hub's own entry.
    [[nodiscard]] const catalogo::Aplicacion* aplicacion() const;

    friend auto operator<=>(const Publicada&, const Publicada&) = default;
};

// Reads and verifies a manifest body with the maker's public key; the entries it publishes, in
// manifest order. Malformed entries are dropped; a document that is not the maker's, or not a
// manifest, raises ManifiestoInvalido.
[[nodiscard]] std::vector<Publicada> leer(std::string_view crudo);

// One part of a version: a non-negative integer of any size.
using vendrasil_comun::versiones::Numero;

// The dotted parts of a version as numbers: each part's decimal digits read as one integer,
// 0 for a part without digits ("1.2.3-beta4" gives 1, 2, 34).
[[nodiscard]] std::vector<Numero> como_numeros(std::string_view version);

// Whether the published version is newer than the installed one, or the installed one is blank.
[[nodiscard]] bool hay_novedad(std::string_view instalada, std::string_view publicada);

namespace detalle {

// `leer` with another public key. Only tests use it: they sign with a key pair of their own.
[[nodiscard]] std::vector<Publicada> leer_con_clave(std::string_view crudo,
                                                    std::string_view clave_publica_b64);

// The entries that a verified `contenido` publishes, malformed ones dropped.
[[nodiscard]] std::vector<Publicada> publicadas(const nlohmann::json& contenido);

}  // namespace detalle
}  // namespace hub::nucleo::manifiesto
