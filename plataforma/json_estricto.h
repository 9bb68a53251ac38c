#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The one reader of JSON texts of the family: signed documents, settings, the checker's
// declarations, the registry's values. It takes UTF-8 only, nothing after the document but white
// space, and no nesting deeper than a limit, checked while it reads, so that no hostile text can
// make it, or whoever later copies or destroys the value, recurse without end.
namespace plataforma {

// The deepest nesting of arrays and objects that is read unless a reader asks for less.
inline constexpr std::size_t PROFUNDIDAD_JSON_MAXIMA = 128;

// What a reader accepts beyond strict JSON, and how it keeps what a JSON value cannot hold. The
// defaults are the strict reading.
struct LecturaJson {
    std::size_t profundidad_maxima = PROFUNDIDAD_JSON_MAXIMA;
    // A leading byte-order mark is dropped instead of refused (files people edit by hand).
    bool admite_bom = false;
    // A member name repeated in one object takes its last value instead of being refused.
    bool admite_repetidos = false;
    // An unpaired surrogate escape is kept as the surrogate's own three bytes, which are not
    // UTF-8 (the string keeps its identity and has no canonical form); otherwise it reads as
    // U+FFFD.
    bool conserva_sustitutos = false;
    // An integer written beyond the 64-bit range is held exactly (`entero_grande`); otherwise it
    // is a double like any other number.
    bool enteros_exactos = false;
    // The words NaN, Infinity and -Infinity read as those doubles.
    bool admite_no_finitos = false;
};

// The text is not a JSON document that the reader accepts: the message says why, in Spanish,
// and the JSON library's own error, when there is one, is the chained cause.
class NoEsJson : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One JSON document. A number too large for a double reads as plus or minus infinity, as a
// double reading gives it (whoever cannot keep an infinity treats it as absent).
[[nodiscard]] nlohmann::json leer_json(std::string_view texto, const LecturaJson& lectura = {});
// The same, keeping each object's members in the order of the text.
[[nodiscard]] nlohmann::ordered_json leer_json_ordenado(std::string_view texto,
                                                        const LecturaJson& lectura = {});

// An integer outside the 64-bit range, held exactly as its decimal text in a binary value of a
// subtype of its own (JSON text never yields binary values, so the two cannot be confused).
// `digitos`: an optional minus sign and decimal digits without leading zeros; anything else is
// std::invalid_argument.
[[nodiscard]] nlohmann::json entero_grande(std::string_view digitos);

// The decimal text of a value made by `entero_grande`; none for any other value.
[[nodiscard]] std::optional<std::string> digitos_de_entero_grande(const nlohmann::json& valor);

}  // namespace plataforma
