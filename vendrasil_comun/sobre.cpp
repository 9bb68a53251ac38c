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

#include "vendrasil_comun/utf8.h"

namespace vendrasil_comun::sobre {
using nlohmann::json;

namespace {

// The binary subtype that marks an integer outside the 64-bit range ("VE", for Vendrasil).
constexpr std::uint64_t SUBTIPO_ENTERO_GRANDE = 0x5645;

bool es_texto_de_entero(std::string_view texto) {
    if (!texto.empty() && texto.front() == '-') {
        texto.remove_prefix(1);
    }
    if (texto.empty() || (texto.size() > 1 && texto.front() == '0')) {
        return false;
    }
    return texto.find_first_not_of("0123456789") == std::string_view::npos;
}

// Line and column (from 1) of a byte position, for messages.
std::string lugar(std::string_view texto, std::size_t posicion) {
    posicion = std::min(posicion, texto.size());
    std::size_t linea = 1;
    std::size_t columna = 1;
    for (std::size_t i = 0; i < posicion; ++i) {
        if (texto[i] == '\n') {
            ++linea;
            columna = 1;
        } else {
            ++columna;
        }
    }
    return "la línea " + std::to_string(linea) + ", columna " + std::to_string(columna);
}

// A name short enough to quote in a message.
std::string recorte(std::string_view nombre) {
    constexpr std::size_t LARGO = 60;
    if (nombre.size() <= LARGO) {
        return utf8::reparado(nombre);
    }
    std::string corto = utf8::reparado(nombre.substr(0, LARGO));
    // A sequence cut in two became one replacement character at the end; drop it.
    if (corto.ends_with("\xEF\xBF\xBD") && !nombre.substr(0, LARGO).ends_with("\xEF\xBF\xBD")) {
        corto.resize(corto.size() - 3);
    }
    return corto + "…";
}

// Integers longer than this are set aside before the library reads the text: it would read them
// as doubles, and one past the double range (over 309 digits) as an overflow.
constexpr std::size_t DIGITOS_NATIVOS = 20;

// The count of decimal digits at the start of `texto`, which it drops.
std::size_t tomar_digitos(std::string_view& texto) {
    const auto largo = std::min(texto.find_first_not_of("0123456789"), texto.size());
    texto.remove_prefix(largo);
    return largo;
}

// Whether the text is one number as JSON writes it.
bool es_numero_json(std::string_view texto) {
    if (texto.starts_with('-')) {
        texto.remove_prefix(1);
    }
    if (texto.size() > 1 && texto[0] == '0' && texto[1] >= '0' && texto[1] <= '9') {
        return false;
    }
    if (tomar_digitos(texto) == 0) {
        return false;
    }
    if (texto.starts_with('.')) {
        texto.remove_prefix(1);
        if (tomar_digitos(texto) == 0) {
            return false;
        }
    }
    if (texto.starts_with('e') || texto.starts_with('E')) {
        texto.remove_prefix(1);
        if (texto.starts_with('+') || texto.starts_with('-')) {
            texto.remove_prefix(1);
        }
        if (tomar_digitos(texto) == 0) {
            return false;
        }
    }
    return texto.empty();
}

// Whether a JSON number that a double cannot hold is too large rather than too small: its first
// significant digit stands left of the point once the exponent is applied.
bool es_desborde(std::string_view numero) {
    const auto e = std::min(numero.find_first_of("eE"), numero.size());
    long long exponente = 0;
    if (e < numero.size()) {
        std::string_view texto = numero.substr(e + 1);
        const bool negativo = texto.starts_with('-');
        if (texto.starts_with('+') || negativo) {
            texto.remove_prefix(1);
        }
        if (std::from_chars(texto.data(), texto.data() + texto.size(), exponente).ec !=
            std::errc()) {
            exponente = std::numeric_limits<long long>::max() / 2;  // past any mantissa's length
        }
        exponente = negativo ? -exponente : exponente;
    }
    const std::string_view mantisa = numero.substr(0, e);
    const auto punto = static_cast<long long>(std::min(mantisa.find('.'), mantisa.size()));
    const auto significativa = mantisa.find_first_of("123456789");
    if (significativa == std::string_view::npos) {
        return false;
    }
    const auto primera = static_cast<long long>(significativa);
    const long long orden = primera < punto ? punto - primera - 1 : punto - primera;
    return orden + exponente > 0;
}

// Plus or minus infinity for a JSON number too large for a double, as a double reading gives it
// (the library refuses such a number); none for any other text.
std::optional<double> infinito_de(std::string_view numero) {
    double valor = 0;
    const auto leido = std::from_chars(numero.data(), numero.data() + numero.size(), valor);
    if (leido.ec != std::errc::result_out_of_range || !es_numero_json(numero) ||
        !es_desborde(numero)) {
        return std::nullopt;
    }
    const double infinito = std::numeric_limits<double>::infinity();
    return numero.starts_with('-') ? -infinito : infinito;
}

// What stands in the text in place of an unpaired surrogate escape: the library refuses those, so
// each becomes this escape of the same length, and the string it is in remembers which of its
// U+FFFF characters were surrogates.
constexpr std::string_view SUSTITUTO = "\\uFFFF";
constexpr std::string_view FFFF_EN_UTF8 = "\xEF\xBF\xBF";

// An unpaired surrogate in a string: which U+FFFF of the string's value stands for it, and its
// code unit.
struct Suelto {
    std::size_t ffff;
    std::uint16_t unidad;
};

// The word that the canonical form writes for a number that is not finite, when the text begins
// with one, and that number.
std::optional<std::pair<std::string_view, double>> no_finito_en(std::string_view texto) {
    const double infinito = std::numeric_limits<double>::infinity();
    for (const auto& palabra : {std::pair<std::string_view, double>{"NaN", std::nan("")},
                                {"Infinity", infinito},
                                {"-Infinity", -infinito}}) {
        if (texto.starts_with(palabra.first)) {
            return palabra;
        }
    }
    return std::nullopt;
}

// The text with each long integer, each number too large for a double and each word for a number
// that is not finite replaced by "0" and blanks, and each unpaired surrogate escape by `SUSTITUTO`
// (positions in messages stay true); the values of the replaced numbers by their order among the
// text's numbers, the surrogates by the order of their string among the text's strings.
struct TextoPreparado {
    std::string texto;
    std::map<std::size_t, json> apartados;
    std::map<std::size_t, std::vector<Suelto>> sueltos;
};

// The code unit of the escape "\\uXXXX" at `i`, or none when no such escape is there.
std::optional<std::uint16_t> unidad_escapada(std::string_view texto, std::size_t i) {
    if (texto.size() - std::min(i, texto.size()) < 6 || texto[i] != '\\' || texto[i + 1] != 'u') {
        return std::nullopt;
    }
    std::uint16_t unidad = 0;
    const char* inicio = texto.data() + i + 2;
    const auto [fin, error] = std::from_chars(inicio, inicio + 4, unidad, 16);
    if (error != std::errc() || fin != inicio + 4) {
        return std::nullopt;
    }
    return unidad;
}

bool es_sustituto_alto(std::uint16_t unidad) {
    return unidad >= 0xD800 && unidad <= 0xDBFF;
}

bool es_sustituto(std::uint16_t unidad) {
    return unidad >= 0xD800 && unidad <= 0xDFFF;
}

// Walks the string that opens at `i` and returns the position of its closing quote (or the end),
// replacing its unpaired surrogate escapes in `texto` and recording them in `sueltos`.
std::size_t preparar_cadena(std::string& texto, std::size_t i, std::vector<Suelto>& sueltos) {
    std::size_t ffff = 0;
    for (++i; i < texto.size() && texto[i] != '"'; ++i) {
        if (std::string_view(texto).substr(i, 3) == FFFF_EN_UTF8) {
            ++ffff;
            i += 2;
            continue;
        }
        if (texto[i] != '\\') {
            continue;
        }
        const auto unidad = unidad_escapada(texto, i);
        if (!unidad) {
            ++i;  // a short escape, or one the library refuses itself
            continue;
        }
        if (es_sustituto_alto(*unidad)) {
            const auto baja = unidad_escapada(texto, i + 6);
            if (baja && es_sustituto(*baja) && !es_sustituto_alto(*baja)) {
                i += 11;
                continue;
            }
        }
        if (es_sustituto(*unidad)) {
            sueltos.push_back({ffff, *unidad});
            texto.replace(i, SUSTITUTO.size(), SUSTITUTO);
        }
        if (*unidad == 0xFFFF || es_sustituto(*unidad)) {
            ++ffff;
        }
        i += 5;
    }
    return i;
}

TextoPreparado preparar(std::string_view original) {
    TextoPreparado preparado{std::string(original), {}, {}};
    std::string& texto = preparado.texto;
    std::size_t numeros = 0;
    std::size_t cadenas = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '"') {
            std::vector<Suelto> sueltos;
            i = preparar_cadena(texto, i, sueltos);
            if (!sueltos.empty()) {
                preparado.sueltos.emplace(cadenas, std::move(sueltos));
            }
            ++cadenas;
            continue;
        }
        std::size_t largo = 0;
        std::optional<json> apartado;
        if (const auto palabra = no_finito_en(original.substr(i))) {
            largo = palabra->first.size();
            apartado = json(palabra->second);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // In JSON a number is never next to another number or a letter, so each run of number
            // characters and letters is one (or no number at all, which the library refuses).
            const auto fin = texto.find_first_not_of(
                "+-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i);
            largo = (fin == std::string::npos ? texto.size() : fin) - i;
            const std::string_view numero(original.substr(i, largo));
            if (largo > DIGITOS_NATIVOS && es_texto_de_entero(numero)) {
                apartado = entero_grande(numero);
            } else if (const auto infinito = infinito_de(numero)) {
                apartado = json(*infinito);
            }
        } else {
            continue;
        }
        if (apartado) {
            preparado.apartados.emplace(numeros, std::move(*apartado));
            texto.replace(i, largo, "0" + std::string(largo - 1, ' '));
        }
        ++numeros;
        i += largo - 1;
    }
    return preparado;
}

// The string as it was written: each U+FFFF that stands for an unpaired surrogate becomes that
// surrogate's own three bytes, which are not UTF-8, so the string keeps its identity and has no
// canonical form.
void restaurar_sueltos(std::string& valor, const std::vector<Suelto>& sueltos) {
    std::string restaurado;
    std::size_t ffff = 0;
    auto suelto = sueltos.begin();
    for (std::size_t i = 0; i < valor.size(); ++i) {
        if (std::string_view(valor).substr(i, 3) != FFFF_EN_UTF8) {
            restaurado += valor[i];
            continue;
        }
        if (suelto != sueltos.end() && suelto->ffff == ffff) {
            restaurado += static_cast<char>(0xE0U | (suelto->unidad >> 12U));
            restaurado += static_cast<char>(0x80U | ((suelto->unidad >> 6U) & 0x3FU));
            restaurado += static_cast<char>(0x80U | (suelto->unidad & 0x3FU));
            ++suelto;
        } else {
            restaurado += FFFF_EN_UTF8;
        }
        ++ffff;
        i += 2;
    }
    valor = std::move(restaurado);
}

// Builds the document from the JSON library's events, which carry each number's original text.
class Lector {
  public:
    Lector(std::string_view texto, std::map<std::size_t, json> apartados,
           std::map<std::size_t, std::vector<Suelto>> sueltos)
        : texto_(texto), apartados_(std::move(apartados)), sueltos_(std::move(sueltos)) {}

