/*
 * Checks what the simulated installer takes in: a JSON script and its command line. The script is
 * parsed and validated into a structure, or refused with GuionInvalido; that structure and an
 * installation folder then give the values of the uninstall entry. Values are compared as lists of
 * pairs, so their order counts as well as their content.
 */
#include <gtest/gtest.h>

#include "herramientas/inno-simulado/guion.h"

namespace {

using inno_simulado::Dato;
using Valores = std::vector<std::pair<std::string, Dato>>;

TEST(GuionSimulado, LeeUnGuionCompleto) {
    const auto guion = inno_simulado::leer_guion(R"({
        "nombre": "Miravol", "entrada": "Miravol_is1",
        "valores": {"DisplayName": "Miravol", "DisplayVersion": "1.4.0", "EstimatedSize": 2048},
        "archivos": [{"nombre": "Miravol.exe", "programa": true},
                     {"nombre": "LEAME.txt", "texto": "hola"}],
        "codigo": 3, "demora": 0.25, "hijo": 30, "guardia": "Miravol", "mensaje": "falta espacio"})");
    EXPECT_EQ(guion.nombre, "Miravol");
    EXPECT_EQ(guion.entrada, "Miravol_is1");
    // JSON texts must arrive as strings and numbers as 32-bit unsigned integers.
    EXPECT_EQ(guion.valores, (Valores{{"DisplayName", std::string("Miravol")},
                                      {"DisplayVersion", std::string("1.4.0")},
                                      {"EstimatedSize", std::uint32_t{2048}}}));
    ASSERT_EQ(guion.archivos.size(), 2U);
    EXPECT_TRUE(guion.archivos[0].programa);
    // A file marked as a program and given no text receives the default program content.
    EXPECT_EQ(guion.archivos[0].texto, inno_simulado::PROGRAMA_POR_OMISION);
    EXPECT_EQ(guion.archivos[1].texto, "hola");
    EXPECT_EQ(guion.codigo, 3);
    EXPECT_DOUBLE_EQ(guion.demora, 0.25);
    EXPECT_DOUBLE_EQ(guion.hijo, 30);
    EXPECT_EQ(guion.guardia, "Miravol");
    EXPECT_EQ(guion.mensaje, "falta espacio");
}

TEST(GuionSimulado, SinEntradaNoRegistraNada) {
    const auto guion = inno_simulado::leer_guion(R"({"nombre": "X", "entrada": null})");
    // A null entry reads as no entry at all, and an exit code left out is 0.
    EXPECT_FALSE(guion.entrada);
    EXPECT_EQ(guion.codigo, 0);
}

TEST(GuionSimulado, RechazaLoQueNoVale) {
    // Each script is paired with a fragment its error must contain. Several sit just past a limit:
    // 4294967296 is one more than 32 bits hold, and 256 one more than the largest exit code. Names
    // with separators or dots are refused because they could lead outside the folder or key they
    // should name.
    const std::vector<std::pair<const char*, const char*>> casos{
        {"[1]", "no es un objeto JSON"},
        {"{", "no es un objeto JSON"},
        {R"({"nombre": 1})", "«nombre» debe ser un texto"},
        {R"({})", "«nombre» debe nombrar una carpeta"},
        {R"({"nombre": ".."})", "«nombre» debe nombrar una carpeta"},
        {R"({"nombre": "a/b"})", "«nombre» debe nombrar una carpeta"},
        {R"({"nombre": "X", "entrada": "a\\b"})", "«entrada» debe ser un nombre de clave"},
        {R"({"nombre": "X", "archivos": [{"nombre": "../fuera"}]})", "el archivo «../fuera»"},
        {R"({"nombre": "X", "archivos": {}})", "«archivos» debe ser una lista"},
        {R"({"nombre": "X", "archivos": [{"nombre": "p", "programa": 1}]})", "«programa»"},
        {R"({"nombre": "X", "valores": {"A": -1}})", "el valor «A»"},
        {R"({"nombre": "X", "valores": {"A": 4294967296}})", "el valor «A»"},
        {R"({"nombre": "X", "codigo": 256})", "«codigo» debe ser un entero de 0 a 255"},
        {R"({"nombre": "X", "codigo": 1.5})", "«codigo»"},
        {R"({"nombre": "X", "demora": -1})", "«demora» debe ser un número de segundos"},
        {R"({"nombre": "X", "hijo": "mucho"})", "«hijo»"},
        {R"({"nombre": "X", "guardia": "../g"})", "«guardia» debe ser un nombre"},
    };
    for (const auto& [json, mensaje] : casos) {
        try {
            (void)inno_simulado::leer_guion(json);
            // Reached only when the reader did not throw. It records the failure without ending
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "aceptó " << json;
        } catch (const inno_simulado::GuionInvalido& error) {
            const std::string texto = error.what();
            EXPECT_TRUE(texto.starts_with("El guion de la simulación no vale: ")) << texto;
            EXPECT_NE(texto.find(mensaje), std::string::npos) << json << " → " << texto;
        }
    }
}

