/*
 * Pins which fonts vendrasil_marca::manual picks and what CSS it writes from them. The first tests
 * give the choosers explicit sets of installed families; the next lets them ask for the families
 * themselves in a process without a GUI application, where they fall back to the head of each
 * chain. The web tests follow the same chains into font stacks and then into the block of custom
 * properties, where colours and fonts share one column width. The installed query, the remembered
 * families and the counter below are process-wide state, so the test that needs them sets all
 * three before it asks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "pruebas/vendrasil_marca/impresion.h"
#include "vendrasil_marca/manual.h"

namespace {

namespace manual = vendrasil_marca::manual;
using manual::Familias;

// Lives at namespace scope because the function that raises it captures nothing and has no other
// way to report its calls to a test.
std::atomic<int> preguntas_al_doble{0};

// Calibri heads no chain, so an answer taken from here would also show in the fonts chosen: title
// and text would turn to Calibri, and the monospaced one, whose chain lacks it, to Courier New.
QStringList familias_del_doble() {
    ++preguntas_al_doble;
    return {QStringLiteral("Calibri")};
}

// Both ends of a chain matter: the head is used when nothing is known about the system, the tail
// when families are known but none of them matches. Reordering a chain therefore changes the
// fallbacks too.
TEST(Tipografia, LasCadenasVanDeLaPreferidaALaMasUniversal) {
    EXPECT_EQ(manual::cadena_titulo(), (QStringList{"Bahnschrift", "Bahnschrift SemiBold",
                                                    "Segoe UI Semibold", "Segoe UI", "Calibri"}));
    EXPECT_EQ(manual::cadena_texto(),
              (QStringList{"Segoe UI", "Segoe UI Variable Text", "Calibri", "Tahoma"}));
    EXPECT_EQ(manual::cadena_mono(), (QStringList{"Consolas", "Cascadia Mono", "Courier New"}));
    EXPECT_EQ(manual::PESO_TITULO, "bold");
}

// An empty set and a set without a match are different cases. For the monospaced chain, an empty
// set gives Consolas, the head, while a set holding just Segoe UI gives Courier New, the tail.
TEST(Tipografia, EligeLaPrimeraInstaladaEnElOrdenDeLaCadena) {
    enum class Cadena { titulo, texto, mono };
    struct Caso {
        Cadena cadena;
        Familias instaladas;
        QString elegida;
    };
    // Position in the chain decides, not position in the set: Tahoma is written before Calibri in
    // one row, yet Calibri wins. Names must match exactly, so "consolas" in lower case and
    // "Consolas " with a blank at the end both miss Consolas and fall through to Courier New.
    const std::vector<Caso> casos = {
        {Cadena::texto, {}, "Segoe UI"},
        {Cadena::titulo, {}, "Bahnschrift"},
        {Cadena::mono, {}, "Consolas"},
        {Cadena::texto, {"Tahoma", "Calibri"}, "Calibri"},
        {Cadena::titulo, {"Segoe UI", "Bahnschrift SemiBold"}, "Bahnschrift SemiBold"},
        {Cadena::titulo, {"Bahnschrift", "Calibri"}, "Bahnschrift"},
        {Cadena::mono, {"Segoe UI"}, "Courier New"},
        {Cadena::mono, {"consolas"}, "Courier New"},
        {Cadena::mono, {"Consolas "}, "Courier New"},
        {Cadena::texto, {"DejaVu Sans", "Liberation Sans"}, "Tahoma"},
    };
    for (const auto& caso : casos) {
        // Called on the spot to bring the choosers to one type: the title chooser returns a family
        // with its weight, the other two just a family.
        const auto elegida = [&]() -> QString {
            switch (caso.cadena) {
                case Cadena::titulo: {
                    const auto titulo = manual::fuente_titulo(caso.instaladas);
                    // The weight stays bold whichever family wins, even in the row where that
                    // family is Bahnschrift SemiBold.
                    EXPECT_EQ(titulo.peso, QStringLiteral("bold"));
                    return titulo.familia;
                }
                case Cadena::texto:
                    return manual::fuente_texto(caso.instaladas);
                case Cadena::mono:
                    return manual::fuente_mono(caso.instaladas);
            }
            // The cases above return for the three enumerators, so this line just gives the lambda
            // a value on the path after the switch.
            return {};
        }();
        EXPECT_EQ(elegida, caso.elegida) << caso.instaladas.values().join(", ").toStdString();
    }
    // nullopt says outright that the families are unknown and leads to the head of the chain, the
    // same answer an empty set gives above.
    EXPECT_EQ(manual::detalle::elegir(manual::cadena_texto(), std::nullopt), "Segoe UI");
}

// Without a GUI application the query answers nothing, caches nothing, creates nothing and never
// calls the installed query.
TEST(Tipografia, SinAplicacionGraficaNoSabeNadaYNoCreaNinguna) {
    // Stops the test if the process already holds an application object, since the checks below
    // would then no longer describe the situation they are about.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    // Installing the double, forgetting the remembered families and zeroing the counter all come
    // before the first question. An answer kept from earlier could otherwise hide a call, and an
    // earlier call could be counted as one of this test's.
    manual::instalar_consulta_de_familias("Qt6Gui", familias_del_doble);
    manual::detalle::olvidar_familias();
    preguntas_al_doble = 0;

    // Called without a set, the choosers have to find the families themselves. They learn of none
    // and return the heads of the three chains.
    EXPECT_EQ(manual::fuente_titulo(), (manual::FamiliaYPeso{"Bahnschrift", "bold"}));
    EXPECT_EQ(manual::fuente_texto(), "Segoe UI");
    EXPECT_EQ(manual::fuente_mono(), "Consolas");
    EXPECT_TRUE(manual::detalle::familias_instaladas().isEmpty());
    EXPECT_EQ(QCoreApplication::instance(), nullptr);

    {
        // QCoreApplication refers to argc and argv for as long as it lives, so they and the string
        // behind argv[0] are declared before it and destroyed after it. The array ends in a null
        // pointer, as it does in main.
        int argc = 1;
        std::string nombre = "pruebas";
        char* argv[] = {nombre.data(), nullptr};
        // An application object now exists, but not a graphical one. Qt's font database needs
        // QGuiApplication, so the answer has to stay empty here as well.
        const QCoreApplication solo_nucleo(argc, argv);
        EXPECT_TRUE(manual::detalle::familias_instaladas().isEmpty());
        EXPECT_EQ(manual::fuente_texto(), "Segoe UI");
    }
    EXPECT_EQ(preguntas_al_doble, 0);
    // The core application ended with its block, and no call made meanwhile has put another in its
    // place.
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    // A library name that cannot be found gives an empty result instead of an error.
    EXPECT_TRUE(manual::detalle::preguntar_a_qt("QtQueNoExiste").isEmpty());
    EXPECT_TRUE(manual::detalle::familias_del_otro_sistema().isEmpty());
}

// A family is quoted when its name contains white space, at the start too: " Tahoma" keeps its
// blank inside the quotes. The generic family is written as given, because in CSS a quoted
// "sans-serif" would name a font and lose its generic meaning.
TEST(EstiloWeb, LasPilasCitanLosNombresConBlancos) {
    struct Caso {
        QString principal;
        QStringList respaldos;
        QString generica;
        QString pila;
    };
    const std::vector<Caso> casos = {
        {"Consolas", {}, "monospace", "Consolas, monospace"},
        {"Segoe UI", {"Calibri"}, "sans-serif", R"("Segoe UI", Calibri, sans-serif)"},
        {"Calibri",
         {" Tahoma"},
         "generica con blanco",
         R"(Calibri, " Tahoma", generica con blanco)"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(manual::detalle::pila(caso.principal, caso.respaldos, caso.generica), caso.pila);
    }
    // Each stack carries its whole chain in order, since the browser does its own search for an
    // installed font. cuerpo and util both come from the text chain.
    EXPECT_EQ(
        manual::TIPOGRAFIAS_CSS(),
        (manual::MapaDeTextos{
            {"display",
             R"(Bahnschrift, "Bahnschrift SemiBold", "Segoe UI Semibold", "Segoe UI", Calibri, sans-serif)"},
            {"cuerpo", R"("Segoe UI", "Segoe UI Variable Text", Calibri, Tahoma, sans-serif)"},
            {"util", R"("Segoe UI", "Segoe UI Variable Text", Calibri, Tahoma, sans-serif)"},
            {"mono", R"(Consolas, "Cascadia Mono", "Courier New", monospace)"},
        }));
}

// Values start two blanks after the longest name. --petroleo-alto: takes 16 characters, so values
// begin after 18; --ok: takes 5 and is padded with 13 blanks.
TEST(EstiloWeb, ElBloquePorOmisionAlineaLosValores) {
    // split keeps empty pieces, so the blank line between colours and fonts appears as an entry of
    // its own, and comparing lists also fixes the order of the variables.
    const QStringList lineas = manual::bloque_css().split(u'\n');
    const QStringList esperadas = {
        "    --papel:          #FFFFFF;",
        "    --papel-hondo:    #F5F9F9;",
        "    --cajetin:        #FFFFFF;",
        "    --tinta:          #1A1A1A;",
        "    --tinta-suave:    #595959;",
        "    --tinta-tenue:    #707070;",
        "    --reticula:       #D9E8E8;",
        "    --filo:           #B2D1D1;",
        "    --petroleo:       #006666;",
        "    --petroleo-alto:  #004C4C;",
        "    --petroleo-lav:   #E6F0F0;",
        "    --ok:             #167248;",
        "    --ok-lav:         #E8F1ED;",
        "    --aviso:          #90620B;",
        "    --aviso-lav:      #F4EFE7;",
        "    --critico:        #912A24;",
        "    --critico-lav:    #F4EAE9;",
        "",
        R"(    --display:        Bahnschrift, "Bahnschrift SemiBold", "Segoe UI Semibold", "Segoe UI", Calibri, sans-serif;)",
        R"(    --cuerpo:         "Segoe UI", "Segoe UI Variable Text", Calibri, Tahoma, sans-serif;)",
        R"(    --util:           "Segoe UI", "Segoe UI Variable Text", Calibri, Tahoma, sans-serif;)",
        R"(    --mono:           Consolas, "Cascadia Mono", "Courier New", monospace;)",
    };
    EXPECT_EQ(lineas, esperadas);
}

// One width serves both maps, so replacing one of them can move the values of the other.
TEST(EstiloWeb, ElAnchoSaleDeLosNombresDeAmbosMapas) {
    // An empty map asks for no variables of that group, while nullopt asks for the brand's own.
    const manual::MapaDeTextos vacio;
    // The expected blocks keep the long name ahead of b, so the map has to preserve the order of
    // writing; a sorted one would put b first.
    const manual::MapaDeTextos largo = {{"nombre-muy-largo-x", "1"}, {"b", "2"}};
    const manual::MapaDeTextos acentuado = {{"línea", "#000000"}};
    struct Caso {
        QString sangria;
        std::optional<manual::MapaDeTextos> variables;
        std::optional<manual::MapaDeTextos> tipografias;
        QString bloque;
    };
    // --nombre-muy-largo-x: takes 21 characters, so --b:, which takes 4, gets 19 blanks. An empty
    // font map adds no separator after the colours, an empty colour map still leaves the blank
    // line before the fonts, and two empty maps give an empty text.
    const std::vector<Caso> casos = {
        {"", vacio, vacio, ""},
        {"\t", largo, vacio, "\t--nombre-muy-largo-x:  1;\n\t--b:                   2;"},
        // Width in characters (code points), not in bytes or UTF-16 units.
        {"", acentuado, vacio, "--línea:  #000000;"},
        {"", manual::MapaDeTextos{{"a\U0001D465", "v"}}, vacio, "--a\U0001D465:  v;"},
        // The brand's font stacks set the width for the caller's colours too.
        {"", acentuado, std::nullopt, "--línea:    #000000;\n" + manual::bloque_css("", vacio)},
        {"", vacio, manual::MapaDeTextos{{"mono", "Consolas, monospace"}},
         "\n--mono:  Consolas, monospace;"},
        {"  ", acentuado, largo,
         "  --línea:               #000000;\n\n  --nombre-muy-largo-x:  1;\n  --b:                 "
         "  2;"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(manual::bloque_css(caso.sangria, caso.variables, caso.tipografias), caso.bloque);
    }

    // The brand's colours alone: 17 lines, still 16 wide, no empty line at the end.
    const QStringList solo_colores = manual::bloque_css("", std::nullopt, vacio).split(u'\n');
    EXPECT_EQ(solo_colores.size(), 17);
    EXPECT_EQ(solo_colores.first(), "--papel:          #FFFFFF;");
    EXPECT_EQ(solo_colores.last(), "--critico-lav:    #F4EAE9;");

    // The brand's fonts alone: the empty line first, 10 wide from "display".
    const QStringList solo_fuentes = manual::bloque_css("    ", vacio).split(u'\n');
    // Stops here on another size because index 4 is read below. The five lines are the separator
    // and the four fonts.
    ASSERT_EQ(solo_fuentes.size(), 5);
    EXPECT_EQ(solo_fuentes.first(), "");
    // --display: takes 10 characters and --mono: takes 7, hence five blanks before its value.
    EXPECT_TRUE(solo_fuentes[4].startsWith("    --mono:     Consolas,"));

    // Without indentation every line but the empty one starts with the two hyphens.
    for (const auto& linea : manual::bloque_css("").split(u'\n')) {
        EXPECT_TRUE(linea.isEmpty() || linea.startsWith("--")) << linea.toStdString();
    }
}

}  // namespace
