/*
 * Exercises the guard that fingerprints the shared packages before a build and refuses the binary
 * when a source it consumed changed meanwhile. The tests lay out a temporary Portafolio, take a
 * Foto, alter files on disk and hand the Foto to exigir_que_no_cambio, so the snapshot has to come
 * before the edit it should detect. A usable compiler report narrows that comparison to the files
 * it lists; without one, whole packages are compared and the message ends in a note. The
 * repository helpers run the real git command, so it must be on PATH.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plataforma/procesos.h"
#include "pruebas/apoyo/apoyo.h"
#include "vendrasil_comun/compilacion.h"

namespace {

namespace fs = std::filesystem;
namespace compilacion = vendrasil_comun::compilacion;
using compilacion::CambioDuranteLaCompilacion;
using compilacion::Estado;
using compilacion::Foto;
using pruebas::CarpetaTemporal;

constexpr std::string_view MENSAJE =
    "Un archivo compartido que este binario consumió cambió mientras se compilaba; puede llevar "
    "mitad de una versión y mitad de otra. No se entrega: recompile.";
// Comes last in the message, and only when no usable report narrowed the comparison. An expected
// text without it therefore also asserts that the report was understood.
constexpr std::string_view NOTA =
    "\n  (Sin el informe del compilador se comparó cada paquete entero, más de lo que este "
    "binario usa. Para comparar solo lo que consumió, haga que el compilador escriba su informe "
    "en una ruta «<ruta>.xml» y pase esa ruta a exigir_que_no_cambio como informe=<esa ruta>.)";

// Returns standard output untouched, trailing newline included. A failing git is recorded with
// EXPECT rather than ASSERT, because the ASSERT macros need a function returning void; the caller
// goes on with whatever was printed.
std::string git(const fs::path& carpeta, std::vector<std::string> argumentos) {
    std::vector<std::string> orden{"git",
                                   "-C",
                                   carpeta.string(),
                                   "-c",
                                   "user.name=Prueba",
                                   "-c",
                                   "user.email=prueba@vendrasil.example"};
    orden.insert(orden.end(), argumentos.begin(), argumentos.end());
    const auto terminado = plataforma::ejecutar(orden, {.capturar = true});
    EXPECT_EQ(terminado.codigo, 0) << terminado.errores;
    return terminado.salida;
}

// A portfolio in a temporary folder: the three shared packages and an application beside them.
struct Portafolio {
    CarpetaTemporal raiz;

    Portafolio() {
        for (const char* paquete : {"_ui", "_marca", "_comun", "quima"}) {
            escribir(std::string(paquete) + "/CMakeLists.txt", "# paquete\n");
        }
        escribir("_comun/rutas.h", "int rutas();\n");
        escribir("_comun/rutas.cpp", "int rutas() { return 1; }\n");
        escribir("_ui/tema.h", "int tema();\n");
        escribir("_marca/Manual.HPP", "// no es de los sufijos\n");
        escribir("_marca/manual.hpp", "int manual();\n");
    }

    // Const because it changes the disk and not the object, which lets the tests hold a const
    // Portafolio.
    void escribir(const std::string& relativa, const std::string& contenido) const {
        fs::create_directories((raiz / relativa).parent_path());
        pruebas::escribir_archivo(raiz / relativa, contenido);
    }
    // Builds the key a snapshot is expected to use. weakly_canonical resolves the part that exists
    // and accepts a missing tail, so a key can also be formed for a deleted file or a broken link.
    [[nodiscard]] std::string clave(const std::string& relativa) const {
        return fs::weakly_canonical(raiz / relativa).string();
    }
    // Makes the package a repository with everything committed; gives the commit.
    [[nodiscard]] std::string repositorio(const std::string& paquete) const {
        git(raiz / paquete, {"init", "-q"});
        return confirmar(paquete);
    }
    [[nodiscard]] std::string confirmar(const std::string& paquete) const {
        git(raiz / paquete, {"add", "-A"});
        git(raiz / paquete, {"commit", "-q", "--allow-empty", "-m", "cambio"});
        auto commit = git(raiz / paquete, {"rev-parse", "HEAD"});
        // rev-parse ends its line with a newline. With a 40-digit hash the last other character is
        // at 39 and erase(40) drops the newline; with empty output npos + 1 wraps to 0 and the
        // string stays empty.
        commit.erase(commit.find_last_not_of('\n') + 1);
        return commit;
    }
    [[nodiscard]] fs::path aplicacion() const { return raiz / "quima"; }
};

// Turns the outcome of the comparison into text: the message of the exception when the guard stops
// the build, or an empty string when it lets it pass. Another type of exception is not caught and
// fails the calling test.
std::string mensaje_de(const Foto& antes, const std::optional<fs::path>& raiz,
                       const std::optional<fs::path>& informe = std::nullopt) {
    try {
        static_cast<void>(compilacion::exigir_que_no_cambio(antes, raiz, informe));
    } catch (const CambioDuranteLaCompilacion& cambio) {
        return cambio.what();
    }
    return "";
}

TEST(Compilacion, LaRaizSeBuscaHaciaArribaHastaUnaCarpetaMarca) {
    const Portafolio portafolio;
    const auto raiz = fs::weakly_canonical(portafolio.raiz.ruta());
    fs::create_directories(portafolio.aplicacion() / "empaquetado" / "dist");
    EXPECT_EQ(compilacion::raiz_del_portafolio(portafolio.raiz.ruta()), raiz);
    EXPECT_EQ(compilacion::raiz_del_portafolio(portafolio.aplicacion() / "empaquetado/./dist/.."),
              raiz);
    // No shared package is created here, so the search finds no root and the answer falls back to
    // the parent of the starting folder: a for a/b.
    const CarpetaTemporal suelta;
    fs::create_directories(suelta / "a" / "b");
    EXPECT_EQ(compilacion::raiz_del_portafolio(suelta / "a" / "b"),
              fs::weakly_canonical(suelta / "a"));
}

TEST(Compilacion, LaFotoRecorreSoloFuentesFueraDeLasCarpetasExcluidas) {
    const Portafolio portafolio;
    // The excluded names sit below sub to show that the exclusion holds at depth and not just at
    // the top of a package.
    for (const std::string excluida : {"tests", "build", "dist", ".git", "CMakeFiles", ".venv"}) {
        portafolio.escribir("_comun/sub/" + excluida + "/oculto.h", "x");
    }
    portafolio.escribir("_comun/sub/pruebas/visible.h", "x");
    // Neither this file nor the next may appear: .json is not a source suffix, and the suffix
    // match is case-sensitive, so .CPP is left out.
    portafolio.escribir("_comun/datos.json", "{}");
    portafolio.escribir("_comun/Mayus.CPP", "x");
    // A linked folder is not entered; otherwise the tema.h of _ui would be counted in _comun as
    // well.
    fs::create_directory_symlink(portafolio.raiz / "_ui", portafolio.raiz / "_comun" / "enlace");
    fs::create_symlink(portafolio.raiz / "no-existe.h", portafolio.raiz / "_comun" / "roto.h");

    // A requested package that does not exist is skipped without an error, and the rest keep the
    // requested order: three names give two entries.
    const Foto fotos =
        compilacion::fotografiar(portafolio.aplicacion(), {"_comun", "falta", "_ui"});
    ASSERT_EQ(fotos.size(), 2U);
    EXPECT_EQ(fotos[0].paquete, "_comun");
    EXPECT_EQ(fotos[1].paquete, "_ui");
    std::vector<std::string> claves;
    for (const auto& [clave, huella] : fotos[0].huellas) {
        claves.push_back(clave);
    }
    EXPECT_EQ(claves, (std::vector<std::string>{portafolio.clave("_comun/roto.h"),
                                                portafolio.clave("_comun/rutas.cpp"),
                                                portafolio.clave("_comun/rutas.h"),
                                                portafolio.clave("_comun/sub/pruebas/visible.h")}));
    // SHA-256 of "int rutas();\n"; a file that cannot be read keeps its key with no fingerprint.
    EXPECT_EQ(fotos[0].huellas.at(portafolio.clave("_comun/rutas.h")),
              "7d0c29d5bcc5e8d274f7fce713f42336aec5c26d96526344f2564286d76a4da6");
    EXPECT_EQ(fotos[0].huellas.at(portafolio.clave("_comun/roto.h")), "");
}

// A file reached through dot segments, a symlinked folder or a home shortcut must give one key, or
// the paths in a report would miss their fingerprints.
TEST(Compilacion, UnaRutaEscritaDeDosManerasEsUnaClave) {
    const Portafolio portafolio;
    const CarpetaTemporal otra;
    fs::create_directory_symlink(portafolio.raiz / "_comun", otra / "enlace");
    const auto clave = compilacion::detalle::normal(portafolio.raiz / "_comun" / "rutas.h");
    EXPECT_EQ(compilacion::detalle::normal(portafolio.raiz / "_ui" / ".." / "_comun/./rutas.h"),
              clave);
    EXPECT_EQ(compilacion::detalle::normal(otra / "enlace" / "rutas.h"), clave);
    const pruebas::VariableTemporal perfil("USERPROFILE", portafolio.raiz.ruta().string());
    EXPECT_EQ(compilacion::detalle::normal("~/_comun/rutas.h"), clave);
}

// Without a list of names the snapshot covers _ui, _marca and _comun in that order, which is what
// the indexes 0, 1 and 2 stand for here.
TEST(Compilacion, ElCommitYElEstadoSalenDeGit) {
    const Portafolio portafolio;
    const auto commit_comun = portafolio.repositorio("_comun");
    const auto commit_ui = portafolio.repositorio("_ui");
    git(portafolio.raiz / "_marca", {"init", "-q"});  // no commit yet: HEAD not born
    portafolio.escribir("_comun/nuevo_sin_seguir.h", "x");
    portafolio.escribir("_ui/tema.h", "int tema(int);\n");

    Foto fotos = compilacion::fotografiar(portafolio.aplicacion());
    ASSERT_EQ(fotos.size(), 3U);
    EXPECT_EQ(fotos[0].commit, commit_ui);
    EXPECT_TRUE(fotos[0].sucio);
    EXPECT_EQ(fotos[1].commit, "sin-git");
    EXPECT_FALSE(fotos[1].sucio);
    EXPECT_EQ(fotos[2].commit, commit_comun);
    EXPECT_FALSE(fotos[2].sucio) << "los archivos sin seguir no cuentan";
    EXPECT_EQ(compilacion::describir(fotos), "_ui@" + commit_ui.substr(0, 7) +
                                                 " (con cambios sin confirmar), _marca@sin-git, "
                                                 "_comun@" +
                                                 commit_comun.substr(0, 7));

    git(portafolio.raiz / "_comun", {"add", "nuevo_sin_seguir.h"});
    EXPECT_TRUE(compilacion::fotografiar(portafolio.aplicacion(), {"_comun"}).at(0).sucio)
        << "lo preparado sin confirmar cuenta";
    EXPECT_EQ(compilacion::describir({}), "ningún paquete compartido");
    // The variables of the repository a build script runs in never redirect the snapshot.
    const pruebas::VariableTemporal ajeno("GIT_DIR", (portafolio.raiz / "_ui" / ".git").string());
    // git lets GIT_DIR override the repository found from the folder, so a leak would show here as
    // the commit of _ui.
    EXPECT_EQ(compilacion::fotografiar(portafolio.aplicacion(), {"_comun"}).at(0).commit,
              commit_comun);
    // Without git the fingerprints are still taken.
    const pruebas::VariableTemporal sin_git("PATH", portafolio.raiz.ruta().string());
    // From here on git cannot be found, so the git helper must not be called after this point.
    fotos = compilacion::fotografiar(portafolio.aplicacion(), {"_comun"});
    EXPECT_EQ(compilacion::describir(fotos), "_comun@sin-git");
    EXPECT_EQ(fotos.at(0).huellas.size(), 3U);
}

// Four ways of having no usable report lead to one message: none given, an empty path, a missing
// file and malformed XML. The change counts even though it was committed, because contents are
// compared, and the line shows the commit before and after.
TEST(Compilacion, SinInformeCualquierCambioDetieneConLaNotaGruesa) {
    const Portafolio portafolio;
    const auto commit = portafolio.repositorio("_ui");
    const Foto antes = compilacion::fotografiar(portafolio.aplicacion());
    portafolio.escribir("_ui/tema.h", "int tema(int);\n");
    const auto despues = portafolio.confirmar("_ui");
    const std::string esperado = std::string(MENSAJE) + "\n  _ui: cambió tema.h (" +
                                 commit.substr(0, 7) + " -> " + despues.substr(0, 7) + ")" +
                                 std::string(NOTA);
    EXPECT_EQ(mensaje_de(antes, portafolio.aplicacion()), esperado);
    EXPECT_EQ(mensaje_de(antes, portafolio.aplicacion(), fs::path()), esperado);
    EXPECT_EQ(mensaje_de(antes, portafolio.aplicacion(), portafolio.raiz / "no-existe.xml"),
              esperado);
    portafolio.escribir("malo.xml", "<informe><module source_path='x'></informe>");
    EXPECT_EQ(mensaje_de(antes, portafolio.aplicacion(), portafolio.raiz / "malo.xml"), esperado);
}

TEST(Compilacion, ConInformeSoloCuentaLoQueElBinarioConsumio) {
    const Portafolio portafolio;
    const pruebas::VariableTemporal perfil("USERPROFILE", portafolio.raiz.ruta().string());
    const Foto antes = compilacion::fotografiar(portafolio.aplicacion());
    portafolio.escribir("_ui/tema.h", "int tema(int);\n");
    portafolio.escribir("_comun/rutas.h", "int rutas(int);\n");
    portafolio.escribir("_comun/Nuevo.h", "x");
    fs::remove(portafolio.raiz / "_comun" / "rutas.cpp");
    const auto informe = portafolio.raiz / "informe.xml";

    // The one listed file did not change, so the build passes in spite of the changed, added and
    // removed files elsewhere.
    portafolio.escribir("informe.xml", "<informe><module source_path='" +
                                           portafolio.clave("_marca/manual.hpp") + "'/></informe>");
    EXPECT_EQ(mensaje_de(antes, portafolio.aplicacion(), informe), "");

    // Modules are gathered at different depths, and those with no source_path or an empty one are
    // ignored. The ${RUNTIME} entry does not count although a shared path follows the prefix, so
    // the changed rutas.h is absent from the expected text. tema.h is listed twice, by ~ and by
    // full path, and gives one line. The declared ISO-8859-1 does not stop a file whose bytes are
    // UTF-8.
    portafolio.escribir("informe.xml",
                        "<?xml version='1.0' encoding='ISO-8859-1'?>\n<informe><grupo>"
                        "<module source_path='~/_ui/tema.h'/><module/><module source_path=''/>"
                        "<module source_path='${RUNTIME}/" +
                            portafolio.clave("_comun/rutas.h") +
                            "'/>"
                            "<module source_path='" +
                            portafolio.clave("_comun/Nuevo.h") +
                            "'/>"
                            "<module source_path='" +
                            (portafolio.raiz / "_comun/./rutas.cpp").string() +
                            "'/>"
                            "</grupo><module source_path='" +
                            portafolio.clave("_ui/tema.h") + "'>ñ</module></informe>");
    EXPECT_EQ(mensaje_de(antes, portafolio.aplicacion(), informe),
              std::string(MENSAJE) +
                  "\n  _ui: cambió tema.h (sin-git -> sin-git)"
                  "\n  _comun: nuevo nuevo.h (sin-git -> sin-git)"
                  "\n  _comun: borrado rutas.cpp (sin-git -> sin-git)");
}

// A readable report that lists nothing shared excuses changes in files, but not the loss of a
// whole package, which stops the build by itself.
TEST(Compilacion, UnPaqueteQueDesapareceONadaQueCompararDecidenSolos) {
    const Portafolio portafolio;
    const Foto antes = compilacion::fotografiar(portafolio.aplicacion());
    const auto informe = portafolio.raiz / "vacio.xml";
    // Readable, and listing only modules of the runtime: no shared file was consumed.
    portafolio.escribir("vacio.xml", "<informe><module source_path='${RUNTIME}/x.h'/></informe>");
    portafolio.escribir("_comun/rutas.h", "cambiado");
    EXPECT_EQ(mensaje_de(antes, portafolio.aplicacion(), informe), "");

    fs::remove_all(portafolio.raiz / "_marca");
    EXPECT_EQ(mensaje_de(antes, portafolio.aplicacion(), informe),
              std::string(MENSAJE) + "\n  _marca: desapareció");

    // An empty earlier snapshot leaves nothing to compare, so the call passes and returns the
    // current one, now without _marca.
    const Foto compartidos = compilacion::exigir_que_no_cambio({}, portafolio.aplicacion());
    ASSERT_EQ(compartidos.size(), 2U);
    EXPECT_EQ(compartidos[0].paquete, "_ui");
    EXPECT_EQ(compartidos[1].paquete, "_comun");
}

// A listed package caught without its project file is fingerprinted all the same, and a change
// in a file the executable consumed from it stops the build, with the report or without it.
TEST(Compilacion, UnPaqueteSinArchivoDeProyectoTambienSeGuarda) {
    const Portafolio portafolio;
    const pruebas::VariableTemporal perfil("USERPROFILE", portafolio.raiz.ruta().string());
    fs::remove(portafolio.raiz / "_ui" / "CMakeLists.txt");
    const Foto antes = compilacion::fotografiar(portafolio.aplicacion());
    ASSERT_EQ(antes.size(), 3U);
    EXPECT_EQ(antes[0].paquete, "_ui");
    EXPECT_EQ(antes[0].huellas.size(), 1U);
    portafolio.escribir("_ui/tema.h", "int tema(int);\n");
    portafolio.escribir("informe.xml", "<informe><module source_path='~/_ui/tema.h'/></informe>");
    const std::string linea = std::string(MENSAJE) + "\n  _ui: cambió tema.h (sin-git -> sin-git)";
    EXPECT_EQ(mensaje_de(antes, portafolio.aplicacion(), portafolio.raiz / "informe.xml"), linea);
    EXPECT_EQ(mensaje_de(antes, portafolio.aplicacion()), linea + std::string(NOTA));
}

// A report in a shape the guard does not know compares everything, and says so.
TEST(Compilacion, UnInformeQueNoSeEntiendeCompararTodo) {
    const Portafolio portafolio;
    const Foto antes = compilacion::fotografiar(portafolio.aplicacion());
    portafolio.escribir("_ui/tema.h", "int tema(int);\n");
    // Only the unchanged manual.hpp is listed, so taking this report at its word would let the
    // change to tema.h pass; the default namespace on its root makes the guard discard it.
    portafolio.escribir("informe.xml", "<r xmlns='urn:compilador'><module source_path='" +
                                           portafolio.clave("_marca/manual.hpp") + "'/></r>");
    EXPECT_EQ(
        mensaje_de(antes, portafolio.aplicacion(), portafolio.raiz / "informe.xml"),
        std::string(MENSAJE) + "\n  _ui: cambió tema.h (sin-git -> sin-git)" + std::string(NOTA));
}

// What matters is content, not git state: committing the pending edit changes both the commit and
// the dirty flag, yet the files keep their fingerprints and the build passes.
TEST(Compilacion, UnPaqueteSucioSinCambiosConsumidosPasa) {
    const Portafolio portafolio;
    static_cast<void>(portafolio.repositorio("_comun"));
    portafolio.escribir("_comun/rutas.cpp", "int rutas() { return 2; }\n");
    const Foto antes = compilacion::fotografiar(portafolio.aplicacion());
    ASSERT_TRUE(antes.at(2).sucio);
    static_cast<void>(portafolio.confirmar("_comun"));
    const Foto despues = compilacion::exigir_que_no_cambio(antes, portafolio.aplicacion());
    EXPECT_FALSE(despues.at(2).sucio);
    EXPECT_NE(despues.at(2).commit, antes.at(2).commit);
}

TEST(Compilacion, ElInformeSeLeeComoUtf8EstrictoOSeDescarta) {
    const CarpetaTemporal carpeta;
    const auto informe = carpeta / "informe.xml";
    struct Caso {
        std::string bytes;
        // No value means the report is discarded, so everything gets compared; zero means it was
        // understood and lists no consumed file. Confusing the two would let a changed build pass.
        std::optional<std::size_t> cuantos;
    };
    // The bytes C3 B1 are ñ in UTF-8, while a lone F1 opens a four-byte sequence that does not
    // follow, so that report is dropped whole. A leading byte order mark is accepted. At least one
    // module element is needed for a report to be understood: a module without a path gives zero,
    // a root without modules gives no value. One module in a foreign namespace voids the report
    // even beside a valid one.
    const std::vector<Caso> casos = {
        {"<a><module source_path='/x/\xC3\xB1.h'/><b><module source_path='/y.h'/></b></a>", 2},
        {"\xEF\xBB\xBF<a><module source_path='/x.h'/></a>", 1},
        {"<a><module/><module source_path=''/></a>", 0},
        // Shapes the guard does not know read as no report at all, not as one listing nothing.
        {"<a xmlns:o='urn:otro'><o:module source_path='/x.h'/></a>", std::nullopt},
        {"<a xmlns='urn:otro'><module source_path='/x.h'/></a>", std::nullopt},
        {"<a><module source_path='/x.h'/><o:module xmlns:o='urn:o' source_path='/y.h'/></a>",
         std::nullopt},
        {"<informe/>", std::nullopt},
        {"<a><modulo source_path='/x.h'/></a>", std::nullopt},
        {"<a><module source_path='/x/\xF1.h'/></a>", std::nullopt},
        {"<a><module source_path='/x.h'/></a><b/>", std::nullopt},
        {"<a><module source_path='/x.h'/><module source_path='/y.h'></a>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& caso : casos) {
        pruebas::escribir_archivo(informe, caso.bytes);
        const auto consumidos = compilacion::consumidos_segun(informe);
        EXPECT_EQ(consumidos ? std::optional(consumidos->size()) : std::nullopt, caso.cuantos)
            << caso.bytes;
    }
    EXPECT_FALSE(compilacion::consumidos_segun(carpeta.ruta()));
}

}  // namespace
