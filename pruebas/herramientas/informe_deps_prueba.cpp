/*
 * Checks how Ninja's dependency listing becomes the report that the build guard reads. One test
 * turns a listing into a set of absolute paths; another writes such a set and reads it back
 * through the guard's own reader, which holds both sides to one format. The last runs the whole
 * order on folders that have no dependencies to give.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include "herramientas/informe-deps/orden.h"
#include "pruebas/apoyo/apoyo.h"
#include "vendrasil_comun/compilacion.h"

namespace {

namespace fs = std::filesystem;
namespace orden = herramientas::informe_deps;

TEST(InformeDeps, LasDependenciasDeNinjaQuedanAbsolutasContraLaCarpeta) {
    const std::string ninja =
        "CMakeFiles/quima.dir/main.cpp.o: #deps 3, deps mtime 1702857000123456789 (VALID)\n"
        "    /fuentes/quima/main.cpp\n"
        "    ../_comun/rutas.h\n"
        "    /usr/include/stdio.h\n"
        "\n"
        "CMakeFiles/quima.dir/otro.cpp.o: #deps 2, deps mtime 1702857000123456789 (STALE)\r\n"
        "    ../_comun/rutas.h\r\n"
        "    sub/./con espacio & <signos>.h\r\n"
        "\n";
    // Relative paths are resolved against the build folder: ../_comun/rutas.h under
    // /compilar/quima gives /compilar/_comun/rutas.h, listed once although both objects name it.
    // The STALE block counts too, and its CR LF endings leave no carriage return in the paths.
    EXPECT_EQ(orden::consumidos(ninja, "/compilar/quima"),
              (std::set<std::string>{"/compilar/_comun/rutas.h",
                                     "/compilar/quima/sub/con espacio & <signos>.h",
                                     "/fuentes/quima/main.cpp", "/usr/include/stdio.h"}));
}

TEST(InformeDeps, ElInformeLoLeeLaGuardiaTalCual) {
    const pruebas::CarpetaTemporal carpeta;
    // Markup signs, quotes, a tab, a line feed and non-ASCII letters must all come back unchanged,
    // since the guard looks for files by these exact names.
    const std::set<std::string> archivos = {(carpeta / "a & \"b\" <c>.h").string(),
                                            (carpeta / "tab\tlinea\n.h").string(),
                                            (carpeta / "ñandú.hpp").string()};
    pruebas::escribir_archivo(carpeta / "informe.xml", orden::informe(archivos));
    const auto leidos = vendrasil_comun::compilacion::consumidos_segun(carpeta / "informe.xml");
    ASSERT_TRUE(leidos);
    EXPECT_EQ(std::set<std::string>(leidos->begin(), leidos->end()), archivos);

    // Byte FF never occurs in UTF-8, and XML 1.0 cannot hold character 1 even when escaped, so the
    // writer must throw instead of producing a report.
    EXPECT_THROW(static_cast<void>(orden::informe({"/x/\xFF.h"})), std::invalid_argument);
    EXPECT_THROW(static_cast<void>(orden::informe({"/x/\x01.h"})), std::invalid_argument);
}

// Without a tree Ninja knows, or with one whose dependency log names nothing (nothing compiled
// yet, or a rule without a dependency file), no report is written: an empty one would let every
// change through, none makes the guard compare everything.
TEST(InformeDeps, SinDependenciasRegistradasNoHayInforme) {
    for (const bool con_arbol : {false, true}) {
        const pruebas::CarpetaTemporal carpeta;
        if (con_arbol) {
            pruebas::escribir_archivo(carpeta / "build.ninja",
                                      "rule tocar\n  command = touch $out\nbuild hecho: tocar\n");
        }
        std::ostringstream salida;
        std::ostringstream error;
        EXPECT_EQ(
            orden::ejecutar({carpeta.ruta().string(), (carpeta / "i.xml").string()}, salida, error),
            orden::FALLO);
        // Neither the report nor Ninja's output beside it is left.
        for (const auto& entrada : fs::directory_iterator(carpeta.ruta())) {
            // Matching by prefix also catches any sibling whose name merely begins with the
            // report's name.
            EXPECT_FALSE(entrada.path().filename().string().starts_with("i.xml")) << entrada.path();
        }
        if (con_arbol) {
            EXPECT_EQ(error.str(), "el registro de dependencias de Ninja en " +
                                       carpeta.ruta().string() +
                                       " no nombra ningún archivo: compile antes de pedir el "
                                       "informe\n");
        }
    }
    std::ostringstream salida;
    std::ostringstream error;
    // A single argument is wrong usage, which has a result of its own, distinct from a failed run.
    EXPECT_EQ(orden::ejecutar({"carpeta"}, salida, error), orden::USO);
}

}  // namespace
