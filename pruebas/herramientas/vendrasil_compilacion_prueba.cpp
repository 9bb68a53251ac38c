/*
 * Checks the two steps that guard a build against shared packages changing under it: `foto` writes
 * a snapshot of the packages to a file, and `exigir` later reads that file and compares it with
 * the disk. The snapshot file is all that passes between the steps, so `foto` has to run first.
 * Most calls go through the command function in process with string streams, over a temporary tree
 * made anew for each test that needs one; the last test starts the real program for the second
 * step.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "herramientas/vendrasil-compilacion/orden.h"
#include "plataforma/procesos.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/herramientas/orden_de_prueba.h"

namespace {

namespace fs = std::filesystem;
namespace orden = herramientas::vendrasil_compilacion;
using namespace std::chrono_literals;

pruebas::Salida correr(const std::vector<std::string>& argumentos) {
    return pruebas::correr(orden::ejecutar, argumentos);
}

// Two shared packages without repositories and an application beside them.
struct Portafolio {
    pruebas::CarpetaTemporal raiz;
    Portafolio() {
        // The application folder sits next to the packages, and its path is what the tests give as
        // `--raiz`, so the packages are looked for beside it and not inside it. No repository is
        // created here, which is why the expected texts carry `sin-git` where a commit would
        // stand.
        for (const char* archivo : {"_marca/CMakeLists.txt", "_comun/CMakeLists.txt",
                                    "_comun/Rutas.h", "quima/CMakeLists.txt"}) {
            fs::create_directories((raiz / archivo).parent_path());
            pruebas::escribir_archivo(raiz / archivo, "uno\n");
        }
    }
    [[nodiscard]] std::string app() const { return (raiz / "quima").string(); }
    [[nodiscard]] std::string foto() const { return (raiz / "foto.json").string(); }
};

// The file is named in lower case although it is `Rutas.h` on disk. Both sides read `sin-git`, so
// the change can only come from the file's content and not from a commit.
constexpr std::string_view CAMBIO =
    "Un archivo compartido que este binario consumió cambió mientras se compilaba; puede llevar "
    "mitad de una versión y mitad de otra. No se entrega: recompile.\n"
    "  _comun: cambió rutas.h (sin-git -> sin-git)\n";

TEST(VendrasilCompilacion, LosArgumentosMalFormadosDanElUso) {
    // Each row breaks one rule: no command, an unknown one, a required option left out, an option
    // without its value, one given twice, one that belongs to the other command, and package names
    // that are not a plain folder name (climbing out, absolute or empty).
    const std::vector<std::vector<std::string>> casos = {
        {},
        {"otra"},
        {"foto"},
        {"foto", "--salida"},
        {"foto", "--salida", "a", "--salida", "b"},
        {"foto", "--salida", "a", "--informe", "b"},
        {"exigir", "--raiz", "r"},
        {"exigir", "--foto", "f", "--paquete", "_ui"},
        {"foto", "--salida", "a", "--paquete", "../fuera"},
        {"foto", "--salida", "a", "--paquete", ".."},
        {"foto", "--salida", "a", "--paquete", "/etc"},
        {"foto", "--salida", "a", "--paquete", ""},
    };
    for (const auto& argumentos : casos) {
        const auto resultado = correr(argumentos);
        EXPECT_EQ(resultado.codigo, orden::USO);
        EXPECT_TRUE(resultado.error.starts_with("Uso: vendrasil-compilacion foto"));
    }
}

TEST(VendrasilCompilacion, LaFotoPasaPorUnArchivoEntreLosDosPasos) {
    const Portafolio portafolio;
    auto resultado = correr({"foto", "--raiz", portafolio.app(), "--salida", portafolio.foto()});
    EXPECT_EQ(resultado.codigo, orden::BIEN) << resultado.error;
    // Without `--paquete` both packages are taken, and `_marca` comes first, so the order is not
    // alphabetical.
    EXPECT_EQ(resultado.salida, "_marca@sin-git, _comun@sin-git\n");
    EXPECT_EQ(correr({"exigir", "--foto", portafolio.foto(), "--raiz", portafolio.app()}).codigo,
              orden::BIEN);

    // A package that does not exist is left out without an error, and the second snapshot replaces
    // the first in the same file.
    resultado = correr({"foto", "--raiz", portafolio.app(), "--paquete", "_comun", "--paquete",
                        "_nada", "--salida", portafolio.foto()});
    EXPECT_EQ(resultado.salida, "_comun@sin-git\n");
    const auto fotos = orden::de_texto(pruebas::leer_archivo(portafolio.foto()));
    ASSERT_EQ(fotos.size(), 1U);
    EXPECT_EQ(orden::de_texto(orden::a_texto(fotos)), fotos);
    // `_comun` holds two files but gives one fingerprint. It is that of `Rutas.h`, since the
    // change made to it below is noticed.
    EXPECT_EQ(fotos[0].huellas.size(), 1U);

    // The new content is as long as the old one, four bytes, so a comparison of sizes alone would
    // miss it.
    pruebas::escribir_archivo(portafolio.raiz / "_comun" / "Rutas.h", "dos\n");
    const std::string informe = (portafolio.raiz / "informe.xml").string();
    // The report names the changed header as a source the compiler read. With it the message is
    // exactly `CAMBIO`; without it a further note follows, as the last test shows.
    pruebas::escribir_archivo(
        informe,
        "<i><module source_path='" + (portafolio.raiz / "_comun/Rutas.h").string() + "'/></i>");
    resultado = correr(
        {"exigir", "--foto", portafolio.foto(), "--raiz", portafolio.app(), "--informe", informe});
    EXPECT_EQ(resultado.codigo, orden::CAMBIO);
    EXPECT_EQ(resultado.error, std::string(CAMBIO));
}

TEST(VendrasilCompilacion, UnaFotoIlegibleEsUnFallo) {
    const Portafolio portafolio;
    // In order: an empty file, a list of the wrong type, an entry with fields missing, a number
    // where a boolean belongs, and a package name that climbs out of the root. The last is well
    // formed in every other way, so the name alone must get it rejected.
    for (const std::string contenido :
         {"", "{\"fotos\": 3}", "{\"fotos\": [{\"paquete\": \"_ui\"}]}",
          "{\"fotos\": [{\"paquete\": \"_ui\", \"commit\": \"x\", \"sucio\": 1, \"huellas\": "
          "{}}]}",
          "{\"fotos\": [{\"paquete\": \"../..\", \"commit\": \"x\", \"sucio\": false, "
          "\"huellas\": {}}]}"}) {
        pruebas::escribir_archivo(portafolio.foto(), contenido);
        const auto resultado = correr({"exigir", "--foto", portafolio.foto()});
        EXPECT_EQ(resultado.codigo, orden::FALLO) << contenido;
        EXPECT_EQ(resultado.error, "No se pudo leer la foto " + portafolio.foto() +
                                       ": no es una foto de los paquetes compartidos\n");
    }
    EXPECT_EQ(correr({"exigir", "--foto", (portafolio.raiz / "no-existe").string()}).codigo,
              orden::FALLO);
}

// The real program, for its streams: the message reaches standard error in UTF-8.
TEST(VendrasilCompilacion, ElProgramaDiceElCambioPorSuSalidaDeErrores) {
    const Portafolio portafolio;
    ASSERT_EQ(correr({"foto", "--raiz", portafolio.app(), "--salida", portafolio.foto()}).codigo,
              orden::BIEN);
    pruebas::escribir_archivo(portafolio.raiz / "_comun" / "Rutas.h", "dos\n");
    // No `--informe` is given here, so the message goes on after `CAMBIO` with the note about the
    // missing report; hence the comparison of the beginning only.
    const auto terminado = plataforma::ejecutar(
        {VENDRASIL_COMPILACION, "exigir", "--foto", portafolio.foto(), "--raiz", portafolio.app()},
        {.limite = 30s, .capturar = true});
    EXPECT_EQ(terminado.codigo, orden::CAMBIO);
    EXPECT_EQ(terminado.salida, "");
    EXPECT_TRUE(
        terminado.errores.starts_with(std::string(CAMBIO) + "  (Sin el informe del compilador"))
        << terminado.errores;
}

}  // namespace
