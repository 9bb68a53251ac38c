/*
 * Turns a parsed JSON value into one exact byte sequence and checks an Ed25519 signature over it.
 * A document comes in through leer_json; verificar then decodes the key and the signature, has
 * serializar rebuild the canonical bytes and hands all three to firma_valida. The recursive
 * escribir does the writing, leaving doubles to escribir_doble and texts to escribir_cadena. A
 * change to a single byte of that output makes signatures already issued fail.
 */
#include "vendrasil_comun/sobre.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "plataforma/json_estricto.h"
#include "plataforma/utf8.h"

namespace vendrasil_comun::sobre {
using nlohmann::json;

namespace {

// ---- Canonical writing -------------------------------------------------------------------------

void escribir_doble(double x, std::string& salida) {
    // Standard JSON has no such words, but leer_json admits them, so these doubles survive a round
    // trip.
    if (std::isnan(x)) {
        salida += "NaN";
        return;
    }
    if (std::isinf(x)) {
        salida += x > 0 ? "Infinity" : "-Infinity";
        return;
    }
    // Negative zero compares equal to 0, so signbit is what tells the two apart.
    if (x == 0) {
        salida += std::signbit(x) ? "-0.0" : "0.0";
        return;
    }
    // The shortest digits that read back as x (the nearest of them when several), in scientific
    // form: d[.ddd]e±XX.
    char memoria[64];
    // With no precision given, to_chars picks the shortest round-trip digits; a sign, 17 digits, a
    // point and an exponent fit easily in 64 characters.
    const auto resultado =
        std::to_chars(std::begin(memoria), std::end(memoria), x, std::chars_format::scientific);
    const std::string_view cientifica(memoria, static_cast<std::size_t>(resultado.ptr - memoria));
    const auto e = cientifica.find('e');
    // Only the significant digits are kept: -1.25e+01 gives "125". The sign and the point are put
    // back below.
    std::string digitos;
    for (const char c : cientifica.substr(0, e)) {
        if (c >= '0' && c <= '9') {
            digitos += c;
        }
    }
    int exponente = 0;
    const auto texto_exponente = cientifica.substr(e + 1);
    // from_chars refuses a leading plus, so it is stepped over; a minus is read as part of the
    // number.
    const char* inicio = texto_exponente.data() + (texto_exponente.front() == '+' ? 1 : 0);
    std::from_chars(inicio, texto_exponente.data() + texto_exponente.size(), exponente);
    if (x < 0) {
        salida += '-';
    }
    const double absoluto = std::fabs(x);
    // Plain notation from 1e-4 up to, but not including, 1e16; the exponent form outside that
    // range.
    if (absoluto >= 1e-4 && absoluto < 1e16) {
        if (exponente < 0) {
            // 0.00125 has digits "125" and exponent -3, so two zeros follow the point before the
            // digits.
            salida += "0.";
            salida.append(static_cast<std::size_t>(-exponente - 1), '0');
            salida += digitos;
            return;
        }
        // The exponent plus one is the count of integer digits. 1200 has digits "12" and exponent
        // 3, so two zeros are added, giving "1200.0"; 12.5 has "125" and exponent 1, so it splits
        // after two digits. The closing ".0" keeps a whole double from reading back as an integer.
        const auto enteros = static_cast<std::size_t>(exponente) + 1;
        if (digitos.size() <= enteros) {
            salida += digitos;
            salida.append(enteros - digitos.size(), '0');
            salida += ".0";
        } else {
            salida.append(digitos, 0, enteros);
            salida += '.';
            salida.append(digitos, enteros);
        }
        return;
    }
    // A single digit takes no point: 1e16 is written "1e+16".
    salida += digitos.front();
    if (digitos.size() > 1) {
        salida += '.';
        salida.append(digitos, 1);
    }
    salida += exponente < 0 ? "e-" : "e+";
    const int magnitud = std::abs(exponente);
    // The exponent has at least two digits: 1.5e-7 becomes "1.5e-07".
    if (magnitud < 10) {
        salida += '0';
    }
    salida += std::to_string(magnitud);
}

// Appends to salida as it goes, so a throw leaves partial text there; serializar passes a local
// string that is then dropped. profundidad counts the arrays and objects already open around the
// value, 0 for the outermost one.
void escribir(const json& valor, std::string& salida, std::size_t profundidad) {
    switch (valor.type()) {
        case json::value_t::null:
            salida += "null";
            return;
        case json::value_t::boolean:
            salida += valor.get<bool>() ? "true" : "false";
            return;
        case json::value_t::number_integer:
            salida += std::to_string(valor.get<json::number_integer_t>());
            return;
        case json::value_t::number_unsigned:
            salida += std::to_string(valor.get<json::number_unsigned_t>());
            return;
        case json::value_t::number_float:
            escribir_doble(valor.get<json::number_float_t>(), salida);
            return;
        case json::value_t::string:
            escribir_cadena(valor.get_ref<const std::string&>(), salida);
            return;
        case json::value_t::binary:
            // An integer outside the 64-bit range is held as a binary value and written as its
            // bare digits. Any other binary value leaves the switch and is refused at the end.
            if (auto digitos = digitos_de_entero_grande(valor)) {
                salida += *digitos;
                return;
            }
            break;
        case json::value_t::array:
        case json::value_t::object:
            // Checked before descending, which also bounds the recursion. Scalars are not counted,
            // so one inside the deepest permitted array is still written.
            if (profundidad >= PROFUNDIDAD_MAXIMA) {
                throw SinFormaCanonica("el valor anida más de " +
                                       std::to_string(PROFUNDIDAD_MAXIMA) + " niveles");
            }
            if (valor.is_array()) {
                salida += '[';
                for (std::size_t i = 0; i < valor.size(); ++i) {
                    if (i > 0) {
                        salida += ',';
                    }
                    escribir(valor[i], salida, profundidad + 1);
                }
                salida += ']';
                return;
            }
            // Members are held in a map ordered by the bytes of their names, which for UTF-8 is
            // the order of code points.
            salida += '{';
            for (auto it = valor.begin(); it != valor.end(); ++it) {
                if (it != valor.begin()) {
                    salida += ',';
                }
                escribir_cadena(it.key(), salida);
                salida += ':';
                escribir(it.value(), salida, profundidad + 1);
            }
            salida += '}';
            return;
        case json::value_t::discarded:
            break;
    }
    throw SinFormaCanonica("el valor no es un valor JSON");
}

// ---- Ed25519 -----------------------------------------------------------------------------------

struct LiberarClave {
    void operator()(EVP_PKEY* clave) const { EVP_PKEY_free(clave); }
};
struct LiberarContexto {
    void operator()(EVP_MD_CTX* contexto) const { EVP_MD_CTX_free(contexto); }
};
using ClavePublica = std::unique_ptr<EVP_PKEY, LiberarClave>;
using Contexto = std::unique_ptr<EVP_MD_CTX, LiberarContexto>;

// Ed25519 does its own hashing, so no digest is named and the whole message goes in a single call;
// OpenSSL offers no piecewise update for it.
bool firma_valida(std::string_view bytes, std::string_view firma, std::string_view clave) {
    const ClavePublica publica(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(clave.data()),
        clave.size()));
    const Contexto contexto(EVP_MD_CTX_new());
    // The order matters: a key or context that could not be created stops the chain before it is
    // used. Each result is compared with 1 because OpenSSL may report an error as a negative
    // number, which would otherwise count as true.
    const bool valida =
        publica && contexto &&
        EVP_DigestVerifyInit(contexto.get(), nullptr, nullptr, nullptr, publica.get()) == 1 &&
        EVP_DigestVerify(contexto.get(), reinterpret_cast<const unsigned char*>(firma.data()),
                         firma.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                         bytes.size()) == 1;
    // A refused signature leaves OpenSSL's error queue of this thread filled; later TLS work on
    // the same thread must not find it there.
    ERR_clear_error();
    return valida;
}

// The 6-bit value of a character of the standard alphabet, or -1 for one outside it, which the
// decoder skips.
int valor_base64(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

}  // namespace

// The text is checked whole before the opening quote is added, so a refused text leaves salida as
// it was.
void escribir_cadena(std::string_view texto, std::string& salida) {
    if (!plataforma::utf8::es_valido(texto)) {
        throw SinFormaCanonica("un texto no es UTF-8 válido y no tiene forma canónica");
    }
    static constexpr char HEX[] = "0123456789abcdef";
    salida += '"';
    for (const char c : texto) {
        // char may be signed: without the cast, UTF-8 bytes from 0x80 up would be negative, pass
        // the test for control characters and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                salida += "\\\"";
                break;
            case '\\':
                salida += "\\\\";
                break;
            case '\b':
                salida += "\\b";
                break;
            case '\f':
                salida += "\\f";
                break;
            case '\n':
                salida += "\\n";
                break;
            case '\r':
                salida += "\\r";
                break;
            case '\t':
                salida += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    salida += "\\u00";
                    salida += HEX[byte >> 4U];
                    salida += HEX[byte & 0xFU];
                } else {
                    salida += c;
                }
        }
    }
    salida += '"';
}

