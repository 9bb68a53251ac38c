// Declared exceptions, ceilings, which files are looked at, and the report's own texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "pruebas/apoyo/apoyo.h"
#include "pruebas/vendrasil_marca/impresion.h"
#include "vendrasil_marca/vigilante.h"

namespace {

namespace fs = std::filesystem;
namespace vigilante = vendrasil_marca::vigilante;
using vigilante::Falta;
using vigilante::Informe;

struct Pregunta {
    QString app;
    QString archivo;
    QString hallazgo;
    bool perdonada;
};

// Reads the declaration once and puts each question to it. The declaration is part of the message
// because many tests pass several in a row.
void comprobar(const std::string& declaracion, const std::vector<Pregunta>& preguntas) {
    const auto excepciones = vigilante::leer_excepciones(declaracion);
    for (const auto& pregunta : preguntas) {
        EXPECT_EQ(
            vigilante::exceptuado(pregunta.app, pregunta.archivo, pregunta.hallazgo, excepciones),
            pregunta.perdonada)
            << declaracion << " / " << pregunta.archivo.toStdString() << " / "
            << pregunta.hallazgo.toStdString();
    }
}

// A rule forgives a finding when all the conditions it states hold, and a condition left out does
// not restrict it. valores is the exception: it has to be present, and an empty list there covers
// any finding.
TEST(VigilanteExcepciones, QueReglaPerdonaQue) {
    // archivo is searched for anywhere in the path, ignoring case and reading backslashes in the
    // path as slashes. Its closing slash is what keeps vendors.js out.
    comprobar(R"({"aceptadas": [{"archivo": "Vendor/", "valores": []}]})",
              {{"a", "/c/App/VENDOR/x.js", "#123456", true},
               {"b", R"(C:\c\app\vendor\x.js)", "x", true},
               {"a", "/c/app/vendors.js", "#123456", false}});
    // Without valores, or with null in its place, the rule forgives nothing; covering any finding
    // has to be asked for with an empty list.
    comprobar(R"({"aceptadas": [{"app": "a", "archivo": "x.js"}]})", {{"a", "/x.js", "#1", false}});
    comprobar(R"({"aceptadas": [{"app": "a", "valores": null}]})", {{"a", "/x.js", "#1", false}});
    // Values are compared without regard to case, application names with it, so A is not a.
    comprobar(R"({"aceptadas": [{"app": "a", "valores": ["#abcdef"]}]})",
              {{"a", "/x.js", "#ABCDEF", true},
               {"A", "/x.js", "#ABCDEF", false},
               {"a", "/x.js", "#ABCDEE", false}});
    // Inside a longer text the asterisk is an ordinary character. Alone, as in the Arial rule
    // further down, it stands for any file.
    comprobar(R"({"aceptadas": [{"archivo": "a*b", "valores": []}]})",
              {{"a", "/a*b/x", "#1", true}, {"a", "/axb/x", "#1", false}});
    // Backslashes are turned into slashes in the path but not in the rule, so this rule does not
    // match even a path spelled the same way.
    comprobar(R"({"aceptadas": [{"archivo": "app\\x.js", "valores": []}]})",
              {{"a", R"(app\x.js)", "#1", false}});
    // Rules are tried independently and one match is enough. The second names neither application
    // nor file, so it forgives #1 anywhere.
    comprobar(R"({"aceptadas": [{"archivo": "*", "valores": ["Arial"]}, {"valores": ["#1"]}]})",
              {{"a", "/x", "ARIAL", true}, {"b", "/y", "#1", true}, {"b", "/y", "#2", false}});
    // The three bytes in front are the UTF-8 byte order mark, which must not stop the text from
    // being read.
    comprobar(
        "\xEF\xBB\xBF"
        R"({"aceptadas": [{"valores": []}]})",
        {{"a", "/x", "#1", true}});
}

// A rule written wrong never forgives more than the same rule written right.
TEST(VigilanteExcepciones, UnaDeclaracionMalEscritaNoPerdonaDeMas) {
    // Dropping just the wrong part would widen a rule: without its bad app or archivo it would
    // apply everywhere, and [1, null] reduced to an empty list would cover any finding. Such rules
    // therefore forgive nothing, and neither does a text that is broken JSON, has the wrong shape
    // or contains the invalid UTF-8 byte FF.
    for (const std::string declaracion : {
             R"({"aceptadas": [{"valores": ""}]})",
             R"({"aceptadas": [{"valores": {}}]})",
             R"({"aceptadas": [{"valores": [1, null]}]})",
             R"({"aceptadas": [{"archivo": 5, "valores": []}]})",
             R"({"aceptadas": [{"app": 5, "valores": []}]})",
             R"({"aceptadas": [["valores", []]]})",
             R"({"aceptadas": {"valores": []}})",
             R"({"aceptadas": []})",
             R"([{"aceptadas": [{"valores": []}]}])",
             R"({})",
             R"({"aceptadas": [{"valores": []}])",
             "{\"aceptadas\": [{\"valores\": [], \"app\": \"\xFF\"}]}",
         }) {
        comprobar(declaracion, {{"a", "/x.js", "#123456", false}});
    }
    // A wrong value beside a good one is skipped and the good one still counts.
    comprobar(R"({"aceptadas": [{"valores": [1, "#123456"]}]})",
              {{"a", "/x.js", "#123456", true}, {"a", "/x.js", "#654321", false}});
}

TEST(VigilanteExcepciones, LaDeLaRaizTapaLaDeLaCasa) {
    const pruebas::CarpetaTemporal carpeta;
    const vigilante::Casa casa{carpeta / "casa"};
    fs::create_directories(carpeta / "casa");
    fs::create_directories(carpeta / "raiz");
    pruebas::escribir_archivo(carpeta / "casa" / "excepciones.json",
                              R"({"aceptadas": [{"valores": ["#111111"]}]})");
    // The root folder exists but has no file yet, so the one in the house is read.
    const auto de_la_casa = vigilante::cargar_excepciones(carpeta / "raiz", casa);
    EXPECT_TRUE(vigilante::exceptuado("a", "/x", "#111111", de_la_casa));
    pruebas::escribir_archivo(carpeta / "raiz" / "excepciones.json",
                              R"({"aceptadas": [{"valores": ["#222222"]}]})");
    const auto de_la_raiz = vigilante::cargar_excepciones(carpeta / "raiz", casa);
    // The root's file replaces the other and is not merged with it: #111111, forgiven a moment
    // ago, no longer is.
    EXPECT_FALSE(vigilante::exceptuado("a", "/x", "#111111", de_la_raiz));
    EXPECT_TRUE(vigilante::exceptuado("a", "/x", "#222222", de_la_raiz));
}

TEST(VigilanteTechos, LeeCadaTechoComoEntero) {
    // Fractions are cut towards zero, so 2.9 gives 2 and -1.5 gives -1, not -2. A number written
    // as text is accepted. true, null, other text and lists are left out instead of becoming 0,
    // which would be a real and strict ceiling.
    EXPECT_EQ(vigilante::leer_techos("\xEF\xBB\xBF"
                                     R"({"techos": {"b": 3, "a": "5", "c": 2.9,
              "d": -1.5, "e": true, "f": null, "g": "x", "h": [1], "i": 0}, "otro": 1})"),
              (vigilante::Techos{{"b", 3}, {"a", 5}, {"c", 2}, {"d", -1}, {"i", 0}}));
    // Text that cannot be read, or whose techos is missing or not an object, gives no ceilings at
    // all.
    for (const std::string roto : {"", "{", "[]", R"({"techos": [1]})", R"({"otro": {}})"}) {
        EXPECT_TRUE(vigilante::leer_techos(roto).empty()) << roto;
    }
}

// A ceiling beyond 64 bits is held at the bound on its own side: no count reaches one above, and
// every count passes one below.
TEST(VigilanteTechos, UnTechoMasAllaDe64BitsSeQuedaEnSuLado) {
    constexpr auto MAYOR = std::numeric_limits<long long>::max();
    constexpr auto MENOR = std::numeric_limits<long long>::min();
    // The largest value is about 9.22e18, so 9.3e18 is just beyond it. 18446744073709551615 is
    // 2^64 - 1 and would turn into -1 if its bits were taken as signed. Numbers in text may have
    // blanks around them, a sign and leading zeros, and they are held at the bounds in the same
    // way.
    EXPECT_EQ(vigilante::leer_techos(R"({"techos": {"a": 1e30, "b": -1e30, "c": 9.3e18,
              "d": 18446744073709551615, "e": "99999999999999999999", "f": " -0099999999999999999999 ",
              "g": "+7"}})"),
              (vigilante::Techos{{"a", MAYOR},
                                 {"b", MENOR},
                                 {"c", MAYOR},
                                 {"d", MAYOR},
                                 {"e", MAYOR},
                                 {"f", MENOR},
                                 {"g", 7}}));
}

