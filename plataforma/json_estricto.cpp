#include "plataforma/json_estricto.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <utility>
#include <variant>
#include <vector>

#include "plataforma/utf8.h"

namespace plataforma {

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
        return plataforma::utf8::reparado(nombre);
    }
    std::string corto = plataforma::utf8::reparado(nombre.substr(0, LARGO));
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
constexpr std::string_view REEMPLAZO = "\\uFFFD";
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

// A number set aside before the library reads the text: a double (an infinity, or a word for a
// number that is not finite), or the exact digits of an integer beyond 64 bits.
using Apartado = std::variant<double, std::string>;

// The text with each number the library cannot read (an integer held exactly, a number too
// large for a double, a word for a number that is not finite) replaced by "0" and blanks, and
// each unpaired surrogate escape by `SUSTITUTO` or by the escape of U+FFFD (positions in
// messages stay true); the values of the replaced numbers by their order among the text's
// numbers, the kept surrogates by the order of their string among the text's strings.
struct TextoPreparado {
    std::string texto;
    std::map<std::size_t, Apartado> apartados;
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
// replacing its unpaired surrogate escapes in `texto`: by U+FFFD, or by `SUSTITUTO`, recording
// them in `sueltos`, when they are kept.
std::size_t preparar_cadena(std::string& texto, std::size_t i, bool conservar,
                            std::vector<Suelto>& sueltos) {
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
        if (es_sustituto(*unidad) && !conservar) {
            texto.replace(i, REEMPLAZO.size(), REEMPLAZO);
        } else if (es_sustituto(*unidad)) {
            sueltos.push_back({ffff, *unidad});
            texto.replace(i, SUSTITUTO.size(), SUSTITUTO);
        }
        if (*unidad == 0xFFFF || (es_sustituto(*unidad) && conservar)) {
            ++ffff;
        }
        i += 5;
    }
    return i;
}

// The number that starts at `i`, when the library cannot read it as the reading asks.
std::optional<Apartado> apartado_de(std::string_view numero, const LecturaJson& lectura) {
    if (lectura.enteros_exactos && numero.size() > DIGITOS_NATIVOS && es_texto_de_entero(numero)) {
        return Apartado(std::string(numero));
    }
    if (const auto infinito = infinito_de(numero)) {
        return Apartado(*infinito);
    }
    return std::nullopt;
}