json leer_json(std::string_view texto) {
    // What the canonical form writes must read back as itself: exact integers, the words for
    // numbers that are not finite, unpaired surrogates kept as they were written.
    constexpr plataforma::LecturaJson SOBRE{
        .conserva_sustitutos = true, .enteros_exactos = true, .admite_no_finitos = true};
    try {
        return plataforma::leer_json(texto, SOBRE);
    } catch (const plataforma::NoEsJson& error) {
        // When the reader chained a cause, rethrowing makes that cause the current exception, so
        // throw_with_nested attaches it directly to the new NoEsJson. Without a cause, control
        // falls through to the plain throw.
        try {
            std::rethrow_if_nested(error);
        } catch (...) {
            std::throw_with_nested(NoEsJson(error.what()));
        }
        throw NoEsJson(error.what());
    }
}

std::string serializar(const json& datos) {
    std::string salida;
    escribir(datos, salida, 0);
    return salida;
}

// Lengths are checked on the decoded bytes, 32 for the key and 64 for the signature, before the
// costlier serialising.
bool verificar(const json& datos, std::string_view firma_b64, std::string_view clave_publica_b64) {
    const auto clave = decodificar_base64(clave_publica_b64);
    if (!clave || clave->size() != 32) {
        return false;
    }
    const auto firma = decodificar_base64(firma_b64);
    if (!firma || firma->size() != 64) {
        return false;
    }
    std::string bytes;
    // A value without canonical form has no bytes a signature could cover, so the answer is false.
    try {
        bytes = serializar(datos);
    } catch (const SinFormaCanonica&) {
        return false;
    }
    return firma_valida(bytes, *firma, *clave);
}

