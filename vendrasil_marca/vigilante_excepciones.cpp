/*
 * Reads the two hand-kept declarations, exceptions and ceilings, and answers whether a finding is
 * forgiven and which applications exceed their ceiling. Bytes pass through one JSON reader that
 * yields the wanted member or nothing, and each entry is then turned into a rule or a number, with
 * malformed entries dropped one by one. Ceilings are kept in two forms, a 64-bit number to compare
 * and a text to print. Nothing is cached here between calls, except the default house.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "plataforma/json_estricto.h"
#include "vendrasil_marca/vigilante.h"

namespace vendrasil_marca::vigilante {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

QString texto_de(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The JSON object of the bytes, or none when they are not one. People keep these files by hand:
// a byte-order mark is allowed and a repeated name takes its last value.
std::optional<Json> objeto_de(std::string_view bytes) {
    constexpr plataforma::LecturaJson A_MANO{.admite_bom = true, .admite_repetidos = true};
    try {
        Json leido = plataforma::leer_json_ordenado(bytes, A_MANO);
        return leido.is_object() ? std::optional(std::move(leido)) : std::nullopt;
    } catch (const plataforma::NoEsJson&) {
        return std::nullopt;
    }
}

// The member `nombre` of the JSON object of the bytes, when it is there and of the kind asked.
std::optional<Json> miembro_de(std::string_view bytes, const char* nombre,
                               bool (Json::*de_la_clase)() const noexcept) {
    const auto objeto = objeto_de(bytes);
    if (!objeto) {
        return std::nullopt;
    }
    const auto miembro = objeto->find(nombre);
    if (miembro == objeto->end() || !((*miembro).*de_la_clase)()) {
        return std::nullopt;
    }
    // Returned as a copy, because the object it belongs to ends with this function.
    return *miembro;
}

// A missing file, a folder and a failed read all give none, which callers take as nothing
// declared.
std::optional<std::string> leer_si_es_archivo(const fs::path& ruta) {
    std::error_code error;
    if (!fs::is_regular_file(ruta, error)) {
        return std::nullopt;
    }
    try {
        return detalle::leer_bytes(ruta);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

// A field of the wrong kind drops the whole rule. Falling back to its default instead would widen
// the rule to each application or file.
std::optional<Regla> regla_de(const Json& escrita) {
    if (!escrita.is_object()) {
        return std::nullopt;
    }
    Regla regla{.app = std::nullopt, .archivo = QStringLiteral("*"), .valores = {}};
    // A null "app" counts as absent, so the rule holds for all applications; a null "archivo" is
    // not a text and drops the rule.
    if (const auto app = escrita.find("app"); app != escrita.end() && !app->is_null()) {
        if (!app->is_string()) {
            return std::nullopt;
        }
        regla.app = texto_de(app->get<std::string>());
    }
    if (const auto archivo = escrita.find("archivo"); archivo != escrita.end()) {
        if (!archivo->is_string()) {
            return std::nullopt;
        }
        const QString pieza = texto_de(archivo->get<std::string>());
        // Lower case because exceptuado searches in a lowered path. That path has its backslashes
        // turned into "/", so a rule has to be written with "/" too.
        regla.archivo = pieza == QStringLiteral("*") ? pieza : pieza.toLower();
    }
    const auto valores = escrita.find("valores");
    if (valores == escrita.end() || !valores->is_array()) {
        return std::nullopt;
    }
    // Entries that aren't texts are skipped: ["#fff", 3] keeps "#FFF", while [3] leaves nothing
    // and meets the check below. Upper case matches the way exceptuado prepares the finding.
    for (const auto& valor : *valores) {
        if (valor.is_string()) {
            regla.valores << texto_de(valor.get<std::string>()).toUpper();
        }
    }
    // A list of anything but texts must not turn into the empty list that forgives everything.
    if (regla.valores.isEmpty() && !valores->empty()) {
        return std::nullopt;
    }
    return regla;
}

// A sign and decimal digits in their plain form (no "+", no leading zeros, no "-0"); none for
// anything else.
std::optional<std::string> decimal_llano(std::string_view texto) {
    const bool negativo = texto.starts_with('-');
    if (negativo || texto.starts_with('+')) {
        texto.remove_prefix(1);
    }
    // The empty case also catches a lone sign, whose only character has just been removed.
    if (texto.empty() || texto.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // Stopping at size - 1 keeps one digit when all are zeros: "000" becomes "0", and "-007" ends
    // as "-7".
    texto.remove_prefix(std::min(texto.find_first_not_of('0'), texto.size() - 1));
    return (negativo && texto != "0" ? "-" : "") + std::string(texto);
}

// A ceiling as its declaration writes it, in plain decimal: an integer as it is, a fraction
// truncated toward zero, a text holding a decimal integer; none for anything else.
std::optional<std::string> techo_escrito(const Json& valor) {
    // Asked first because is_number_integer also accepts unsigned values, and one above the signed
    // maximum would not survive get<long long>.
    if (valor.is_number_unsigned()) {
        return std::to_string(valor.get<unsigned long long>());
    }
    if (valor.is_number_integer()) {
        return std::to_string(valor.get<long long>());
    }
    if (valor.is_number_float()) {
        // 12.9 gives "12". -0.5 becomes -0, written "-0", which decimal_llano turns into "0".
        const double numero = std::trunc(valor.get<double>());
        if (!std::isfinite(numero)) {
            return std::nullopt;
        }
        std::array<char, 400> cifras{};  // the largest double has 309 digits
        const auto escritas = std::to_chars(cifras.data(), cifras.data() + cifras.size(), numero,
                                            std::chars_format::fixed, 0);
        return decimal_llano(std::string_view(cifras.data(), escritas.ptr));
    }
    if (valor.is_string()) {
        // Only whole numbers pass as text: " +12 " gives "12", but "12.5" gives none, although the
        // number 12.5 would give "12".
        return decimal_llano(texto_de(valor.get<std::string>()).trimmed().toStdString());
    }
    return std::nullopt;
}

// A ceiling as an integer, held at the bounds of 64 bits: no count of findings reaches them.
std::optional<long long> techo_de(const Json& valor) {
    const auto escrito = techo_escrito(valor);
    if (!escrito) {
        return std::nullopt;
    }
    long long numero = 0;
    // decimal_llano has already removed any "+", which from_chars would not accept. On overflow
    // numero is left unchanged, so the bound is chosen from the sign.
    const auto leido = std::from_chars(escrito->data(), escrito->data() + escrito->size(), numero);
    if (leido.ec == std::errc::result_out_of_range) {
        return escrito->starts_with('-') ? std::numeric_limits<long long>::min()
                                         : std::numeric_limits<long long>::max();
    }
    return numero;
}

}  // namespace

// aplicaciones compares this with each folder name to leave the house itself out of the walk.
QString Casa::nombre() const {
    return texto_de_ruta(carpeta.filename());
}

const Casa& CASA() {
    static const Casa casa{fs::path(VENDRASIL_CASA)};
    return casa;
}

Excepciones leer_excepciones(std::string_view bytes) {
    const auto aceptadas = miembro_de(bytes, "aceptadas", &Json::is_array);
    if (!aceptadas) {
        return {};
    }
    Excepciones reglas;
    for (const auto& escrita : *aceptadas) {
        if (auto regla = regla_de(escrita)) {
            reglas.push_back(std::move(*regla));
        }
    }
    return reglas;
}

// The root's own declaration replaces the house's; the two are never merged. The choice depends
// only on the file being there, so one that exists but can't be parsed gives no rules rather than
// the house's.
Excepciones cargar_excepciones(const fs::path& raiz, const Casa& casa) {
    const fs::path propia = raiz / DECLARACION;
    std::error_code error;
    const fs::path elegida =
        fs::is_regular_file(propia, error) ? propia : casa.carpeta / DECLARACION;
    const auto bytes = leer_si_es_archivo(elegida);
    return bytes ? leer_excepciones(*bytes) : Excepciones{};
}

// One matching rule is enough, so the order of the rules doesn't change the answer. Application,
// file and value must all agree within the same rule.
bool exceptuado(const QString& app, const QString& archivo, const QString& hallazgo,
                const Excepciones& excepciones) {
    QString ruta;  // made once, and only when a rule asks for it
    const QString buscado = hallazgo.toUpper();
    for (const auto& regla : excepciones) {
        if (regla.app && *regla.app != app) {
            continue;
        }
        if (regla.archivo != QStringLiteral("*")) {
            if (ruta.isNull()) {
                ruta = archivo.toLower().replace(u'\\', u'/');
            }
            // A plain substring, not a pattern: "ui/color" matches "src/UI/Color.cpp". An empty
            // text matches any path.
            if (!ruta.contains(regla.archivo)) {
                continue;
            }
        }
        // An empty list forgives each finding that got this far; otherwise the whole finding must
        // equal a value, apart from case.
        if (regla.valores.isEmpty() || regla.valores.contains(buscado)) {
            return true;
        }
    }
    return false;
}

// An application whose ceiling can't be understood is left out, and so has no ceiling at all.
Techos leer_techos(std::string_view bytes) {
    const auto escritos = miembro_de(bytes, "techos", &Json::is_object);
    if (!escritos) {
        return {};
    }
    Techos resultado;
    for (const auto& [app, valor] : escritos->items()) {
        if (const auto numero = techo_de(valor)) {
            resultado.emplace_back(texto_de(app), *numero);
        }
    }
    return resultado;
}

namespace detalle {

// Keeps the digits that techo_de would clamp: 99999999999999999999 is printed as declared, while
// the comparison uses the 64-bit maximum.
std::vector<std::pair<QString, QString>> techos_escritos(const Casa& casa) {
    const auto bytes = leer_si_es_archivo(casa.carpeta / TECHOS);
    const auto escritos = bytes ? miembro_de(*bytes, "techos", &Json::is_object) : std::nullopt;
    std::vector<std::pair<QString, QString>> resultado;
    if (!escritos) {
        return resultado;
    }
    for (const auto& [app, valor] : escritos->items()) {
        if (const auto texto = techo_escrito(valor)) {
            resultado.emplace_back(texto_de(app), QString::fromStdString(*texto));
        }
    }
    return resultado;
}

}  // namespace detalle

Techos techos(const Casa& casa) {
    const auto bytes = leer_si_es_archivo(casa.carpeta / TECHOS);
    return bytes ? leer_techos(*bytes) : Techos{};
}

// Reads and parses the file on each call; to look up several applications, call techos once and
// search its result.
std::optional<long long> techo(const QString& app, const Casa& casa) {
    for (const auto& [nombre, valor] : techos(casa)) {
        if (nombre == app) {
            return valor;
        }
    }
    return std::nullopt;
}

// A given list replaces the file even when empty; only nullopt reads the house's ceilings.
// Findings are grouped once here because the callback runs for each ceiling.
QStringList sobre_el_techo(const Informe& informe, const std::optional<Techos>& declarados,
                           const Casa& casa) {
    const PorApp grupos = informe.por_app();
    return detalle::sobre_el_techo(
        [&](const QString& app) { return detalle::bloquean_en(grupos, app); },
        declarados ? *declarados : techos(casa));
}

namespace detalle {

QStringList sobre_el_techo(const std::function<qsizetype(const QString&)>& bloquean,
                           const Techos& declarados) {
    QStringList encima;
    for (const auto& [app, tope] : declarados) {
        // Reaching the ceiling is allowed: 5 against 5 passes, 6 is listed. Applications without a
        // declared ceiling are never asked about.
        if (bloquean(app) > tope) {
            encima << app;
        }
    }
    std::sort(encima.begin(), encima.end(), detalle::menor_por_codigo);
    return encima;
}

}  // namespace detalle

}  // namespace vendrasil_marca::vigilante
