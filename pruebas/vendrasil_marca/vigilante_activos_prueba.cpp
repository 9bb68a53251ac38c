// Stale copies of the logo, symbol and icon: recognised by name, judged by content.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pruebas/apoyo/apoyo.h"
#include "pruebas/vendrasil_marca/impresion.h"
#include "vendrasil_marca/vigilante.h"

namespace {

namespace fs = std::filesystem;
namespace vigilante = vendrasil_marca::vigilante;

// The name is cut at hyphens, underscores, dots and blanks, and the pieces must include vendrasil
// and nothing unexpected: captura, final or old spoils it, while a 2 after the logo does not. Case
// and accents are ignored, and so are the empty pieces left by doubled or outer separators. In
// vendrasillogo there is no separator, so it is one unknown word.
TEST(VigilanteActivos, NombresDeActivo) {
    const std::vector<std::pair<QString, bool>> casos = {
        {"vendrasil", true},
        {"vendrasil-logo", true},
        {"logo-vendrasil", true},
        {"Vendrasil Logo", true},
        {"vendrasil_logo_2", true},
        {"vendrasil.icono", true},
        {"SÍMBOLO-VENDRASIL", true},
        {"-vendrasil-", true},
        {"icon__vendrasil..ico", true},
        {"vendrasil-captura-2026", false},
        {"logo", false},
        {"vendrasil-logo-final", false},
        {"vendrasillogo", false},
        {"vendrasil-logo.old", false},
        {"", false},
    };
    for (const auto& [nombre, es_activo] : casos) {
        EXPECT_EQ(vigilante::es_nombre_de_activo(nombre), es_activo) << nombre.toStdString();
    }
}

// Sets up a temporary folder with the three canonical files and an application folder to search.
// Their contents are short texts, which is enough because copies are compared by their bytes and
// not as images.
class VigilanteCopias : public ::testing::Test {
  protected:
    VigilanteCopias() {
        // The path members are declared further down but initialised before this body runs, so
        // they can be used here.
        fs::create_directories(canonica_);
        fs::create_directories(app_);
        pruebas::escribir_archivo(canonica_ / "logo.png", "logo");
        pruebas::escribir_archivo(canonica_ / "simbolo.png", "símbolo");
        pruebas::escribir_archivo(canonica_ / "icono.ico", "icono");
    }
    // Creates the parent folders first, so tests can place files at nested paths directly.
    void poner(const fs::path& debajo, const std::string& bytes) const {
        fs::create_directories((app_ / debajo).parent_path());
        pruebas::escribir_archivo(app_ / debajo, bytes);
    }
    // Returns the paths of the reported copies relative to the application folder. An empty
    // canonicos stands for the three files of the fixture. What is the same for each finding is
    // checked here, so the tests compare names alone.
    [[nodiscard]] std::vector<std::string> copias(const vigilante::Excepciones& excepciones = {},
                                                  std::vector<fs::path> canonicos = {}) const {
        if (canonicos.empty()) {
            canonicos = {canonica_ / "logo.png", canonica_ / "simbolo.png",
                         canonica_ / "icono.ico"};
        }
        std::vector<std::string> nombres;
        for (const auto& falta : vigilante::revisar_activos(app_, "app", excepciones, canonicos)) {
            // The finding concerns a whole file, so it has no line and carries 0.
            EXPECT_EQ(falta.linea, 0);
            EXPECT_EQ(falta.tipo, "activo-desactualizado");
            EXPECT_EQ(falta.gravedad, "revisar");
            EXPECT_EQ(falta.contexto, "no coincide con la copia canónica de _marca");
            // Joining an empty path adds the closing separator. The reported path must be the
            // folder exactly as it was passed, followed by the relative part.
            EXPECT_EQ(falta.archivo.toStdString(),
                      (app_ / "").string() +
                          fs::path(falta.archivo.toStdString()).lexically_relative(app_).string());
            nombres.push_back(fs::path(falta.archivo.toStdString()).lexically_relative(app_));
        }
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(nombres.begin(), nombres.end());
        return nombres;
    }

    // Must stay ahead of the two paths, which are built from it in order of declaration.
    pruebas::CarpetaTemporal carpeta_;
    fs::path canonica_ = carpeta_ / "activos";
    fs::path app_ = carpeta_ / "app";
};

// A copy is current if its bytes equal those of any canonical file, even one of another kind, as
// with the icon name that holds the symbol. Names that are not assets, the jpg extension, hidden
// folders and build folders are passed over before content matters.
TEST_F(VigilanteCopias, SeJuzganPorElContenido) {
    poner("logo-vendrasil.png", "un logo viejo");
    poner("res/VENDRASIL-LOGO.PNG", "recortado");
    poner("vendrasil.logo.png", "otro tamaño");
    poner("vendrasil.ico", "símbolo");          // the symbol's bytes: current
    poner("img/vendrasil_logo_2.png", "logo");  // the logo's bytes: current
    poner("vendrasil-captura-2026.png", "cualquier cosa");
    poner("vendrasil-logo.old.png", "viejo");
    poner("vendrasil-logo.jpg", "viejo");
    poner(".oculta/vendrasil.png", "viejo");
    poner("build/vendrasil.png", "viejo");
    // A folder can carry an asset's name too, and it must not be reported as a copy.
    fs::create_directories(app_ / "carpeta" / "vendrasil-logo.png");
    EXPECT_EQ(copias(), (std::vector<std::string>{"logo-vendrasil.png", "res/VENDRASIL-LOGO.PNG",
                                                  "vendrasil.logo.png"}));
}

TEST_F(VigilanteCopias, SinCanonicasNoSeComparaNada) {
    poner("vendrasil.png", "viejo");
    // A path that does not exist is passed because an empty list would make the helper use its
    // three defaults. With no canonical file to compare against, no copy can be called stale.
    EXPECT_TRUE(copias({}, {carpeta_ / "no-esta.png"}).empty());
    // With only the icon present, a copy named as the logo that differs from it is reported.
    EXPECT_EQ(copias({}, {carpeta_ / "no-esta.png", canonica_ / "icono.ico"}),
              std::vector<std::string>{"vendrasil.png"});
}

TEST_F(VigilanteCopias, UnaExcepcionPerdonaPorNombre) {
    poner("a/Vendrasil_Logo.png", "viejo");
    poner("b/vendrasil_logo.png", "viejo");
    poner("a/vendrasil.png", "viejo");
    // The folder and the file name must both match, and case is ignored in the name.
    // a/vendrasil.png lies in the right folder under another name and b/vendrasil_logo.png has the
    // name in another folder, so both are still reported.
    const auto excepciones = vigilante::leer_excepciones(
        R"({"aceptadas": [{"archivo": "/a/", "valores": ["vendrasil_logo.png"]}]})");
    EXPECT_EQ(copias(excepciones),
              (std::vector<std::string>{"a/vendrasil.png", "b/vendrasil_logo.png"}));
}

}  // namespace