// bits collects 6-bit values and gives up a byte once 8 are present, never holding more than 12.
// In "TWE=", 19 and 22 make 1238 in 12 bits: the top 8 are 77, 'M', and the remaining 6 joins 4 to
// give 97, 'a'. The padding then ends the text as "Ma".
std::optional<std::string> decodificar_base64(std::string_view texto) {
    std::string bytes;
    std::uint32_t bits = 0;
    unsigned cuantos_bits = 0;
    int en_grupo = 0;
    int relleno = 0;
    const auto fuera_de_ascii = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
    // Covers the entire text first, so a character outside ASCII is refused even after the closing
    // padding.
    if (std::any_of(texto.begin(), texto.end(), fuera_de_ascii)) {
        return std::nullopt;
    }
    for (const char c : texto) {
        // In "TQ==" the group holds two characters: the first sign brings the sum to 3, the second
        // to 4, and "M" is returned.
        if (c == '=') {
            // Padding counts only after two data characters of a group; once it completes the
            // group the text has ended, and what follows is ignored.
            if (en_grupo >= 2 && en_grupo + ++relleno >= 4) {
                return bytes;
            }
            continue;
        }
        const int valor = valor_base64(c);
        if (valor < 0) {
            continue;
        }
        // A data character cancels padding that had not completed its group: "TW=Fu" decodes like
        // "TWFu", to "Man".
        relleno = 0;
        en_grupo = (en_grupo + 1) % 4;
        bits = (bits << 6U) | static_cast<std::uint32_t>(valor);
        cuantos_bits += 6;
        if (cuantos_bits >= 8) {
            cuantos_bits -= 8;
            bytes += static_cast<char>((bits >> cuantos_bits) & 0xFFU);
            bits &= (1U << cuantos_bits) - 1U;
        }
    }
    // Missing padding is refused, though its bytes are already decoded: "TWE" ends with three
    // characters in the group.
    if (en_grupo != 0) {
        return std::nullopt;
    }
    return bytes;
}

// Each type is tested before its value is read, because get throws on a mismatch. Numbers are
// compared as doubles, so 0, 0.0 and -0.0 are all empty; an integer held as binary matches no case
// and is not.
bool es_vacio(const nlohmann::json& valor) {
    return valor.is_null() || (valor.is_boolean() && !valor.get<bool>()) ||
           (valor.is_number() && valor.get<double>() == 0.0) ||
           (valor.is_string() && valor.get_ref<const std::string&>().empty()) ||
           ((valor.is_array() || valor.is_object()) && valor.empty());
}

}  // namespace vendrasil_comun::sobre