    bool null() { return poner(json(nullptr)) != nullptr; }
    bool boolean(bool valor) { return poner(json(valor)) != nullptr; }
    bool number_integer(json::number_integer_t valor) {
        return poner(apartado().value_or(json(valor))) != nullptr;
    }
    bool number_unsigned(json::number_unsigned_t valor) {
        return poner(apartado().value_or(json(valor))) != nullptr;
    }
    bool number_float(json::number_float_t valor, const std::string& original) {
        if (auto visto = apartado()) {
            return poner(std::move(*visto)) != nullptr;
        }
        // The library reads an integer too large for 64 bits as a double; its text keeps it exact.
        if (es_texto_de_entero(original)) {
            return poner(entero_grande(original)) != nullptr;
        }
        return poner(json(valor)) != nullptr;
    }
    bool string(std::string& valor) {
        restaurar(valor);
        return poner(json(std::move(valor))) != nullptr;
    }
    bool binary(json::binary_t& /*valor*/) { return rechazar("trae datos binarios"); }

    bool start_object(std::size_t /*elementos*/) { return abrir(json::object()); }
    bool key(std::string& nombre) {
        restaurar(nombre);
        if (abiertos_.back()->contains(nombre)) {
            return rechazar("el nombre \"" + recorte(nombre) + "\" se repite en un objeto");
        }
        miembro_ = std::move(nombre);
        return true;
    }
    bool end_object() { return cerrar(); }
    bool start_array(std::size_t /*elementos*/) { return abrir(json::array()); }
    bool end_array() { return cerrar(); }