TextoPreparado preparar(std::string_view original, const LecturaJson& lectura) {
    TextoPreparado preparado{std::string(original), {}, {}};
    std::string& texto = preparado.texto;
    std::size_t numeros = 0;
    std::size_t cadenas = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '"') {
            std::vector<Suelto> sueltos;
            i = preparar_cadena(texto, i, lectura.conserva_sustitutos, sueltos);
            if (!sueltos.empty()) {
                preparado.sueltos.emplace(cadenas, std::move(sueltos));
            }
            ++cadenas;
            continue;
        }
        std::size_t largo = 0;
        std::optional<Apartado> apartado;
        const auto palabra =
            lectura.admite_no_finitos ? no_finito_en(original.substr(i)) : std::nullopt;
        if (palabra) {
            largo = palabra->first.size();
            apartado = Apartado(palabra->second);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // In JSON a number is never next to another number or a letter, so each run of number
            // characters and letters is one (or no number at all, which the library refuses).
            const auto fin = texto.find_first_not_of(
                "+-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i);
            largo = (fin == std::string::npos ? texto.size() : fin) - i;
            apartado = apartado_de(original.substr(i, largo), lectura);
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

template <class Json>
Json binario_de_entero(std::string_view digitos) {
    return Json::binary(std::vector<std::uint8_t>(digitos.begin(), digitos.end()),
                        SUBTIPO_ENTERO_GRANDE);
}

// Builds the document from the JSON library's events, which carry each number's original text.
// The nesting is counted as it opens, so a text deeper than the limit stops the reading there.
template <class Json>
class Lector {
  public:
    Lector(std::string_view texto, TextoPreparado& preparado, const LecturaJson& lectura)
        : texto_(texto),
          apartados_(std::move(preparado.apartados)),
          sueltos_(std::move(preparado.sueltos)),
          lectura_(lectura) {}

    bool null() { return poner(Json(nullptr)); }
    bool boolean(bool valor) { return poner(Json(valor)); }
    bool number_integer(typename Json::number_integer_t valor) {
        return poner(apartado().value_or(Json(valor)));
    }
    bool number_unsigned(typename Json::number_unsigned_t valor) {
        return poner(apartado().value_or(Json(valor)));
    }
    bool number_float(typename Json::number_float_t valor, const std::string& original) {
        if (auto visto = apartado()) {
            return poner(std::move(*visto));
        }
        // The library reads an integer too large for 64 bits as a double; its text keeps it exact.
        if (lectura_.enteros_exactos && es_texto_de_entero(original)) {
            return poner(binario_de_entero<Json>(original));
        }
        return poner(Json(valor));
    }
    bool string(std::string& valor) {
        restaurar(valor);
        return poner(Json(std::move(valor)));
    }
    bool binary(typename Json::binary_t& /*valor*/) { return rechazar("trae datos binarios"); }

    bool start_object(std::size_t /*elementos*/) { return abrir(Json::object()); }
    bool key(std::string& nombre) {
        restaurar(nombre);
        if (!lectura_.admite_repetidos && abiertos_.back()->contains(nombre)) {
            return rechazar("el nombre \"" + recorte(nombre) + "\" se repite en un objeto");
        }
        miembro_ = std::move(nombre);
        return true;
    }
    bool end_object() { return cerrar(); }
    bool start_array(std::size_t /*elementos*/) { return abrir(Json::array()); }
    bool end_array() { return cerrar(); }

    bool parse_error(std::size_t posicion, const std::string& /*ultimo*/,
                     const nlohmann::detail::exception& error) {
        motivo_ = "error de sintaxis en " + lugar(texto_, posicion > 0 ? posicion - 1 : 0);
        if (const auto* de_sintaxis = dynamic_cast<const nlohmann::json::parse_error*>(&error)) {
            causa_ = std::make_exception_ptr(*de_sintaxis);
        } else {
            causa_ = std::make_exception_ptr(std::runtime_error(error.what()));
        }
        return false;
    }

    [[nodiscard]] Json documento() && { return std::move(raiz_); }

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
    std::optional<Json> apartado() {
        const auto it = apartados_.find(numeros_++);
        if (it == apartados_.end()) {
            return std::nullopt;
        }
        if (const auto* digitos = std::get_if<std::string>(&it->second)) {
            return binario_de_entero<Json>(*digitos);
        }
        return Json(std::get<double>(it->second));
    }

    // Gives back the unpaired surrogates of the string being read now, if it had any.
    void restaurar(std::string& valor) {
        const auto it = sueltos_.find(cadenas_++);
        if (it != sueltos_.end()) {
            restaurar_sueltos(valor, it->second);
        }
    }

    Json* colocar(Json valor) {
        if (abiertos_.empty()) {
            raiz_ = std::move(valor);
            return &raiz_;
        }
        Json& actual = *abiertos_.back();
        if (actual.is_array()) {
            actual.push_back(std::move(valor));
            return &actual.back();
        }
        Json& miembro = actual[miembro_];
        miembro = std::move(valor);
        return &miembro;
    }

    bool poner(Json valor) { return colocar(std::move(valor)) != nullptr; }

    bool abrir(Json vacio) {
        if (abiertos_.size() >= lectura_.profundidad_maxima) {
            return rechazar("anida más de " + std::to_string(lectura_.profundidad_maxima) +
                            " niveles de listas y objetos");
        }
        abiertos_.push_back(colocar(std::move(vacio)));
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
    std::map<std::size_t, Apartado> apartados_;
    std::map<std::size_t, std::vector<Suelto>> sueltos_;
    const LecturaJson& lectura_;
    std::size_t numeros_ = 0;
    std::size_t cadenas_ = 0;
    Json raiz_;
    std::vector<Json*> abiertos_;
    std::string miembro_;
    std::string motivo_ = "no se pudo leer";
    std::exception_ptr causa_;
};

template <class Json>
Json leer(std::string_view texto, const LecturaJson& lectura) {
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (texto.starts_with(BOM)) {
        if (!lectura.admite_bom) {
            throw NoEsJson("el texto empieza con una marca de orden de bytes (BOM)");
        }
        texto.remove_prefix(BOM.size());
    }
    // The parser takes a null byte for the end of the input and would accept a document followed
    // by anything; inside a string a raw null byte is not JSON either.
    if (const auto nulo = texto.find('\0'); nulo != std::string_view::npos) {
        throw NoEsJson("hay un carácter nulo en " + lugar(texto, nulo));
    }
    if (const auto valido = utf8::largo_valido(texto); valido < texto.size()) {
        throw NoEsJson("el texto no es UTF-8 válido en " + lugar(texto, valido));
    }
    TextoPreparado preparado = preparar(texto, lectura);
    Lector<Json> lector(texto, preparado, lectura);
    if (!Json::sax_parse(preparado.texto.begin(), preparado.texto.end(), &lector)) {
        lector.fallar();
    }
    return std::move(lector).documento();
}

}  // namespace

nlohmann::json leer_json(std::string_view texto, const LecturaJson& lectura) {
    return leer<nlohmann::json>(texto, lectura);
}

nlohmann::ordered_json leer_json_ordenado(std::string_view texto, const LecturaJson& lectura) {
    return leer<nlohmann::ordered_json>(texto, lectura);
}

nlohmann::json entero_grande(std::string_view digitos) {
    if (!es_texto_de_entero(digitos)) {
        throw std::invalid_argument("no es el texto de un número entero");
    }
    return binario_de_entero<nlohmann::json>(digitos);
}

std::optional<std::string> digitos_de_entero_grande(const nlohmann::json& valor) {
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

}  // namespace plataforma
