#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/json_estricto.h"
#include "vendrasil/ajustes_compilacion.h"
#include "vendrasil_comun/errores.h"

// The signed envelope: the exact bytes a signature covers (the canonical JSON form) and the
// Ed25519 check of a signature over them. Every signed document of the family is read with
// `leer_json` and checked with `verificar`, so that what is verified and what is then used are
// one and the same parsed value.
namespace vendrasil_comun::sobre {

// The maker's Ed25519 public key: 32 bytes in standard base64, fixed by the build.
inline constexpr const char* CLAVE_PUBLICA_B64 = vendrasil::compilacion::CLAVE_PUBLICA_B64;

// The deepest nesting of arrays and objects that `leer_json` accepts.
inline constexpr std::size_t PROFUNDIDAD_MAXIMA = plataforma::PROFUNDIDAD_JSON_MAXIMA;

// The text is not a JSON document: the message says why, in Spanish, and the JSON library's own
// error, when there is one, is the chained cause.
class NoEsJson : public Error {
  public:
    using Error::Error;
};

// The value has no canonical form (a text that is not valid UTF-8, such as one holding an
// unpaired surrogate, or nesting deeper than `PROFUNDIDAD_MAXIMA`).
class SinFormaCanonica : public Error {
  public:
    using Error::Error;
};

// Reads one JSON document with the family's strict reader, keeping what its canonical form needs: a
// number written without fraction and exponent stays an integer, exactly, whatever its size (see
// `entero_grande`); any other number is a double, an infinity when it is too large for one; the
// words NaN, Infinity and -Infinity, which the canonical form writes, read as those doubles. An
// escaped surrogate without its pair is kept as that surrogate's own three bytes, which are not
// UTF-8: the text reads, but what holds it has no canonical form. Refuses, with `NoEsJson`, a text
// that begins with a byte-order mark, a member name repeated in one object and nesting deeper than
// `PROFUNDIDAD_MAXIMA`.
[[nodiscard]] nlohmann::json leer_json(std::string_view texto);

// Integers outside the 64-bit range, held exactly (see `plataforma::entero_grande`).
using plataforma::digitos_de_entero_grande;
using plataforma::entero_grande;

// The canonical bytes of `datos` (UTF-8, members sorted by name, no blanks). `SinFormaCanonica`
// when there are none.
[[nodiscard]] std::string serializar(const nlohmann::json& datos);

// Appends `texto` as a JSON string: the standard escapes (other control characters as \u00XX),
// every other character as it is. `SinFormaCanonica` when the text is not well-formed UTF-8.
void escribir_cadena(std::string_view texto, std::string& salida);

// Whether `firma_b64` is the Ed25519 signature of `serializar(datos)` made with the private half
// of `clave_publica_b64`. Every failure (undecodable texts, a key that is not 32 bytes, data
// without canonical form, a wrong signature) answers false; nothing is raised.
[[nodiscard]] bool verificar(const nlohmann::json& datos, std::string_view firma_b64,
                             std::string_view clave_publica_b64);

// Whether a value counts as empty where a member is required: null, false, zero, the empty text,
// the empty array and the empty object.
[[nodiscard]] bool es_vacio(const nlohmann::json& valor);

// Standard base64 read leniently: characters outside the alphabet are skipped, decoding stops at
// the padding that completes a group; none for a text holding a character outside ASCII or whose
// data does not end on a whole group.
[[nodiscard]] std::optional<std::string> decodificar_base64(std::string_view texto);

}  // namespace vendrasil_comun::sobre
