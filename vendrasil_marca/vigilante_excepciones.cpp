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
    return *miembro;
}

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

std::optional<Regla> regla_de(const Json& escrita) {
    if (!escrita.is_object()) {
        return std::nullopt;
    }
    Regla regla{.app = std::nullopt, .archivo = QStringLiteral("*"), .valores = {}};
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
        regla.archivo = pieza == QStringLiteral("*") ? pieza : pieza.toLower();
    }
    const auto valores = escrita.find("valores");
    if (valores == escrita.end() || !valores->is_array()) {
        return std::nullopt;
    }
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

// A ceiling as an integer: an integer as it is, a fraction truncated toward zero, a text holding a
// decimal integer; none for anything else.
std::optional<long long> techo_de(const Json& valor) {
    if (valor.is_number_integer()) {
        return valor.is_number_unsigned() &&
                       valor.get<unsigned long long>() > std::numeric_limits<long long>::max()
                   ? std::numeric_limits<long long>::max()
                   : valor.get<long long>();
    }
    if (valor.is_number_float()) {
        const double numero = valor.get<double>();
        if (!std::isfinite(numero)) {
            return std::nullopt;
        }
        constexpr auto MAYOR = static_cast<double>(std::numeric_limits<long long>::max());
        return static_cast<long long>(std::clamp(std::trunc(numero), -MAYOR, MAYOR));
    }
    if (valor.is_string()) {
        bool entero = false;
        const long long numero = texto_de(valor.get<std::string>()).trimmed().toLongLong(&entero);
        return entero ? std::optional(numero) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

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

Excepciones cargar_excepciones(const fs::path& raiz, const Casa& casa) {
    const fs::path propia = raiz / DECLARACION;
    std::error_code error;
    const fs::path elegida =
        fs::is_regular_file(propia, error) ? propia : casa.carpeta / DECLARACION;
    const auto bytes = leer_si_es_archivo(elegida);
    return bytes ? leer_excepciones(*bytes) : Excepciones{};
}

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
            if (!ruta.contains(regla.archivo)) {
                continue;
            }
        }
        if (regla.valores.isEmpty() || regla.valores.contains(buscado)) {
            return true;
        }
    }
    return false;
}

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

Techos techos(const Casa& casa) {
    const auto bytes = leer_si_es_archivo(casa.carpeta / TECHOS);
    return bytes ? leer_techos(*bytes) : Techos{};
}

std::optional<long long> techo(const QString& app, const Casa& casa) {
    for (const auto& [nombre, valor] : techos(casa)) {
        if (nombre == app) {
            return valor;
        }
    }
    return std::nullopt;
}

QStringList sobre_el_techo(const Informe& informe, const std::optional<Techos>& declarados,
                           const Casa& casa) {
    const Techos leidos = declarados ? *declarados : techos(casa);
    const PorApp grupos = informe.por_app();
    QStringList encima;
    for (const auto& [app, tope] : leidos) {
        if (detalle::bloquean_en(grupos, app) > tope) {
            encima << app;
        }
    }
    std::sort(encima.begin(), encima.end(), detalle::menor_por_codigo);
    return encima;
}

}  // namespace vendrasil_marca::vigilante