TEST(GuionSimulado, LaEntradaCompletaLoQueElGuionCalla) {
    const auto guion = inno_simulado::leer_guion(R"({
        "nombre": "Brelo", "entrada": "Brelo_is1",
        "valores": {"DisplayName": "Brelo {app}", "VendrasilProducto": "brelo"},
        "archivos": [{"nombre": "LEAME.txt"}, {"nombre": "Brelo.exe", "programa": true}]})");
    // The script's own values come first, with {app} replaced by the folder, and the three it
    // leaves out are appended. The icon is Brelo.exe, the file marked as a program, although
    // LEAME.txt is listed before it.
    EXPECT_EQ(
        inno_simulado::valores_de_la_entrada(guion, "/datos/Programs/Brelo"),
        (Valores{{"DisplayName", std::string("Brelo /datos/Programs/Brelo")},
                 {"VendrasilProducto", std::string("brelo")},
                 {"InstallLocation", std::string("/datos/Programs/Brelo")},
                 {"DisplayIcon", std::string("/datos/Programs/Brelo/Brelo.exe")},
                 {"UninstallString", std::string("\"/datos/Programs/Brelo/unins000.exe\"")}}));
}

TEST(GuionSimulado, LosValoresDelGuionMandanSobreLosPorOmision) {
    const auto guion = inno_simulado::leer_guion(R"({
        "nombre": "Brelo",
        "valores": {"installlocation": "", "DisplayIcon": "{app}/{app}.ico",
                    "UninstallString": "nada"}})");
    // Value names match without regard to case, so the lower-case installlocation suppresses the
    // default even though its text is empty. Each {app} is replaced: with folder /a,
    // {app}/{app}.ico becomes /a//a.ico. The script's values come out sorted by name, capitals
    // before small letters, not in the order written.
    EXPECT_EQ(inno_simulado::valores_de_la_entrada(guion, "/a"),
              (Valores{{"DisplayIcon", std::string("/a//a.ico")},
                       {"UninstallString", std::string("nada")},
                       {"installlocation", std::string()}}));
}

TEST(GuionSimulado, LasOrdenesNoDistinguenMayusculas) {
    // The unknown /otra is passed over without an error, and the very silent switch does not also
    // set the silent flag.
    const auto ordenes = inno_simulado::leer_ordenes(
        {"/verysilent", "/SuppressMsgBoxes", "/NORESTART", "/otra", "/RestartApplications"});
    EXPECT_TRUE(ordenes.muy_silencioso);
    EXPECT_FALSE(ordenes.silencioso);
    EXPECT_TRUE(ordenes.sin_mensajes);
    EXPECT_TRUE(ordenes.sin_reinicio);
    EXPECT_TRUE(ordenes.reabrir);
    const auto ninguna = inno_simulado::leer_ordenes({"/SILENT"});
    EXPECT_TRUE(ninguna.silencioso);
    EXPECT_FALSE(ninguna.muy_silencioso || ninguna.sin_mensajes || ninguna.sin_reinicio ||
                 ninguna.reabrir);
}

}  // namespace
