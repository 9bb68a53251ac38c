/*
 * Runs the version resource command in process and checks the two forms it writes, the text one by
 * default and the resource script with `--rc`, along with the values and argument lists it
 * refuses. Calls go through one helper that returns the exit code, hands back the error text and
 * requires standard output to stay empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "herramientas/vendrasil-version-info/orden.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/herramientas/orden_de_prueba.h"

namespace {

namespace orden = herramientas::vendrasil_version_info;

// `error` is overwritten on each call, so a test must look at it before the next one.
int correr(const std::vector<std::string>& argumentos, std::string& error) {
    const auto resultado = pruebas::correr(orden::ejecutar, argumentos);
    EXPECT_EQ(resultado.salida, "");
    error = resultado.error;
    return resultado.codigo;
}

TEST(VendrasilVersionInfo, EscribeLasDosFormasYRechazaLoQueNoCabe) {
    const pruebas::CarpetaTemporal carpeta;
    const std::string txt = (carpeta / "version_info.txt").string();
    const std::string rc = (carpeta / "version_info.rc").string();
    std::string error;
    // The options without the destination, which is positional and is added last for each form.
    const std::vector<std::string> datos = {"--modulo", "Quima",     "--version",
                                            "1.1.0",    "--archivo", "Quima.exe"};
    auto argumentos = datos;
    argumentos.push_back(txt);
    EXPECT_EQ(correr(argumentos, error), orden::BIEN) << error;
    EXPECT_TRUE(pruebas::leer_archivo(txt).starts_with(
        "# Generado por vendrasil_comun.version_info — no editar a mano.\r\n"));

    // `--rc` goes in at the front, so the destination is still the last element and `back()`
    // replaces the text path with the script's.
    argumentos.insert(argumentos.begin(), "--rc");
    argumentos.back() = rc;
    EXPECT_EQ(correr(argumentos, error), orden::BIEN) << error;
    const std::string script = pruebas::leer_archivo(rc);
    EXPECT_TRUE(script.starts_with("#pragma code_page(65001)\r\n"));
    // The three parts of `1.1.0` are filled up with a zero to the four that the field takes.
    EXPECT_NE(script.find("FILEVERSION 1,1,0,0\r\n"), std::string::npos);
    EXPECT_NE(script.find("VALUE \"InternalName\", \"Quima\"\r\n"), std::string::npos);

    // `1` is accepted and `a` is not a number, so the whole version is refused and the message
    // quotes it as it was given.
    EXPECT_EQ(correr({"--modulo", "Quima", "--version", "1.a", "--archivo", "Q.exe", txt}, error),
              orden::FALLO);
    EXPECT_EQ(error,
              "La versión «1.a» no sirve para Windows: cada una de sus cuatro primeras partes "
              "debe ser un número entero de 0 a 65535.\n");
    // The apostrophe is in the module name, yet the message speaks of FileDescription: that field
    // takes its value from `--modulo`.
    EXPECT_EQ(correr({"--modulo", "l'aire", "--version", "1", "--archivo", "Q.exe", rc}, error),
              orden::FALLO);
    EXPECT_EQ(error,
              "El valor de FileDescription no puede llevar comillas simples, barras invertidas, "
              "caracteres de control ni bytes que no sean UTF-8.\n");
}

TEST(VendrasilVersionInfo, LosArgumentosMalFormadosDanElUso) {
    // The rows lack options or the destination, repeat an option, give two destinations, or use
    // `--txt`, which does not exist because the text form is the default.
    const std::vector<std::vector<std::string>> casos = {
        {},
        {"destino"},
        {"--modulo", "m", "--version", "1", "destino"},
        {"--modulo", "m", "--version", "1", "--archivo", "a.exe"},
        {"--modulo", "m", "--modulo", "m", "--version", "1", "--archivo", "a.exe", "d"},
        {"--modulo", "m", "--version", "1", "--archivo", "a.exe", "d", "e"},
        {"--modulo", "m", "--version", "1", "--archivo", "a.exe", "--txt", "d"},
    };
    for (const auto& argumentos : casos) {
        std::string error;
        EXPECT_EQ(correr(argumentos, error), orden::USO);
        EXPECT_TRUE(error.starts_with("Uso: vendrasil-version-info"));
    }
}

}  // namespace
