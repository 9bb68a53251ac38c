/*
 * Tests how the data folder is chosen: first the program's own variable, then the documents folder
 * of the profile, then that of the process's home. con supplies a fixed environment so that a case
 * does not depend on the variables of the machine, while VariableTemporal changes the real ones
 * where the process itself matters. Asking for a folder gives a path and creates nothing.
 */
#include <gtest/gtest.h>

#include "pruebas/apoyo/apoyo.h"
#include "vendrasil_comun/rutas.h"

namespace {

namespace fs = std::filesystem;
namespace rutas = vendrasil_comun::rutas;
using pruebas::CarpetaTemporal;
using pruebas::VariableTemporal;

rutas::Opciones con(std::map<std::string, std::string, std::less<>> valores) {
    return {.entorno = plataforma::entorno_fijo(std::move(valores))};
}

TEST(Rutas, LaVariablePropiaEsLaRaizTalCual) {
    struct Caso {
        std::string valor;
        fs::path raiz;
    };
    // The value is trimmed but otherwise untouched: ~ is not expanded, a relative path stays
    // relative, and the byte E9, which is not valid UTF-8 here, survives. A value of blanks alone
    // counts as unset, so the profile is used even though that folder does not exist.
    const std::vector<Caso> casos = {
        {"  D:\\Datos  ", "D:\\Datos"},
        {"E:\\Trabajo", "E:\\Trabajo"},
        {"relativa/datos", "relativa/datos"},
        {"~/sin/expandir", "~/sin/expandir"},
        // White space of any kind, such as the no-break space of a pasted path.
        {"\u00a0D:\\Datos\u3000\t", "D:\\Datos"},
        {"\u00a0 \u3000", fs::path("/no/existe") / "Documents" / "Vendrasil"},
        {" /datos/P\xE9rez\t", "/datos/P\xE9rez"},
    };
    for (const auto& caso : casos) {
        const auto opciones = con({{"VENDRASIL_HOME", caso.valor}, {"USERPROFILE", "/no/existe"}});
        EXPECT_EQ(rutas::raiz_de_datos(opciones), caso.raiz) << caso.valor;
    }
    EXPECT_EQ(rutas::carpeta_de("Quima", con({{"VENDRASIL_HOME", "E:\\Trabajo"}})),
              fs::path("E:\\Trabajo") / "Quima");
}

TEST(Rutas, DocumentsGanaADocumentosYNadaSeCrea) {
    const CarpetaTemporal perfil;
    const auto opciones = con({{"USERPROFILE", perfil.ruta().string()}, {"VENDRASIL_HOME", "   "}});

    EXPECT_EQ(rutas::carpeta_de_documentos(opciones), perfil / "Documents");
    EXPECT_EQ(rutas::carpeta_de("Quima", opciones), perfil / "Documents" / "Vendrasil" / "Quima");
    EXPECT_TRUE(fs::is_empty(perfil.ruta()));

    // The order of these steps matters: with neither folder present the answer was Documents, with
    // just Documentos it is that one, and once both exist Documents wins.
    fs::create_directory(perfil / "Documentos");
    EXPECT_EQ(rutas::carpeta_de_documentos(opciones), perfil / "Documentos");
    EXPECT_EQ(rutas::raiz_de_datos(opciones), perfil / "Documentos" / "Vendrasil");

    fs::create_directory(perfil / "Documents");
    EXPECT_EQ(rutas::carpeta_de_documentos(opciones), perfil / "Documents");
    EXPECT_FALSE(fs::exists(perfil / "Documents" / "Vendrasil"));
}

TEST(Rutas, UnArchivoLlamadoDocumentsNoEsLaCarpeta) {
    const CarpetaTemporal perfil;
    pruebas::escribir_archivo(perfil / "Documents", "x");
    fs::create_directory(perfil / "Documentos");
    EXPECT_EQ(rutas::carpeta_de_documentos(con({{"USERPROFILE", perfil.ruta().string()}})),
              perfil / "Documentos");
}

TEST(Rutas, SinPerfilSeUsaLaCarpetaPersonalDelProceso) {
    const VariableTemporal casa("HOME", "/home/ana");
    // A missing and an empty USERPROFILE are treated alike.
    for (const auto& opciones : {con({}), con({{"USERPROFILE", ""}})}) {
        EXPECT_EQ(rutas::carpeta_de_documentos(opciones), fs::path("/home/ana/Documents"));
    }
}

// A given environment stands alone: the process's own VENDRASIL_HOME is not consulted.
TEST(Rutas, ElEntornoDadoNoSeCompletaConElDelProceso) {
    const VariableTemporal propia("VENDRASIL_HOME", "/proceso");
    const VariableTemporal perfil("USERPROFILE", "/perfil/del/proceso");
    const VariableTemporal casa("HOME", "/home/ana");
    EXPECT_EQ(rutas::raiz_de_datos(), fs::path("/proceso"));
    // HOME still comes from the process: it is the last resort even for a given environment, whose
    // USERPROFILE is missing here.
    EXPECT_EQ(rutas::raiz_de_datos(con({})), fs::path("/home/ana/Documents/Vendrasil"));
}

}  // namespace
