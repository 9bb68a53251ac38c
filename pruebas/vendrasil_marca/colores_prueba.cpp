/*
 * Checks the colour arithmetic of the manual, then the palette and the text pairs that depend on
 * it. The colour tests go from parsing text into components, through luminance and contrast, to
 * mixing and the state tones. The palette tests compare the finished constants with literal values
 * and measure each text pair with the same contrast function. Invalid colours are checked by
 * comparing whole messages, so the offending text has to be quoted unchanged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "vendrasil_marca/manual.h"

namespace {

namespace manual = vendrasil_marca::manual;
using manual::detalle::Componentes;

// The argument is repeated untrimmed, so " verde " has to appear in the message with its spaces.
std::string mensaje_para(const std::string& argumento) {
    return "«" + argumento + "» no es un color: se escribe #RGB o #RRGGBB";
}

// The message of the invalid-argument error the call throws, or "" when it throws none.
template <typename Llamada>
std::string error_de(Llamada llamada) {
    // An exception of another type is not caught here; it leaves the function and GoogleTest
    // reports the test as failed.
    try {
        llamada();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    // No text from mensaje_para is empty, so a call that fails to throw also fails the comparison.
    return "";
}

TEST(Colores, LeeLasFormasAceptadas) {
    struct Caso {
        std::string texto;
        Componentes esperado;
    };
    // The short form doubles each digit: "#a1F" reads as AA 11 FF, which is 170, 17, 255. Letter
    // case does not matter, and white space is accepted only at the ends.
    const std::vector<Caso> casos =
        {
            {" #abc ", {170, 187, 204}},     {"#ABC", {170, 187, 204}},
            {"#004c4C", {0, 76, 76}},        {"\t#FFFFFF\n", {255, 255, 255}},
            {"\u00A0#000\u3000", {0, 0, 0}},  // no-break and ideographic spaces are white space too
            {"#a1F", {170, 17, 255}},
        };
    for (const auto& caso : casos) {
        EXPECT_EQ(manual::detalle::componentes(caso.texto), caso.esperado) << caso.texto;
    }
}

TEST(Colores, RechazaLoQueNoEsUnColorCitandoloTalCual) {
    std::vector<std::string> invalidos = {
        "FFF",      "#FFFF",     "#12345", "#GGG", "rgb(0,0,0)", "",       "  ",         "# abc",
        "#0066661", "#ABCDEF00", "rojo",   "#",    "##abc",      "\u00A0", "#ab\u00A0c", "#ábc",
    };
    // A blank written in more bytes than it needs is not UTF-8, so it is no blank to trim.
    invalidos.insert(invalidos.end(), {"\xC0\xA0#abc", "#abc\xE0\x80\xA0", "\xF0\x80\x80\xA0#abc",
                                       "\xE0\x82\x85#abc"});
    for (const auto& texto : invalidos) {
        EXPECT_EQ(error_de([&] { (void)manual::detalle::componentes(texto); }), mensaje_para(texto))
            << texto;
        // The first colour is valid, so the message must come from the second one.
        EXPECT_EQ(error_de([&] { (void)manual::contraste("#FFFFFF", texto); }), mensaje_para(texto))
            << texto;
    }
    // An argument built from empty braces is reported like empty text, with nothing between the
    // quotes.
    EXPECT_EQ(error_de([] { (void)manual::detalle::componentes({}); }),
              "«» no es un color: se "
              "escribe #RGB o #RRGGBB");
}

TEST(Colores, LaMezclaNombraLaBaseCuandoLaBaseEsInvalida) {
    struct Caso {
        std::string base;
        std::string hacia;
        std::string nombrado;
    };
    // The rows have a bad base, two bad colours and a bad target. The second shows that the base
    // is reported first when both are wrong.
    const std::vector<Caso> casos = {
        {"#XYZ", "#000000", "#XYZ"},
        {"azul", " verde ", "azul"},
        {"#006666", " verde ", " verde "},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(error_de([&] { (void)manual::mezcla(caso.base, caso.hacia, 0.5); }),
                  mensaje_para(caso.nombrado));
        // Given the same text, senal must quote its own argument, not some intermediate colour of
        // its calculation.
        EXPECT_EQ(error_de([&] { (void)manual::detalle::senal(caso.nombrado); }),
                  mensaje_para(caso.nombrado));
    }
}

TEST(Colores, LuminanciaYContraste) {
    EXPECT_DOUBLE_EQ(manual::detalle::luminancia("#FFFFFF"), 1.0);
    EXPECT_DOUBLE_EQ(manual::detalle::luminancia("#000000"), 0.0);
    // Red adds nothing. Green and blue are 102/255 = 0.4, which linearises to about 0.13287; with
    // weights 0.7152 and 0.0722 the sum is about 0.10462.
    EXPECT_NEAR(manual::detalle::luminancia("#006666"), 0.10462, 5e-6);
    // 10 lies on the linear part of the curve, 11 on the power part.
    EXPECT_DOUBLE_EQ(manual::detalle::luminancia("#0A0A0A"), 10 / 255.0 / 12.92);
    // In a grey the three channel weights add up to 1, so the luminance equals one linearised
    // channel. 10/255 is about 0.0392 and 11/255 about 0.0431, one on each side of the change of
    // formula.
    EXPECT_DOUBLE_EQ(manual::detalle::luminancia("#0B0B0B"),
                     std::pow((11 / 255.0 + 0.055) / 1.055, 2.4));

    // The largest possible ratio is (1 + 0.05) / (0 + 0.05) = 21, and the order of the two colours
    // does not alter it.
    EXPECT_DOUBLE_EQ(manual::contraste("#000000", "#FFFFFF"), 21.0);
    EXPECT_DOUBLE_EQ(manual::contraste("#FFFFFF", "#000"), 21.0);
    for (const auto& color : manual::PALETA) {
        EXPECT_DOUBLE_EQ(manual::contraste(color.valor, color.valor), 1.0) << color.nombre;
        EXPECT_DOUBLE_EQ(manual::contraste(color.valor, manual::ACENTO_VIVO),
                         manual::contraste(manual::ACENTO_VIVO, color.valor));
    }
}

TEST(Colores, MezclaRedondeandoLaMitadAlPar) {
    struct Caso {
        std::string base;
        std::string hacia;
        double proporcion;
        std::string esperado;
    };
    // A NaN proportion has to give the target colour, just like positive infinity. Proportions
    // outside 0 to 1 are held at the nearer end, so 2.0 acts as 1 and -1.0 as 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Exact halves go to the even neighbour, in either direction: 3 mixed halfway to 0 is 1.5 and
    // gives 2, while 1 mixed halfway is 0.5 and gives 0. Rounding halves up would break the first,
    // second and seventh rows.
    const std::vector<Caso> casos = {
        {"#006666", "#000000", 0.25, "#004C4C"},  // 76.5 goes to 76
        {"#006666", "#FFFFFF", 0.7, "#B2D1D1"},   // 178.5 goes to 178
        {"#000000", "#FFFFFF", 0.1, "#1A1A1A"},   // 25.5 goes to 26
        {"#FFFFFF", "#000000", 0.1, "#E6E6E6"},   // 229.5 goes to 230
        {"#abc", "#000", 0.0, "#AABBCC"},
        {"#030303", "#000000", 0.5, "#020202"},
        {"#010101", "#000000", 0.5, "#000000"},
        {"#006666", "#000000", 2.0, "#000000"},
        {"#006666", "#FFFFFF", -1.0, "#006666"},
        {"#006666", "#ffffff", nan, "#FFFFFF"},
        {"#006666", "#fff", std::numeric_limits<double>::infinity(), "#FFFFFF"},
        {" #006666 ", "#000", -std::numeric_limits<double>::infinity(), "#006666"},
        {"#1B7F4B", "#006666", 0.12, "#187C4E"},
        {"#187C4E", "#000000", 0.08, "#167248"},
    };
    for (const auto& caso : casos) {
        // The proportion is read at run time, so this is the compiled arithmetic, not the
        // compiler's.
        volatile double proporcion = caso.proporcion;
        EXPECT_EQ(manual::mezcla(caso.base, caso.hacia, proporcion).texto(), caso.esperado)
            << caso.base << " hacia " << caso.hacia << " " << caso.proporcion;
    }
}

TEST(Colores, LaSenalTineYOscureceLosTonosDeEstado) {
    // The results match a mix of 12% towards #006666 followed by 8% towards black, rounded after
    // each step: #1B7F4B becomes #187C4E and then #167248. The middle rounding matters: the green
    // of #B26A00 goes from 106 to 105.52, rounded to 106, then to 97.52, rounded to 98; without it
    // the result would be 97.
    EXPECT_EQ(manual::detalle::senal("#1B7F4B"), manual::OK);
    EXPECT_EQ(manual::detalle::senal("#B26A00").texto(), "#90620B");
    EXPECT_EQ(manual::detalle::senal("#B3261E").texto(), "#912A24");
}

TEST(Paleta, TieneLosVeintiseisColoresEnSuOrden) {
    // Order, names and values are all compared, so adding, moving or retouching a colour means
    // changing this list too. Two values also appear in the mixing test: #004C4C is the accent 25%
    // towards black and #B2D1D1 is the accent 70% towards white.
    const std::vector<std::pair<std::string, std::string>> esperada = {
        {"COLOR_FONDO", "#FFFFFF"},
        {"COLOR_ACENTO", "#006666"},
        {"ACENTO_VIVO", "#2E8282"},
        {"ACENTO_OSCURO", "#004C4C"},
        {"ACENTO_PROFUNDO", "#003333"},
        {"ACENTO_BORDE", "#B2D1D1"},
        {"ACENTO_CLARO", "#E6F0F0"},
        {"SUPERFICIE", "#F5F9F9"},
        {"BORDE", "#D9E8E8"},
        {"TEXTO", "#1A1A1A"},
        {"TEXTO_SUAVE", "#595959"},
        {"TEXTO_TENUE", "#707070"},
        {"DESACTIVADO", "#BFBFBF"},
        {"OK", "#167248"},
        {"AVISO", "#90620B"},
        {"ERROR", "#912A24"},
        {"OK_FONDO", "#E8F1ED"},
        {"AVISO_FONDO", "#F4EFE7"},
        {"ERROR_FONDO", "#F4EAE9"},
        {"OK_PULSADO", "#13613D"},
        {"AVISO_PULSADO", "#7A5309"},
        {"ERROR_PULSADO", "#7B241F"},
        {"SOBRE_ACENTO_TENUE", "#CCE0E0"},
        {"MARCADOR_FONDO", "#F0D988"},
        {"MARCADOR_TEXTO", "#4D452C"},
        {"NEGRO", "#000000"},
    };
    std::vector<std::pair<std::string, std::string>> paleta;
    paleta.reserve(manual::PALETA.size());
    for (const auto& color : manual::PALETA) {
        paleta.emplace_back(color.nombre, color.valor.texto());
    }
    EXPECT_EQ(paleta, esperada);
}

TEST(Paleta, CadaColorDelManualEstaEnLaPaletaYLosTonosCrudosNo) {
    // The search is by value, not by name. That is how BLANCO and SOBRE_ACENTO can be found here
    // although the last loop requires that no entry bears those names.
    const auto en_paleta = [](std::string_view valor) {
        return std::any_of(manual::PALETA.begin(), manual::PALETA.end(),
                           [&](const auto& color) { return color.valor == valor; });
    };
    for (const auto& color : {manual::BLANCO, manual::SOBRE_ACENTO, manual::COLOR_FONDO}) {
        EXPECT_TRUE(en_paleta(color)) << color.texto();
    }
    // The first three are the inputs given to senal in the test of state tones; only their
    // darkened results belong in the palette.
    for (const auto* crudo : {"#1B7F4B", "#B26A00", "#B3261E", "#FFE08A"}) {
        EXPECT_FALSE(en_paleta(crudo)) << crudo;
    }
    for (const auto& color : manual::PALETA) {
        EXPECT_NE(color.nombre, "BLANCO");
        EXPECT_NE(color.nombre, "SOBRE_ACENTO");
    }
}

TEST(Paleta, LosParesDeTextoSeLeenConHolgura) {
    struct Fila {
        std::string etiqueta;
        double contraste;
    };
    // Ratios are written to two decimals and compared within 0.005, half a unit of the last digit.
    // A label without "sobre" is measured on COLOR_FONDO.
    const std::vector<Fila> esperadas = {
        {"TEXTO", 17.40},
        {"TEXTO_SUAVE", 7.00},
        {"TEXTO_TENUE", 4.95},
        {"COLOR_ACENTO", 6.79},
        {"ACENTO_OSCURO", 9.82},
        {"OK", 5.94},
        {"AVISO", 5.33},
        {"ERROR", 8.20},
        {"TEXTO sobre SUPERFICIE", 16.41},
        {"TEXTO_TENUE sobre SUPERFICIE", 4.67},
        {"OK sobre OK_FONDO", 5.16},
        {"AVISO sobre AVISO_FONDO", 4.66},
        {"ERROR sobre ERROR_FONDO", 6.95},
        {"ACENTO_OSCURO sobre ACENTO_CLARO", 8.46},
        {"COLOR_FONDO sobre COLOR_ACENTO", 6.79},
        {"SOBRE_ACENTO_TENUE sobre COLOR_ACENTO", 4.95},
        {"COLOR_FONDO sobre ACENTO_VIVO", 4.53},
        {"SOBRE_ACENTO_TENUE sobre ACENTO_OSCURO", 7.16},
        {"OK_PULSADO", 7.49},
        {"AVISO_PULSADO", 6.84},
        {"ERROR_PULSADO", 9.93},
        {"MARCADOR_TEXTO sobre MARCADOR_FONDO", 6.80},
        {"TEXTO sobre MARCADOR_FONDO", 12.42},
    };
    // This has to stop the test on a mismatch, because the loop indexes both lists with the same
    // counter and could run past the end of the shorter one.
    ASSERT_EQ(manual::PARES_DE_TEXTO.size(), esperadas.size());
    // Starting from the largest possible contrast lets any measured pair lower it.
    double menor = 21.0;
    for (std::size_t i = 0; i < esperadas.size(); ++i) {
        const auto& par = manual::PARES_DE_TEXTO[i];
        const double medido = manual::contraste(par.texto, par.fondo);
        EXPECT_EQ(par.etiqueta, esperadas[i].etiqueta);
        EXPECT_NEAR(medido, esperadas[i].contraste, 0.005) << par.etiqueta;
        // The minimum is compared with the measured ratio, not with the rounded figure in the
        // table.
        EXPECT_GE(medido, manual::CONTRASTE_MINIMO) << par.etiqueta;
        menor = std::min(menor, medido);
    }
    // The tightest pair is white on ACENTO_VIVO, listed above as 4.53. A new pair with less
    // contrast would fail here even if it met the minimum.
    EXPECT_NEAR(menor, 4.534, 5e-4);
    EXPECT_DOUBLE_EQ(menor, manual::contraste(manual::BLANCO, manual::ACENTO_VIVO));
}

TEST(Paleta, LasEtiquetasNombranLosColoresDelPar) {
    // An unknown name gives an empty string, so a misspelt label fails the comparison instead of
    // dereferencing the end of the palette. The pointer declaration compiles only while the
    // palette's iterators are plain pointers.
    const auto valor_de = [](std::string_view nombre) {
        const auto* color = std::find_if(manual::PALETA.begin(), manual::PALETA.end(),
                                         [&](const auto& c) { return c.nombre == nombre; });
        return color == manual::PALETA.end() ? std::string() : std::string(color->valor.texto());
    };
    for (const auto& par : manual::PARES_DE_TEXTO) {
        const std::string etiqueta(par.etiqueta);
        // In "OK sobre OK_FONDO" the separator is found at 2 and is 7 bytes long, so the
        // background starts at 9. When it is absent, find returns npos and substr(0, npos) takes
        // the whole label as the text colour.
        const auto sobre = etiqueta.find(" sobre ");
        const std::string texto = etiqueta.substr(0, sobre);
        const std::string fondo =
            sobre == std::string::npos ? "COLOR_FONDO" : etiqueta.substr(sobre + 7);
        EXPECT_EQ(par.texto.texto(), valor_de(texto)) << etiqueta;
        EXPECT_EQ(par.fondo.texto(), valor_de(fondo)) << etiqueta;
    }
}

}  // namespace
