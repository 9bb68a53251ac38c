// Every reader of a JSON text of the family against the same hostile texts: each must end in its
// own documented outcome, never in a crash, and never honour what follows a null byte.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hub/nucleo/ajustes.h"
#include "hub/nucleo/manifiesto.h"
#include "pruebas/apoyo/apoyo.h"
#include "vendrasil_comun/actualizacion.h"
#include "vendrasil_comun/sobre.h"
#include "vendrasil_marca/vigilante.h"

namespace {

namespace fs = std::filesystem;
namespace ajustes = hub::nucleo::ajustes;
namespace sobre = vendrasil_comun::sobre;
namespace vigilante = vendrasil_marca::vigilante;
using nlohmann::json;

// A hostile text: the value `valor` put where each reader's document holds an outside value, the
// whole preceded by `antes` and followed by `despues`.
struct Hostil {
    std::string nombre;
    std::string valor;
    std::string antes{};
    std::string despues{};
};

// A reader: the document it reads around a value, and a short account of what it made of it.
struct Lector {
    std::string nombre;
    std::function<std::string(const std::string&)> documento;
    std::function<std::string(const std::string&)> resultado;
};

std::string canonico_o_rechazo(const std::optional<json>& leido) {
    if (!leido) {
        return "rechazado";
    }
    try {
        return sobre::serializar(*leido);
    } catch (const sobre::SinFormaCanonica&) {
        return "sin forma canónica";
    }
}

class TextosHostiles : public testing::Test {
  protected:
    pruebas::CarpetaTemporal carpeta_;
    pruebas::VariableTemporal raiz_{"VENDRASIL_HOME", (carpeta_ / "Raiz").string()};

    [[nodiscard]] std::vector<Lector> lectores() const {
        const fs::path archivo_de_ajustes = carpeta_ / "Raiz" / "Hub" / "ajustes.json";
        return {
            {"ajustes",
             [](const std::string& v) { return R"({"ia_modelo": "m", "ia_url": )" + v + "}"; },
             [archivo_de_ajustes](const std::string& texto) {
                 pruebas::escribir_archivo(archivo_de_ajustes, texto);
                 const auto leidos = ajustes::leer();
                 return json::array({leidos.at("ia_modelo"), leidos.at("ia_url")}).dump();
             }},
            {"excepciones",
             [](const std::string& v) {
                 return R"({"aceptadas": [{"valores": ["x"]}], "nota": )" + v + "}";
             },
             [](const std::string& texto) {
                 return std::to_string(vigilante::leer_excepciones(texto).size());
             }},
            {"techos",
             [](const std::string& v) { return R"({"techos": {"a": )" + v + R"(, "b": 2}})"; },
             [](const std::string& texto) {
                 std::string cuenta;
                 for (const auto& [app, techo] : vigilante::leer_techos(texto)) {
                     cuenta += app.toStdString() + "=" + std::to_string(techo) + ";";
                 }
                 return cuenta;
             }},
            {"sobre", [](const std::string& v) { return R"({"a": )" + v + "}"; },
             [](const std::string& texto) {
                 try {
                     return canonico_o_rechazo(sobre::leer_json(texto));
                 } catch (const sobre::NoEsJson&) {
                     return canonico_o_rechazo(std::nullopt);
                 }
             }},
            {"kit", [](const std::string& v) { return R"({"a": )" + v + "}"; },
             [](const std::string& texto) {
                 return canonico_o_rechazo(
                     vendrasil_comun::actualizacion::detalle::documento(texto));
             }},
            {"manifiesto",
             [](const std::string& v) {
                 return R"({"contenido": {"a": )" + v + R"(}, "firma": ""})";
             },
             [](const std::string& texto) -> std::string {
                 try {
                     (void)hub::nucleo::manifiesto::leer(texto);
                     return "aceptado";
                 } catch (const hub::nucleo::manifiesto::ManifiestoInvalido& error) {
                     return std::string_view(error.what()).starts_with("no es JSON") ? "no es JSON"
                                                                                     : "leído";
                 }
             }},
        };
    }
};

TEST_F(TextosHostiles, CadaLectorTerminaEnLoSuyo) {
    const std::string hondo = std::string(1'000'000, '[') + std::string(1'000'000, ']');
    const std::string cola_nula("\0{\"basura\": [", 13);
    const std::vector<Hostil> hostiles = {
        {"sano", R"("v")"},
        {"hondo", hondo},
        {"cola nula", R"("v")", "", cola_nula},
        {"1e400", "1e400"},
        {"-1e400", "-1e400"},
        {"sustituto suelto", R"("\ud800")"},
        {"BOM", R"("v")", "\xEF\xBB\xBF"},
        {"no UTF-8", "\"\xFF\""},
    };
    // One row per hostile text, one column per reader in the order of `lectores`.
    const std::vector<std::vector<std::string>> esperado = {
        {R"(["m","v"])", "1", "b=2;", R"({"a":"v"})", R"({"a":"v"})", "leído"},
        {R"(["",""])", "0", "", "rechazado", "rechazado", "no es JSON"},
        {R"(["",""])", "0", "", "rechazado", "rechazado", "no es JSON"},
        // Beyond the double range: the settings file could not hold the infinity back.
        {R"(["m",""])", "1", "b=2;", R"({"a":Infinity})", R"({"a":Infinity})", "leído"},
        {R"(["m",""])", "1", "b=2;", R"({"a":-Infinity})", R"({"a":-Infinity})", "leído"},
        {"[\"m\",\"\uFFFD\"]", "1", "b=2;", "sin forma canónica", "sin forma canónica", "leído"},
        // People edit the checker's files by hand; the others are written by programs.
        {R"(["",""])", "1", "b=2;", "rechazado", "rechazado", "no es JSON"},
        // The hub mends the manifest's bytes before it reads them.
        {R"(["",""])", "0", "", "rechazado", "rechazado", "leído"},
    };
    const auto lectores = this->lectores();
    for (std::size_t fila = 0; fila < hostiles.size(); ++fila) {
        const Hostil& hostil = hostiles[fila];
        for (std::size_t columna = 0; columna < lectores.size(); ++columna) {
            const Lector& lector = lectores[columna];
            const std::string texto =
                hostil.antes + lector.documento(hostil.valor) + hostil.despues;
            EXPECT_EQ(lector.resultado(texto), esperado[fila][columna])
                << lector.nombre << " con " << hostil.nombre;
        }
    }
}

}  // namespace
