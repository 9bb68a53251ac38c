/*
 * Turns the raw bytes of a signed manifest into a list of publishable entries, and decides whether
 * one dotted version is newer than another. The bytes pass through a size limit, UTF-8 repair and
 * JSON parsing, then the signature check, and only after that are the entries read. Failures are
 * handled at two levels: a problem with the document as a whole throws ManifiestoInvalido, while a
 * problem with a single entry drops that entry and leaves its neighbours. Version comparison is
 * independent of this path and works on lists of numbers, not on text.
 */
#include "hub/nucleo/manifiesto.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "hub/nucleo/texto.h"
#include "plataforma/utf8.h"
#include "vendrasil_comun/sobre.h"

namespace hub::nucleo::manifiesto {
using nlohmann::json;
namespace sobre = vendrasil_comun::sobre;

namespace {

using plataforma::utf8::minusculas;
using plataforma::utf8::recortar;

// The text form of a member: a string as it is, anything else as its canonical JSON text (never
// empty, so a non-string value does not by itself empty a required member).
std::string texto_de(const json& entrada, const char* miembro) {
    const auto it = entrada.find(miembro);
    if (it == entrada.end()) {
        // An absent member looks like an empty one, which publicada_de rejects for the required
        // members and accepts for novedades.
        return {};
    }
    if (it->is_string()) {
        return it->get<std::string>();
    }
    try {
        return sobre::serializar(*it);
    } catch (const sobre::SinFormaCanonica&) {
        // A non-empty placeholder, so that a value without canonical form does not count as a
        // missing member.
        return "?";
    }
}

// A whole decimal number with an optional sign and blanks around it; none for anything else,
// and for one beyond what the field holds.
std::optional<std::int64_t> tamano_de_texto(const std::string& texto) {
    std::string numero(recortar(texto));
    // from_chars takes a minus sign but not a plus sign.
    if (numero.starts_with('+') && !numero.starts_with("+-")) {
        // "+5" becomes "5" and is read as 5. "+-5" keeps its plus sign so that from_chars refuses
        // it; stripped, it would pass as -5.
        numero.erase(0, 1);
    }
    std::int64_t valor = 0;
    const char* fin = numero.data() + numero.size();
    const auto leido = std::from_chars(numero.data(), fin, valor);
    // Both tests are needed: ec reports an empty, non-numeric or overflowing text, while ptr short
    // of the end reveals trailing characters, as in "12kb".
    if (leido.ec != std::errc() || leido.ptr != fin) {
        return std::nullopt;
    }
    return valor;
}

// The published size as an integer; none drops the entry. A size is not checked for sense (a
// negative one stays), but one beyond the 64-bit range cannot be held and is dropped.
std::optional<std::int64_t> tamano_de(const json& entrada) {
    const auto it = entrada.find("tamano");
    // An entry without a size is kept, with 0 as its size.
    if (it == entrada.end() || sobre::es_vacio(*it)) {
        return 0;
    }
    const json& valor = *it;
    if (valor.is_boolean()) {
        return 1;
    }
    // Has to come before the is_number_integer test, which is also true for unsigned values;
    // there, 9223372036854775808 would be converted to a signed number it does not fit.
    if (valor.is_number_unsigned()) {
        const auto entero = valor.get<std::uint64_t>();
        return entero <= std::numeric_limits<std::int64_t>::max()
                   ? std::optional(static_cast<std::int64_t>(entero))
                   : std::nullopt;
    }
    if (valor.is_number_integer()) {
        return valor.get<std::int64_t>();
    }
    if (valor.is_number_float()) {
        // The fraction is cut towards zero, so 1536.9 gives 1536 and -1.5 gives -1. The range test
        // must precede the cast below, since converting an out-of-range double to an integer is
        // undefined behaviour.
        const double cortado = std::trunc(valor.get<double>());
        // -2^63 is the least value held and 2^63 the first double past the range; NaN fails both.
        if (!(cortado >= -9223372036854775808.0 && cortado < 9223372036854775808.0)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(cortado);
    }
    if (valor.is_string()) {
        return tamano_de_texto(valor.get<std::string>());
    }
    return std::nullopt;
}

bool empieza_con_https(const std::string& url) {
    return minusculas(url).starts_with("https://");
}

// Text members are trimmed before the emptiness test, so one made of blanks counts as missing. The
// key and the hash are also lowered, which lets " Hub " match CLAVE_DEL_HUB; version and url keep
// their case.
std::optional<Publicada> publicada_de(const json& entrada) {
    if (!entrada.is_object()) {
        return std::nullopt;
    }
    Publicada publicada;
    publicada.clave = minusculas(recortar(texto_de(entrada, "clave")));
    publicada.version = recortar(texto_de(entrada, "version"));
    publicada.url = recortar(texto_de(entrada, "url"));
    publicada.sha256 = minusculas(recortar(texto_de(entrada, "sha256")));
    if (publicada.clave.empty() || publicada.version.empty() || publicada.url.empty() ||
        publicada.sha256.empty()) {
        return std::nullopt;
    }
    // The hub's own key is tested apart because the catalogue has no entry for it. Any other key
    // the catalogue does not know drops the entry.
    if (publicada.clave != CLAVE_DEL_HUB && catalogo::por_clave(publicada.clave) == nullptr) {
        return std::nullopt;
    }
    if (!empieza_con_https(publicada.url)) {
        return std::nullopt;
    }
    const auto tamano = tamano_de(entrada);
    if (!tamano) {
        return std::nullopt;
    }
    publicada.tamano = *tamano;
    publicada.novedades = recortar(texto_de(entrada, "novedades"));
    return publicada;
}

// The result refers into `documento`, which must outlive its use. The signature is checked over
// `contenido` alone, and that member alone is handed on, so nothing beside it can reach the
// entries.
const json& verificar_firma(const json& documento, std::string_view clave_publica_b64) {
    const auto contenido = documento.find("contenido");
    const auto firma = documento.find("firma");
    // The order of the tests matters: each iterator is compared with end() before it is
    // dereferenced, and `firma` is known to be a string before get_ref, which throws nlohmann's
    // own exception on another type.
    if (contenido == documento.end() || !contenido->is_object() || firma == documento.end() ||
        !firma->is_string()) {
        throw ManifiestoInvalido("el manifiesto no trae contenido y firma");
    }
    if (!sobre::verificar(*contenido, firma->get_ref<const std::string&>(), clave_publica_b64)) {
        throw ManifiestoInvalido(
            "la firma no es de Vendrasil: alguien publicó ese manifiesto sin la clave privada, o "
            "lo cambiaron después de firmarlo");
    }
    return *contenido;
}

json documento_de(std::string_view crudo) {
    // Measured on the raw bytes before the repair and the parsing, so an oversized body costs
    // neither. A body of exactly TAMANO_MAXIMO bytes is accepted.
    if (crudo.size() > TAMANO_MAXIMO) {
        throw ManifiestoInvalido("el manifiesto es demasiado grande: pasa de " +
                                 std::to_string(TAMANO_MAXIMO / (std::size_t{1024} * 1024)) +
                                 " MiB");
    }
    try {
        return sobre::leer_json(plataforma::utf8::reparado(crudo));
    } catch (const sobre::NoEsJson& error) {
        // Callers catch ManifiestoInvalido as for the other document failures, and the parser's
        // exception stays available as the nested one.
        std::throw_with_nested(ManifiestoInvalido(std::string("no es JSON: ") + error.what()));
    }
}

}  // namespace

const catalogo::Aplicacion* Publicada::aplicacion() const {
    return catalogo::por_clave(clave);
}

std::vector<Publicada> leer(std::string_view crudo) {
    return detalle::leer_con_clave(crudo, sobre::CLAVE_PUBLICA_B64);
}

// Splits at the dots and gives one number per piece, so the result is never empty: a blank version
// yields one part, and "1..2" yields 1, 0, 2.
std::vector<Numero> como_numeros(std::string_view version) {
    const std::string texto(recortar(version));
    std::vector<Numero> numeros;
    std::size_t inicio = 0;
    while (true) {
        const auto punto = texto.find('.', inicio);
        std::string digitos;
        // At the last piece `punto` is npos and the count is huge; substr clamps it to the end of
        // the text.
        for (const char c : std::string_view(texto).substr(inicio, punto - inicio)) {
            if (c >= '0' && c <= '9') {
                digitos += c;
            }
        }
        numeros.push_back(Numero::de_digitos(digitos));
        if (punto == std::string::npos) {
            return numeros;
        }
        // After a trailing dot this equals the text's length, still a valid start for substr, and
        // the next round adds a part without digits.
        inicio = punto + 1;
    }
}

// Parts are compared as numbers from the left, so 1.10 is newer than 1.9, which a comparison of
// texts would deny. Equal versions are not news.
bool hay_novedad(std::string_view instalada, std::string_view publicada) {
    if (recortar(instalada).empty()) {
        return true;
    }
    auto de_la_instalada = como_numeros(instalada);
    auto de_la_publicada = como_numeros(publicada);
    const std::size_t largo = std::max(de_la_instalada.size(), de_la_publicada.size());
    // Vector comparison ranks a longer list above its own prefix, so without equal lengths 1.2.0
    // would count as newer than 1.2.
    de_la_instalada.resize(largo);
    de_la_publicada.resize(largo);
    return de_la_publicada > de_la_instalada;
}

namespace detalle {

std::vector<Publicada> leer_con_clave(std::string_view crudo, std::string_view clave_publica_b64) {
    // Kept in a local variable because verificar_firma returns a reference into it; the records
    // built from it own their strings and outlive it.
    const json documento = documento_de(crudo);
    if (!documento.is_object()) {
        throw ManifiestoInvalido("el manifiesto no es un objeto");
    }
    return publicadas(verificar_firma(documento, clave_publica_b64));
}

std::vector<Publicada> publicadas(const json& contenido) {
    std::vector<Publicada> publicadas;
    const auto aplicaciones = contenido.find("aplicaciones");
    // Anything but a list publishes nothing.
    if (aplicaciones == contenido.end() || !aplicaciones->is_array()) {
        return publicadas;
    }
    // Manifest order is preserved and repeated keys are not merged: two valid entries for one
    // application give two records.
    for (const auto& entrada : *aplicaciones) {
        if (auto publicada = publicada_de(entrada)) {
            publicadas.push_back(std::move(*publicada));
        }
    }
    return publicadas;
}

}  // namespace detalle
}  // namespace hub::nucleo::manifiesto
