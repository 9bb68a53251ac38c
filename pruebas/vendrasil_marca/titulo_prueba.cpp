/*
 * Pins how Spanish titles get their capitals: the first word is raised and later ones are lowered,
 * except acronyms, abbreviations and the proper names of a phrase table. Most tests are tables of
 * input and exact result sent through titulo_espanol by one helper, while another takes the pieces
 * of the rule one by one. Names are looked up as sequences of words, so an extra blank inside one
 * is enough to change the result. The phrase table is shared and built on first use, which is why
 * the last test has eight threads ask at once.
 */
#include <gtest/gtest.h>

#include <QString>
#include <latch>
#include <thread>
#include <vector>

#include "pruebas/vendrasil_marca/impresion.h"
#include "vendrasil_marca/manual.h"

namespace {

namespace manual = vendrasil_marca::manual;
namespace detalle = vendrasil_marca::manual::detalle;

struct Caso {
    QString texto;
    QString esperado;
};

// The expectation is not fatal, so one wrong row does not hide the rest, and the input is printed
// because nothing else would identify the row.
void comprobar(const std::vector<Caso>& casos) {
    for (const auto& caso : casos) {
        EXPECT_EQ(manual::titulo_espanol(caso.texto), caso.esperado) << caso.texto.toStdString();
    }
}

// A known name receives its capitals whatever the input had, as in "puerto plata", but Plata alone
// is an ordinary word and is lowered. Words after a name are ordinary again, so Este is lowered
// behind Santo Domingo de Guzmán. A colon does not begin a new sentence, and a title wholly in
// capitals is left as it is because its words read as acronyms.
TEST(Titulo, EjemplosDelManual) {
    comprobar({
        {"Análisis De Datos Topográficos", "Análisis de datos topográficos"},
        {"Historial Del Expediente", "Historial del expediente"},
        {"mensura en puerto plata", "Mensura en Puerto Plata"},
        {"Acabado en Plata", "Acabado en plata"},
        {"informe de la dirección nacional de mensuras catastrales",
         "Informe de la Dirección Nacional de Mensuras Catastrales"},
        {"deslinde en san juan de la maguana", "Deslinde en San Juan de la Maguana"},
        {"Registro de títulos de jamao al norte", "Registro de Títulos de Jamao al Norte"},
        {"concepción de la vega", "Concepción de la Vega"},
        {"Santo Domingo de Guzmán Este", "Santo Domingo de Guzmán este"},
        {"Entrega a CODIA y D.C.", "Entrega a CODIA y D.C."},
        {"Hallazgo E08", "Hallazgo E08"},
        {"hallazgo e08", "Hallazgo e08"},
        {"Plano Núm. 5 de la parcela", "Plano Núm. 5 de la parcela"},
        {"ANÁLISIS DE DATOS", "ANÁLISIS DE DATOS"},
        {"Informe: Datos Generales", "Informe: datos generales"},
        {"Nota «Plano General»", "Nota «Plano general»"},
    });
}

TEST(Titulo, BlancosYSeparadores) {
    comprobar({
        {"", ""},
        {QString(), ""},
        {"   ", ""},
        {"\t\u00A0\n", ""},
        {"  informe de campo  ", "Informe de campo"},
        {"Informe  de   campo", "Informe  de   campo"},
        {"Puerto  Plata", "Puerto  plata"},
        {"informe\tde campo", "Informe\tde campo"},
        {"mapa de\u00A0Azua Norte", "Mapa de\u00A0Azua norte"},
    });
}

// Quotes and brackets are ignored when a name is looked up but not when a letter is raised: in
// «puerto plata» the name is found, yet the first character of «puerto is the quote, so only Plata
// changes. Accents are ignored in the lookup too and are not restored: "san cristobal" gains
// capitals, not its accent. Longer names win over shorter ones, or "hato mayor del rey" would end
// in a lowered rey. Azua is lowered because the table holds no single words.
TEST(Titulo, FrasesProtegidas) {
    comprobar({
        {"mensura en «puerto plata»", "Mensura en «puerto Plata»"},
        {"(distrito nacional)", "(distrito Nacional)"},
        {"«informe» de campo", "«informe» de campo"},
        {"Límites De San Cristóbal", "Límites de San Cristóbal"},
        {"limites de san cristobal", "Limites de San Cristobal"},
        {"LÍMITES DE SAN CRISTÓBAL", "LÍMITES DE SAN CRISTÓBAL"},
        {"hato mayor del rey", "Hato Mayor del Rey"},
        {"hato mayor", "Hato Mayor"},
        {"colegio dominicano de ingenieros, arquitectos y agrimensores",
         "Colegio Dominicano de Ingenieros, Arquitectos y Agrimensores"},
        {"san juan de la maguana", "San Juan de la Maguana"},
        {"rio san juan", "Rio San Juan"},
        {"barrio san juan", "Barrio San Juan"},
        {"plano de san jose de los llanos", "Plano de San Jose de Los Llanos"},
        {"Licey Al Medio", "Licey al Medio"},
        {"el peñón", "El Peñón"},
        {"entrega a ejemplo & asociados", "Entrega a Ejemplo & Asociados"},
        {"santo domingo", "Santo Domingo"},
        {"Mapa de Azua", "Mapa de azua"},
        {"plata", "Plata"},
    });
}

// A capital after the first character protects a word, so Santo-Domingo stays, while
// villa-altagracia is one word and matches no two-word name. A lone capital is protected as well,
// which keeps the Y in "Ingeniería Y topografía". Neither a full stop nor a hyphen starts a new
// sentence.
TEST(Titulo, SiglasAbreviaturasYCifras) {
    comprobar({
        {"Mapa de Santo-Domingo", "Mapa de Santo-Domingo"},
        {"mapa de villa-altagracia", "Mapa de villa-altagracia"},
        {"Ingeniería Y Topografía", "Ingeniería Y topografía"},
        {"Lámina X De La Zona B", "Lámina X de la zona B"},
        {"Parcela No. 12", "Parcela No. 12"},
        {"plano art. 5", "Plano art. 5"},
        {"Plano Art 5", "Plano Art 5"},
        {"Versión 2.0 Del Plano", "Versión 2.0 del plano"},
        {"Informe. Datos", "Informe. datos"},
        {"Tramo SP-3 Norte", "Tramo SP-3 norte"},
        {"Informe - Campo", "Informe - campo"},
        {"über Ärger", "Über ärger"},
        {"\U0001D400bc Def", "\U0001D400bc def"},
    });
}

TEST(Titulo, PartesDeLaRegla) {
    // This form is what names are compared by. Besides case and accents it undoes compatibility
    // characters: the ligature in "ﬁnca" becomes two letters and the full-width Ａ a plain a.
    // Punctuation inside the word stays, as in d.c.
    const std::vector<std::pair<QString, QString>> sin_tildes = {
        {"Peñón", "penon"}, {"Higüey", "higuey"}, {"SAN", "san"},
        {"ﬁnca", "finca"},  {"Ａzua", "azua"},    {"D.C", "d.c"},
    };
    for (const auto& [palabra, forma] : sin_tildes) {
        EXPECT_EQ(manual::sin_tildes(palabra), forma);
    }
    // True means the word keeps its capitals. E08 has one and e08 has none, so they differ; No is
    // a known abbreviation and Nota is a common word. In «Plano the capital is not the first
    // character, which is why that word stays raised in the title with quotes above.
    const std::vector<std::pair<QString, bool>> siglas = {
        {"Núm.", true},          {"No", true},       {"Art.", true},      {"CODIA", true},
        {"D.C.", true},          {"E08", true},      {"SP-3", true},      {"X", true},
        {"Santo-Domingo", true}, {"Informe", false}, {"Análisis", false}, {"e08", false},
        {"2026", false},         {"", false},        {"-", false},        {"núm.", false},
        {"Nota", false},         {"«Plano", true},
    };
    for (const auto& [palabra, sigla] : siglas) {
        EXPECT_EQ(detalle::es_sigla(palabra), sigla) << palabra.toStdString();
    }
    EXPECT_EQ(detalle::mayuscula(""), "");
    // Only the first character is a candidate, and a quote or a digit has no case, so such words
    // come back unchanged. The rest is not touched either: ÁRBOL gives áRBOL.
    EXPECT_EQ(detalle::mayuscula("«informe»"), "«informe»");
    EXPECT_EQ(detalle::mayuscula("ñandú"), "Ñandú");
    EXPECT_EQ(detalle::minuscula("ÁRBOL"), "áRBOL");
    EXPECT_EQ(detalle::minuscula("2.0"), "2.0");
    // A first character outside the basic plane is one character, not two halves.
    EXPECT_EQ(detalle::mayuscula("\U00010428x"), "\U00010400x");
    // U+10400 and U+10428 are the two cases of one Deseret letter, so this reverses the line
    // above, and the X behind it stays a capital.
    EXPECT_EQ(detalle::minuscula("\U00010400X"), "\U00010428X");
}

TEST(Titulo, TituloDeVentana) {
    // The dash is written even when the title is empty, so that result ends in a blank. The v is
    // put before the version without looking at it, so callers pass 2.0.0 rather than v2.0.0.
    const QString raya = QStringLiteral(" \u2014 ");
    EXPECT_EQ(manual::titulo_ventana("análisis De Datos Topográficos", "2.0.0"),
              "Vendrasil v2.0.0" + raya + "Análisis de datos topográficos");
    EXPECT_EQ(manual::titulo_ventana("", "2.0.0"), "Vendrasil v2.0.0" + raya);
    EXPECT_EQ(manual::titulo_ventana("mensura", "v3"), "Vendrasil vv3" + raya + "Mensura");
}

// The phrase table is built by the first title that needs it; several threads may get there at
// once. Each test runs in a process of its own, so this is that first call.
TEST(Titulo, VariosHilosPidenElPrimerTituloALaVez) {
    constexpr int HILOS = 8;
    // Holds each thread until all eight have arrived. Without it the first could finish building
    // the table before the last was even started.
    std::latch salida(HILOS);
    // Sized before the threads start and not resized afterwards. Each thread writes an element of
    // its own, so no lock is needed.
    std::vector<QString> titulos(HILOS);
    std::vector<std::thread> hilos;
    hilos.reserve(HILOS);
    for (int i = 0; i < HILOS; ++i) {
        // i is copied because the loop changes it while the threads run. The latch and the results
        // are taken by reference and outlive the threads, which are joined below.
        hilos.emplace_back([&, i] {
            salida.arrive_and_wait();
            titulos[static_cast<std::size_t>(i)] =
                manual::titulo_espanol("deslinde en san juan de la maguana");
        });
    }
    for (auto& hilo : hilos) {
        // Joining makes each thread's write visible here, so the results may be read only after
        // this loop.
        hilo.join();
    }
    for (const auto& titulo : titulos) {
        EXPECT_EQ(titulo, "Deslinde en San Juan de la Maguana");
    }
    // A table left partly filled by the race would show a smaller count.
    EXPECT_EQ(detalle::nombres_propios().size(), 165);
}

}  // namespace
