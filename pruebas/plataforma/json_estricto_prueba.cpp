/*
 * Feeds texts to plataforma::leer_json and compares either the parsed value or the exact refusal
 * message, which rechazo turns into a plain string. The tests begin with what the default reading
 * refuses, then go through the LecturaJson options that loosen a rule or keep detail that would
 * otherwise be lost. The last ones cover numbers too large for a double and surrogates without a
 * partner.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "plataforma/json_estricto.h"
#include "plataforma/utf8.h"

namespace {

using nlohmann::json;
using plataforma::LecturaJson;
using plataforma::NoEsJson;

// The reader's refusal, or "(aceptado)".
std::string rechazo(const std::string& texto, const LecturaJson& lectura = {}) {
    try {
        (void)plataforma::leer_json(texto, lectura);
        return "(aceptado)";
    } catch (const NoEsJson& error) {
        return error.what();
    }
}

TEST(LeerJsonEstricto, RechazaConMotivoClaroSinLeerMasAllaDelLimite) {
    struct Caso {
        std::string texto;
        std::string motivo;
    };
    // Columns count bytes from 1. The object before the null byte takes 17 bytes, so the null is
    // at column 18; the explicit length of 27 keeps it and the 9 bytes after it in the string.
    const std::vector<Caso> casos = {
        {std::string(1'000'000, '['), "anida más de 128 niveles de listas y objetos"},
        {"{\"a\":" + std::string(150'000, '[') + std::string(150'000, ']') + "}",
         "anida más de 128 niveles de listas y objetos"},
        // After the document only white space: a null byte is where the library would stop.
        {std::string("{\"aceptadas\": []}\0{\"basura\"", 27),
         "hay un carácter nulo en la línea 1, columna 18"},
        {"{}\n\t {}", "error de sintaxis en la línea 2, columna 3"},
        {"\xEF\xBB\xBF{}", "el texto empieza con una marca de orden de bytes (BOM)"},
        {"{\"a\":\n\"\xC3\x28\"}", "el texto no es UTF-8 válido en la línea 2, columna 2"},
        {"[\"\xED\xA0\x80\"]", "el texto no es UTF-8 válido en la línea 1, columna 3"},
        {"{\"a\": 1, \"a\": 2}", "el nombre \"a\" se repite en un objeto"},
        {"[NaN]", "error de sintaxis en la línea 1, columna 2"},
        {"", "error de sintaxis en la línea 1, columna 1"},
    };
    for (const auto& caso : casos) {
        const std::string motivo = rechazo(caso.texto);
        // The cut to 30 bytes keeps a failure on the million-byte case readable.
        EXPECT_EQ(motivo, caso.motivo) << caso.texto.substr(0, 30);
        EXPECT_TRUE(plataforma::utf8::es_valido(motivo));
    }
    // Exactly 128 levels are still accepted, so the limit is inclusive.
    const std::string justo = std::string(128, '[') + std::string(128, ']');
    EXPECT_EQ(rechazo(justo), "(aceptado)");
    EXPECT_EQ(rechazo("[[[1]]]", {.profundidad_maxima = 2}),
              "anida más de 2 niveles de listas y objetos");
}

TEST(LeerJsonEstricto, LoQueAdmiteCadaLecturaMasAllaDelJsonEstricto) {
    // With repeats admitted the last value wins, so a ends as 2.
    const LecturaJson a_mano{.admite_bom = true, .admite_repetidos = true};
    EXPECT_EQ(plataforma::leer_json("\xEF\xBB\xBF{\"a\": 1, \"a\": 2}", a_mano), json({{"a", 2}}));
    const LecturaJson no_finitos{.admite_no_finitos = true};
    const auto palabras = plataforma::leer_json("[NaN, Infinity, -Infinity]", no_finitos);
    EXPECT_TRUE(std::isnan(palabras[0].get<double>()));
    EXPECT_EQ(palabras[2].get<double>(), -HUGE_VAL);
    // The library reads the member names in order; the ordered reading keeps it.
    const auto ordenado = plataforma::leer_json_ordenado(R"({"z": 1, "a": 2})");
    // A plain json object sorts its names and would give a first.
    EXPECT_EQ(ordenado.begin().key(), "z");
}

TEST(LeerJsonEstricto, NumerosMasAllaDelDobleYEnterosExactos) {
    const std::string treinta = "123456789012345678901234567890";
    // Beyond the range of a double the value becomes an infinity of the same sign. The 30-digit
    // integer fits no 64-bit type, so it turns into a float and loses digits unless
    // enteros_exactos is set.
    const auto leido = plataforma::leer_json("[1e400, -1e400, " + treinta + "]");
    EXPECT_EQ(leido[0].get<double>(), HUGE_VAL);
    EXPECT_EQ(leido[1].get<double>(), -HUGE_VAL);
    EXPECT_TRUE(leido[2].is_number_float());
    const auto exacto = plataforma::leer_json("[" + treinta + "]", {.enteros_exactos = true});
    EXPECT_EQ(plataforma::digitos_de_entero_grande(exacto[0]), treinta);
}

TEST(LeerJsonEstricto, UnSustitutoSueltoEsElCaracterDeReemplazoSalvoQueSeConserve) {
    struct Caso {
        std::string texto;
        std::string reemplazado;
        std::string conservado;
    };
    // In the second case the low half comes before the high one, so they form no pair and give two
    // replacements. The third holds a proper pair, which joins into U+1D11E under both readings.
    const std::vector<Caso> casos = {
        {R"(["\ud800"])", "\uFFFD", "\xED\xA0\x80"},
        {R"(["a\udc00\ud800b"])",
         "a\uFFFD\uFFFD"
         "b",
         "a\xED\xB0\x80\xED\xA0\x80"
         "b"},
        {R"(["\ud834\udd1e\uffff"])", "\U0001D11E\uFFFF", "\U0001D11E\uFFFF"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(plataforma::leer_json(caso.texto)[0], caso.reemplazado) << caso.texto;
        EXPECT_EQ(plataforma::leer_json(caso.texto, {.conserva_sustitutos = true})[0],
                  caso.conservado)
            << caso.texto;
    }
    // Member names follow the same rule as values.
    EXPECT_EQ(plataforma::leer_json(R"({"\ud800": 1})"), json({{"\uFFFD", 1}}));
}

}  // namespace