TEST(VigilanteTechos, SobreElTecho) {
    Informe informe;
    // The first kind is added without a severity and blocks by default, the second is only for
    // review.
    const auto anadir = [&](const QString& app, int bloquean, int revisar) {
        for (int i = 0; i < bloquean; ++i) {
            informe.faltas.push_back({.app = app, .tipo = "color-fuera-de-paleta"});
        }
        for (int i = 0; i < revisar; ++i) {
            informe.faltas.push_back({.app = app, .tipo = "correo-ajeno", .gravedad = "revisar"});
        }
    };
    // Three blocking findings against a ceiling of 3 reach it without passing it, and the five for
    // review are not counted.
    anadir("justa", 3, 5);
    anadir("zz", 4, 0);
    anadir("Encima", 4, 0);
    // 99 findings and no ceiling: an application without one is not listed.
    anadir("sin-techo", 99, 0);
    // The last three have no findings. A count of 0 does not pass a ceiling of 0, but it does pass
    // -1.
    const vigilante::Techos techos = {{"zz", 3},    {"justa", 3},     {"Encima", 3},
                                      {"vacia", 0}, {"negativa", -1}, {"_x", -1}};
    // Sorted by character code: the capital E comes before the underscore, and the underscore
    // before the small letters.
    EXPECT_EQ(vigilante::sobre_el_techo(informe, techos),
              (QStringList{"Encima", "_x", "negativa", "zz"}));
}

