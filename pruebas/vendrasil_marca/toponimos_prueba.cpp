/*
 * Checks the lists of place and institution names and the phrase table the title rule uses. Counts
 * by number of words reveal a name lost or added, and the order tests fix the sorting: more words
 * first, then code point order. The last test looks at the table itself, where a name becomes a
 * key of unaccented lower-case words and a pattern of flags telling which words take a capital.
 * Words are counted here with Qt alone, so a mistake in the module's own counting cannot confirm
 * itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <map>
#include <string>
#include <vector>

#include "pruebas/vendrasil_marca/impresion.h"
#include "vendrasil_marca/manual.h"
#include "vendrasil_marca/toponimos.h"

namespace {

namespace toponimos = vendrasil_marca::toponimos;
namespace detalle = vendrasil_marca::manual::detalle;

// The size is passed because a string_view need not end in a null character.
QString utf8(std::string_view texto) {
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

// Counted here without the module's own helper: words split at runs of white space.
qsizetype palabras(std::string_view nombre) {
    // Skipping empty parts keeps blanks at either end from adding words. A lone & is a word, so
    // "Ejemplo & Asociados" counts as three.
    return utf8(nombre)
        .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
        .size();
}

// A template because the lists differ in length and may therefore differ in type.
template <typename Lista>
std::map<qsizetype, int> por_largo(const Lista& nombres) {
    std::map<qsizetype, int> cuenta;
    for (const auto nombre : nombres) {
        ++cuenta[palabras(nombre)];
    }
    return cuenta;
}

// The figures depend on each other: 150 places and 17 institutions make 167 names, and each length
// adds up as well, for example 22 + 4 = 26 names of three words. A new name changes the counts of
// its own list and the joint ones.
TEST(Toponimos, LasListasTienenSusNombresPorNumeroDePalabras) {
    EXPECT_EQ(toponimos::TOPONIMOS.size(), 150U);
    EXPECT_EQ(por_largo(toponimos::TOPONIMOS),
              (std::map<qsizetype, int>{{2, 101}, {3, 22}, {4, 20}, {5, 7}}));
    EXPECT_EQ(toponimos::INSTITUCIONES.size(), 17U);
    EXPECT_EQ(por_largo(toponimos::INSTITUCIONES),
              (std::map<qsizetype, int>{{2, 6}, {3, 4}, {4, 3}, {5, 3}, {7, 1}}));
    EXPECT_EQ(toponimos::NOMBRES_PROPIOS.size(), 167U);
    EXPECT_EQ(por_largo(toponimos::NOMBRES_PROPIOS),
              (std::map<qsizetype, int>{{2, 107}, {3, 26}, {4, 23}, {5, 10}, {7, 1}}));
}

TEST(Toponimos, LaEmpresaEntraSinSuFormaJuridica) {
    EXPECT_EQ(toponimos::INSTITUCIONES.back(), "Ejemplo & Asociados");
    struct Caso {
        std::string_view empresa;
        std::string_view nombre;
    };
    // The cut falls at the last comma, so the one inside "Pérez, Gómez y Asociados" survives.
    // Blanks before that comma go too, and a name without a comma is returned whole.
    const std::vector<Caso> casos = {
        {"Ejemplo & Asociados, S.R.L.", "Ejemplo & Asociados"},
        {"Pérez, Gómez y Asociados, S.A.", "Pérez, Gómez y Asociados"},
        {"Agrimensura Ejemplo  ,SRL", "Agrimensura Ejemplo"},
        {"Sin Forma Escrita", "Sin Forma Escrita"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(toponimos::detalle::sin_forma_juridica(caso.empresa), caso.nombre);
    }
}

TEST(Toponimos, LosNombresVanDeMasPalabrasAMenosYEnOrdenDeCodigo) {
    const auto& nombres = toponimos::NOMBRES_PROPIOS;
    EXPECT_EQ(nombres.front(), "Colegio Dominicano de Ingenieros, Arquitectos y Agrimensores");
    EXPECT_EQ(nombres.back(), "Yerba Buena");
    // Index 0 is the single name of seven words, so the ten names of five words fill indexes 1 to
    // 10.
    const std::vector<std::string_view> de_cinco(nombres.begin() + 1, nombres.begin() + 11);
    EXPECT_THAT(
        de_cinco,
        testing::ElementsAre(
            "Deslinde y Determinación de Herederos", "Dirección Nacional de Mensuras Catastrales",
            "Dirección Regional de Mensuras Catastrales", "Las Matas de Santa Cruz",
            "San Felipe de Puerto Plata", "San Fernando de Monte Cristi", "San Jose de Los Llanos",
            "San Jose de las Matas", "San Juan de la Maguana", "Santa Cruz de el Seibo"));
    const auto posicion = [&](std::string_view nombre) {
        return std::find(nombres.begin(), nombres.end(), nombre) - nombres.begin();
    };
    // Code point order is not dictionary order. L comes before l, so Los Llanos precedes las
    // Matas, and accented letters come after the plain ones, so Santo Domingo precedes Sánchez
    // Ramírez.
    const std::vector<std::pair<std::string_view, std::string_view>> antes = {
        {"San Jose de Los Llanos", "San Jose de las Matas"},
        {"San Cristobal", "San Cristóbal"},
        {"Elupina Cordero", "Elías Piña"},
        {"Santo Domingo", "Sánchez Ramírez"},
    };
    for (const auto& [primero, segundo] : antes) {
        EXPECT_LT(posicion(primero), posicion(segundo)) << primero << " / " << segundo;
    }
    for (std::size_t i = 1; i < nombres.size(); ++i) {
        const auto clave = [](std::string_view nombre) {
            // The count is negated so that more words sort first. Converting to UCS-4 compares
            // whole code points instead of UTF-16 halves.
            return std::make_pair(-palabras(nombre), utf8(nombre).toUcs4());
        };
        // Strictly less, so a repeated name fails here as well.
        EXPECT_LT(clave(nombres[i - 1]), clave(nombres[i]))
            << nombres[i - 1] << " / " << nombres[i];
    }
}

TEST(Toponimos, NingunNombreEsUnaPalabraSueltaNiLlevaCifrasOParentesis) {
    const QRegularExpression prohibido(QStringLiteral("[0-9()]"));
    for (const auto nombre : toponimos::NOMBRES_PROPIOS) {
        // A single word would be raised wherever it appeared in a title; "Acabado en plata" relies
        // on Plata not being listed alone.
        EXPECT_GE(palabras(nombre), 2) << nombre;
        EXPECT_FALSE(utf8(nombre).contains(prohibido)) << nombre;
        // simplified trims the ends and reduces inner runs to one blank, so equality shows that
        // the name already has single blanks only.
        EXPECT_EQ(utf8(nombre).simplified(), utf8(nombre)) << nombre;
    }
}

TEST(Toponimos, LaTablaDeFrasesUneLasGrafiasConYSinTilde) {
    const auto& frases = detalle::nombres_propios();
    // Two fewer than the 167 names, because spellings that differ only in accents share a key: San
    // Cristobal and San Cristóbal both become {san, cristobal}.
    EXPECT_EQ(frases.size(), 165);
    // Equals the word count of the longest name, so a longer stretch of a title could not match
    // anything.
    EXPECT_EQ(detalle::ventana_mayor(), 7);
    struct Caso {
        QStringList clave;
        detalle::Patron patron;
    };
    // One flag per word, true where the written name has a capital: Los is true in San Jose de Los
    // Llanos, la is false in San Juan de la Maguana. The comma after Ingenieros is dropped from
    // the key, while & stays as a word and is false.
    const std::vector<Caso> casos = {
        {{"san", "juan", "de", "la", "maguana"}, {true, true, false, false, true}},
        {{"jamao", "al", "norte"}, {true, false, true}},
        {{"san", "jose", "de", "los", "llanos"}, {true, true, false, true, true}},
        {{"san", "cristobal"}, {true, true}},
        {{"san", "jose", "de", "ocoa"}, {true, true, false, true}},
        {{"santa", "cruz", "de", "el", "seibo"}, {true, true, false, false, true}},
        {{"colegio", "dominicano", "de", "ingenieros", "arquitectos", "y", "agrimensores"},
         {true, true, false, true, true, false, true}},
        {{"ejemplo", "&", "asociados"}, {true, false, true}},
        {{"el", "penon"}, {true, true}},
    };
    for (const auto& caso : casos) {
        // Checked first because value() returns a default pattern for an unknown key, which would
        // look like a wrong pattern instead of a missing name.
        ASSERT_TRUE(frases.contains(caso.clave)) << caso.clave.join(' ').toStdString();
        EXPECT_EQ(frases.value(caso.clave), caso.patron) << caso.clave.join(' ').toStdString();
    }
}

}  // namespace