    bool parse_error(std::size_t posicion, const std::string& /*ultimo*/,
                     const nlohmann::detail::exception& error) {
        motivo_ = "error de sintaxis en " + lugar(texto_, posicion > 0 ? posicion - 1 : 0);
        if (const auto* de_sintaxis = dynamic_cast<const json::parse_error*>(&error)) {
            causa_ = std::make_exception_ptr(*de_sintaxis);
        } else {
            causa_ = std::make_exception_ptr(std::runtime_error(error.what()));
        }
        return false;
    }

    [[nodiscard]] json documento() && { return std::move(raiz_); }

    [[noreturn]] void fallar() const {
        if (!causa_) {
            throw NoEsJson(motivo_);
        }
        try {
            std::rethrow_exception(causa_);
        } catch (...) {
            std::throw_with_nested(NoEsJson(motivo_));
        }
    }

  private:
    // The value set aside in place of the number being read now, if it was one.
    std::optional<json> apartado() {
        const auto it = apartados_.find(numeros_++);
        if (it == apartados_.end()) {
            return std::nullopt;
        }
        return std::move(it->second);
    }

    // Gives back the unpaired surrogates of the string being read now, if it had any.
    void restaurar(std::string& valor) {
        const auto it = sueltos_.find(cadenas_++);
        if (it != sueltos_.end()) {
            restaurar_sueltos(valor, it->second);
        }
    }