TEST(VigilanteTechos, SeLeenDeLaCasa) {
    const pruebas::CarpetaTemporal carpeta;
    const vigilante::Casa casa{carpeta.ruta()};
    // A missing file and a missing entry both give nullopt, which must stay distinct from 0, a
    // ceiling that allows no blocking finding.
    EXPECT_EQ(vigilante::techo("a", casa), std::nullopt);
    pruebas::escribir_archivo(carpeta / "techo.json", R"({"techos": {"a": 0}})");
    EXPECT_EQ(vigilante::techo("a", casa), 0);
    EXPECT_EQ(vigilante::techo("b", casa), std::nullopt);
}

TEST(VigilanteSeleccion, QueArchivosSeMiran) {
    // The base itself lies inside a build folder and a hidden one. Only what hangs below it is
    // judged, or no row could be true.
    const fs::path app = "/cartera/build/.oculta/app";
    // The extension is taken from the last dot, ignoring case. A name such as .css is all stem and
    // has none, while ..css has one. Folder rules do not apply to the file's own name, so build.js
    // passes, and build must be the folder's whole name, so mi_build passes too. Among the backup
    // names, respaldos and viejo_respaldo are skipped and a plain respaldo is not.
    const std::vector<std::pair<std::string, bool>> casos = {
        {"src/vista.js", true},
        {"src/VISTA.JS", true},
        {"estilo.min.css", true},
        {"notas.txt", false},
        {"Makefile", false},
        {".css", false},
        {".eslintrc.js", true},
        {"build/x.js", false},
        {"Build/x.js", false},
        {"BUILD/sub/x.js", false},
        {"src/mi_build/x.js", true},
        {"build.js", true},
        {".github/flujo.js", false},
        {"respaldos/x.js", false},
        {"viejo_respaldo/x.js", false},
        {"Backup2024/x.js", false},
        {"vista.antes-de-cambio/x.js", false},
        {"respaldo/x.js", true},
        {"CMakeFiles/x.cpp", false},
        {"_deps/x.h", false},
        {"src/panel.hpp", true},
        {"src/panel.cpp", true},
        {"a.", false},
        {"..css", true},
    };
    for (const auto& [debajo, mirado] : casos) {
        EXPECT_EQ(vigilante::mirable(app / debajo, app), mirado) << debajo;
    }
    // A path that does not lie below the base is judged by all of its folders.
    EXPECT_FALSE(vigilante::mirable("/cartera/build/app/x.js", fs::path("/otra")));
    // With no base the whole path is judged as well, and its build folder rules it out.
    EXPECT_FALSE(vigilante::mirable("/cartera/build/app/x.js"));
    EXPECT_TRUE(vigilante::mirable("/cartera/app/x.js"));
    // Paths are compared part by part after normalising, so the dot in one and the closing slash
    // of the other make no difference.
    EXPECT_EQ(vigilante::colgando_de("/a/b/./c/d.js", fs::path("/a/b/")),
              (QStringList{"c", "d.js"}));
    // Without a base the parts of the whole path come back, the root included.
    EXPECT_EQ(vigilante::colgando_de("/a/b/c.js", std::nullopt),
              (QStringList{"/", "a", "b", "c.js"}));
}

