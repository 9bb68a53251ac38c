/*
 * Turns registry reads, registry reports and card data into finished Spanish sentences. A report
 * passes through ramas_de, which takes out its branch list, and pieza_de, which words one branch;
 * resumen_de_ramas joins the pieces, and aviso_de_cero wraps that summary in one of two notices.
 * Report members are looked up with fallbacks, so a malformed report still yields a readable line.
 * No state is kept between calls.
 */
#include "hub/ui/textos.h"

#include <vector>

#include "hub/nucleo/texto.h"

namespace hub::ui::textos {

namespace {

using nlohmann::ordered_json;

// The separator depends on the text built so far, not on the position, so empty leading pieces add
// none: {"", "a", "b"} with ", " gives "a, b".
std::string unir(const std::vector<std::string>& piezas, const std::string& separador) {
    std::string salida;
    for (const auto& pieza : piezas) {
        salida += (salida.empty() ? "" : separador) + pieza;
    }
    return salida;
}

// A member as text; "?" when it is missing or not a text.
std::string texto_o_pregunta(const ordered_json& objeto, const char* clave) {
    const auto it = objeto.find(clave);
    return it != objeto.end() && it->is_string() ? it->get<std::string>() : "?";
}

// A member as a number; 0 when it is missing or not a number.
long long numero_o_cero(const ordered_json& objeto, const char* clave) {
    const auto it = objeto.find(clave);
    return it != objeto.end() && it->is_number() ? it->get<long long>() : 0;
}

bool abierta(const ordered_json& rama) {
    const auto it = rama.find("abierta");
    return it != rama.end() && it->is_boolean() && it->get<bool>();
}

// Returns a copy, so callers may loop over the result directly. A report that is not an object, or
// has no array here, gives an empty list.
ordered_json ramas_de(const ordered_json& informe) {
    const auto it = informe.find("ramas");
    return it != informe.end() && it->is_array() ? *it : ordered_json::array();
}

std::string pieza_de(const ordered_json& rama) {
    std::string nombre = texto_o_pregunta(rama, "rama");
    // Only the first match is cut, five characters long: "HKEY_CURRENT_USER" becomes
    // "CURRENT_USER".
    if (const auto donde = nombre.find("HKEY_"); donde != std::string::npos) {
        nombre.erase(donde, 5);
    }
    if (abierta(rama)) {
        return nombre + ": " + std::to_string(numero_o_cero(rama, "entradas")) + " entradas, " +
               std::to_string(numero_o_cero(rama, "de_la_casa")) + " de la casa";
    }
    // The notices end the summary with their own full stop: one in the error would double it.
    std::string error = texto_o_pregunta(rama, "error");
    if (error.ends_with('.')) {
        error.pop_back();
    }
    return nombre + ": no se abrió (" + error + ")";
}

}  // namespace

std::string linea_de_lectura(int lectura, const std::set<std::string>& claves) {
    const std::vector<std::string> ordenadas(claves.begin(), claves.end());
    return "lectura " + std::to_string(lectura) + ": " + std::to_string(claves.size()) +
           " instaladas (" + (claves.empty() ? std::string("ninguna") : unir(ordenadas, ", ")) +
           ")";
}

std::string resumen_de_ramas(const ordered_json& informe) {
    std::vector<std::string> piezas;
    for (const auto& rama : ramas_de(informe)) {
        // An element that is not an object still gets its piece, "?: no se abrió (?)", so the
        // summary keeps one piece per branch.
        piezas.push_back(rama.is_object() ? pieza_de(rama) : pieza_de(ordered_json::object()));
    }
    return piezas.empty() ? "sin ramas" : unir(piezas, " · ");
}

QString aviso_de_cero(const ordered_json& informe, bool guardado) {
    const ordered_json ramas = ramas_de(informe);
    const QString resumen = nucleo::texto::como_qstring(resumen_de_ramas(informe));
    bool alguna_abierta = false;
    for (const auto& rama : ramas) {
        alguna_abierta = alguna_abierta || (rama.is_object() && abierta(rama));
    }
    // A failed read is claimed only when branches were listed and none opened. With no branches,
    // or one open among several, the zero is taken as a real absence and the second notice is
    // used.
    if (!ramas.empty() && !alguna_abierta) {
        return QStringLiteral("No se pudo leer el registro de Windows. ") + resumen +
               (guardado
                    ? QStringLiteral(". Se guardó un diagnóstico en %APPDATA%\\Vendrasil\\Hub.")
                    : QStringLiteral("."));
    }
    return QStringLiteral("No se detectó ninguna herramienta de Vendrasil instalada (") + resumen +
           QStringLiteral(
               "). Pulse «Buscar actualizaciones» o «Instalar desde archivo…». Si usted sí las "
               "tiene instaladas, envíe %APPDATA%\\Vendrasil\\Hub\\hub.log a Vendrasil.");
}

QString pie_de_tarjeta(const nucleo::catalogo::Aplicacion& app,
                       const std::optional<nucleo::instalado::Instalada>& puesta) {
    if (puesta) {
        return QStringLiteral("Instalada · versión ") +
               nucleo::texto::como_qstring(puesta->version);
    }
    return app.se_cobra ? QStringLiteral("No instalada")
                        : QStringLiteral("Gratuita · no instalada");
}

}  // namespace hub::ui::textos