    json* poner(json valor) {
        if (abiertos_.empty()) {
            raiz_ = std::move(valor);
            return &raiz_;
        }
        json& actual = *abiertos_.back();
        if (actual.is_array()) {
            actual.push_back(std::move(valor));
            return &actual.back();
        }
        json& miembro = actual[miembro_];
        miembro = std::move(valor);
        return &miembro;
    }

    bool abrir(json vacio) {
        if (abiertos_.size() >= PROFUNDIDAD_MAXIMA) {
            return rechazar("anida más de " + std::to_string(PROFUNDIDAD_MAXIMA) +
                            " niveles de listas y objetos");
        }
        abiertos_.push_back(poner(std::move(vacio)));
        return true;
    }

    bool cerrar() {
        abiertos_.pop_back();
        return true;
    }

    bool rechazar(std::string motivo) {
        motivo_ = std::move(motivo);
        return false;
    }

    std::string_view texto_;
    std::map<std::size_t, json> apartados_;
    std::map<std::size_t, std::vector<Suelto>> sueltos_;
    std::size_t numeros_ = 0;
    std::size_t cadenas_ = 0;
    json raiz_;
    std::vector<json*> abiertos_;
    std::string miembro_;
    std::string motivo_ = "no se pudo leer";
    std::exception_ptr causa_;
};

// ---- Canonical writing -------------------------------------------------------------------------

void escribir_doble(double x, std::string& salida) {
    if (std::isnan(x)) {
        salida += "NaN";
        return;
    }
    if (std::isinf(x)) {
        salida += x > 0 ? "Infinity" : "-Infinity";
        return;
    }
    if (x == 0) {
        salida += std::signbit(x) ? "-0.0" : "0.0";
        return;
    }
    // The shortest digits that read back as x (the nearest of them when several), in scientific
    // form: d[.ddd]e±XX.
    char memoria[64];
    const auto resultado =
        std::to_chars(std::begin(memoria), std::end(memoria), x, std::chars_format::scientific);
    const std::string_view cientifica(memoria, static_cast<std::size_t>(resultado.ptr - memoria));
    const auto e = cientifica.find('e');
    std::string digitos;
    for (const char c : cientifica.substr(0, e)) {
        if (c >= '0' && c <= '9') {
            digitos += c;
        }
    }
    int exponente = 0;
    const auto texto_exponente = cientifica.substr(e + 1);
    const char* inicio = texto_exponente.data() + (texto_exponente.front() == '+' ? 1 : 0);
    std::from_chars(inicio, texto_exponente.data() + texto_exponente.size(), exponente);
    if (x < 0) {
        salida += '-';
    }
    const double absoluto = std::fabs(x);
    if (absoluto >= 1e-4 && absoluto < 1e16) {
        if (exponente < 0) {
            salida += "0.";
            salida.append(static_cast<std::size_t>(-exponente - 1), '0');
            salida += digitos;
            return;
        }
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
    salida += digitos.front();
    if (digitos.size() > 1) {
        salida += '.';
        salida.append(digitos, 1);
    }
    salida += exponente < 0 ? "e-" : "e+";
    const int magnitud = std::abs(exponente);
    if (magnitud < 10) {
        salida += '0';
    }
    salida += std::to_string(magnitud);
}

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
            if (auto digitos = digitos_de_entero_grande(valor)) {
                salida += *digitos;
                return;
            }
            break;
        case json::value_t::array:
        case json::value_t::object:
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

bool firma_valida(std::string_view bytes, std::string_view firma, std::string_view clave) {
    const ClavePublica publica(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(clave.data()),
        clave.size()));
    const Contexto contexto(EVP_MD_CTX_new());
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

void escribir_cadena(std::string_view texto, std::string& salida) {
    if (!utf8::es_valido(texto)) {
        throw SinFormaCanonica("un texto no es UTF-8 válido y no tiene forma canónica");
    }
    static constexpr char HEX[] = "0123456789abcdef";
    salida += '"';
    for (const char c : texto) {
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
    if (texto.starts_with("\xEF\xBB\xBF")) {
        throw NoEsJson("el texto empieza con una marca de orden de bytes (BOM)");
    }
    // The parser takes a null byte for the end of the input and would accept a document followed
    // by anything; inside a string a raw null byte is not JSON either.
    if (const auto nulo = texto.find('\0'); nulo != std::string_view::npos) {
        throw NoEsJson("hay un carácter nulo en " + lugar(texto, nulo));
    }
    TextoPreparado preparado = preparar(texto);
    Lector lector(texto, std::move(preparado.apartados), std::move(preparado.sueltos));
    if (!json::sax_parse(preparado.texto.begin(), preparado.texto.end(), &lector)) {
        lector.fallar();
    }
    return std::move(lector).documento();
}

json entero_grande(std::string_view digitos) {
    if (!es_texto_de_entero(digitos)) {
        throw std::invalid_argument("no es el texto de un número entero");
    }
    return json::binary(std::vector<std::uint8_t>(digitos.begin(), digitos.end()),
                        SUBTIPO_ENTERO_GRANDE);
}

std::optional<std::string> digitos_de_entero_grande(const json& valor) {
    if (!valor.is_binary()) {
        return std::nullopt;
    }
    const auto& datos = valor.get_binary();
    if (!datos.has_subtype() || datos.subtype() != SUBTIPO_ENTERO_GRANDE) {
        return std::nullopt;
    }
    std::string digitos(datos.begin(), datos.end());
    if (!es_texto_de_entero(digitos)) {
        return std::nullopt;
    }
    return digitos;
}

std::string serializar(const json& datos) {
    std::string salida;
    escribir(datos, salida, 0);
    return salida;
}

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
    try {
        bytes = serializar(datos);
    } catch (const SinFormaCanonica&) {
        return false;
    }
    return firma_valida(bytes, *firma, *clave);
}

std::optional<std::string> decodificar_base64(std::string_view texto) {
    std::string bytes;
    std::uint32_t bits = 0;
    unsigned cuantos_bits = 0;
    int en_grupo = 0;
    int relleno = 0;
    const auto fuera_de_ascii = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
    if (std::any_of(texto.begin(), texto.end(), fuera_de_ascii)) {
        return std::nullopt;
    }
    for (const char c : texto) {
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
    if (en_grupo != 0) {
        return std::nullopt;
    }
    return bytes;
}

bool es_vacio(const nlohmann::json& valor) {
    return valor.is_null() || (valor.is_boolean() && !valor.get<bool>()) ||
           (valor.is_number() && valor.get<double>() == 0.0) ||
           (valor.is_string() && valor.get_ref<const std::string&>().empty()) ||
           ((valor.is_array() || valor.is_object()) && valor.empty());
}

}  // namespace vendrasil_comun::sobre