TEST(VigilanteInforme, TextosYResumen) {
    Informe informe;
    EXPECT_TRUE(informe.limpio());
    EXPECT_TRUE(informe.por_app().empty());
    EXPECT_EQ(informe.resumen(), "Todas las aplicaciones cumplen el manual.");

    // Filled by position, so it depends on the order of the members in Falta. gravedad comes last,
    // which lets the other findings leave it out.
    const Falta copia{"b",
                      "r/b/logo-vendrasil.png",
                      0,
                      "activo-desactualizado",
                      "logo-vendrasil.png",
                      "no coincide",
                      "revisar"};
    informe.faltas.push_back(copia);
    // A finding for review does not make limpio false, but the summary stops saying that
    // everything complies.
    EXPECT_TRUE(informe.limpio());
    EXPECT_EQ(informe.resumen(), "0 falta(s) que bloquean · 1 para revisar");
    EXPECT_EQ(copia.texto(),
              " · [activo-desactualizado] r/b/logo-vendrasil.png:0\n"
              "     logo-vendrasil.png   …no coincide…");

    // A finding whose severity was not given blocks.
    const Falta color{.app = "a",
                      .archivo = "r/a/x.css",
                      .linea = 3,
                      .tipo = "color-fuera-de-paleta",
                      .hallazgo = "#123456",
                      .contexto = "⟦#123456⟧"};
    informe.faltas.push_back(color);
    informe.faltas.push_back({.app = "b", .tipo = "telefono-ajeno"});
    // The same type as the first finding but without a severity, so this one blocks: severity is
    // not deduced from the type.
    informe.faltas.push_back({.app = "a", .tipo = "activo-desactualizado"});
    EXPECT_FALSE(informe.limpio());
    EXPECT_EQ(informe.bloqueantes().size(), 3U);
    EXPECT_EQ(color.texto(), "!! [color-fuera-de-paleta] r/a/x.css:3\n     #123456   …⟦#123456⟧…");
    // Types are listed alphabetically, not in the order they were added, and the finding for
    // review is counted apart from them.
    EXPECT_EQ(informe.resumen(),
              "3 falta(s) que bloquean: 1 activo-desactualizado, 1 color-fuera-de-paleta, 1 "
              "telefono-ajeno · 1 para revisar");
    // Groups follow the first appearance of each application, so b comes before a. They hold
    // findings of both severities, which gives b its two.
    const auto grupos = informe.por_app();
    ASSERT_EQ(grupos.size(), 2U);
    EXPECT_EQ(grupos[0].first, "b");
    EXPECT_EQ(grupos[0].second.size(), 2U);
    EXPECT_EQ(grupos[1].first, "a");
    EXPECT_EQ(grupos[1].second.size(), 2U);
}

}  // namespace
