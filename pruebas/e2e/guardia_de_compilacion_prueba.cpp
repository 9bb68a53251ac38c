/*
 * Changes shared headers in the middle of a real compile and checks whether the guard lets the
 * resulting binary through. A temporary portfolio of git repositories and a small CMake tool is
 * built with a launcher script that holds the compiler. Two marker files carry the handshake:
 * "compilando" tells the test that the compiler step has begun, and "sigue" lets it go on. A round
 * must run in order: snapshot, build with the change inside it, dependency report, and then the
 * verdict from `exigir`.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "plataforma/procesos.h"
#include "pruebas/apoyo/apoyo.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The test compares the whole error output with this text, so any change in the guard's wording
// has to be made here too.
constexpr std::string_view MENSAJE =
    "Un archivo compartido que este binario consumió cambió mientras se compilaba; puede llevar "
    "mitad de una versión y mitad de otra. No se entrega: recompile.";

// The limit has to exceed the 30 seconds or so that the launcher script may wait before it gives
// up.
plataforma::Terminado correr(const std::vector<std::string>& orden) {
    return plataforma::ejecutar(orden, {.limite = 120s, .capturar = true});
}

// A portfolio with the three shared packages as repositories, and a tool whose compile step
// waits, once it has started, until the test lets it go on.
class Portafolio {
  public:
    Portafolio() {
        escribir("_comun/CMakeLists.txt", "# paquete\n");
        escribir("_comun/saludo.h", "inline const char* saludo() { return \"hola\"; }\n");
        // Neither this header nor anything in _ui is included by main.cpp, so changing them must
        // not stop the delivery.
        escribir("_comun/sin_usar.h", "// nadie lo incluye\n");
        escribir("_ui/CMakeLists.txt", "# paquete\n");
        escribir("_ui/tema.h", "inline int tema() { return 1; }\n");
        escribir("_marca/CMakeLists.txt", "# paquete\n");
        escribir("_marca/marca.h", "inline int marca() { return 0; }\n");
        for (const char* paquete : {"_comun", "_ui", "_marca"}) {
            git(paquete, {"init", "-q"});
            confirmar(paquete);
        }
        escribir(
            "herramienta/CMakeLists.txt",
            "cmake_minimum_required(VERSION 3.25)\n"
            "project(herramienta CXX)\n"
            "add_executable(herramienta main.cpp)\n"
            "target_include_directories(herramienta PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/..)\n");
        escribir("herramienta/main.cpp",
                 "#include \"_comun/saludo.h\"\n#include \"_marca/marca.h\"\n"
                 "int main() { return saludo()[0] == 'h' ? marca() : 1; }\n");
        // The script creates "compilando", then looks for "sigue" up to 3000 times, 0.01 seconds
        // apart. Once it is there, exec runs the compiler command received as arguments; if it
        // never comes, exit 1 fails the build instead of hanging it.
        escribir("lento.sh", "#!/bin/sh\n: > '" + (raiz_ / "compilando").string() +
                                 "'\nfor i in $(seq 3000); do\n  [ -e '" +
                                 (raiz_ / "sigue").string() +
                                 "' ] && exec \"$@\"\n  sleep 0.01\ndone\nexit 1\n");
        fs::permissions(raiz_ / "lento.sh", fs::perms::owner_all);
        const auto configurado =
            correr({VENDRASIL_CMAKE, "-S", (raiz_ / "herramienta").string(), "-B", compilacion(),
                    "-G", "Ninja", std::string("-DCMAKE_CXX_COMPILER=") + VENDRASIL_COMPILADOR,
                    "-DCMAKE_CXX_COMPILER_LAUNCHER=" + (raiz_ / "lento.sh").string()});
        EXPECT_EQ(configurado.codigo, 0) << configurado.salida << configurado.errores;
    }

    void escribir(const std::string& relativa, const std::string& contenido) const {
        fs::create_directories((raiz_ / relativa).parent_path());
        pruebas::escribir_archivo(raiz_ / relativa, contenido);
    }
    // The identity goes on the command line, so commits work on a machine without git settings.
    // The output is cut to 7 characters, which turns the full hash of rev-parse into the short
    // form the guard prints; empty output stays empty.
    std::string git(const std::string& paquete, std::vector<std::string> argumentos) const {
        std::vector<std::string> orden{"git",
                                       "-C",
                                       (raiz_ / paquete).string(),
                                       "-c",
                                       "user.name=Prueba",
                                       "-c",
                                       "user.email=p@vendrasil.example"};
        orden.insert(orden.end(), argumentos.begin(), argumentos.end());
        const auto terminado = correr(orden);
        EXPECT_EQ(terminado.codigo, 0) << terminado.errores;
        return terminado.salida.substr(0, 7);
    }
    // Something must have changed beforehand: git commit exits with an error when there is nothing
    // to commit.
    std::string confirmar(const std::string& paquete) const {
        git(paquete, {"add", "-A"});
        git(paquete, {"commit", "-q", "-m", "cambio"});
        return git(paquete, {"rev-parse", "HEAD"});
    }
    [[nodiscard]] std::string app() const { return (raiz_ / "herramienta").string(); }
    [[nodiscard]] std::string compilacion() const { return (raiz_ / "herramienta/build").string(); }
    [[nodiscard]] std::string foto() const { return (raiz_ / "foto.json").string(); }
    [[nodiscard]] std::string informe() const { return (raiz_ / "informe.xml").string(); }

    // Snapshot, build, and `durante` run while the compiler is held at its start.
    template <typename Accion>
    void compilar(Accion durante) const {
        // Markers from an earlier round must go: an old "compilando" would end the wait below too
        // soon, and an old "sigue" would not hold the compiler at all.
        fs::remove(raiz_ / "compilando");
        fs::remove(raiz_ / "sigue");
        const auto foto =
            correr({VENDRASIL_COMPILACION, "foto", "--raiz", app(), "--salida", this->foto()});
        EXPECT_EQ(foto.codigo, 0) << foto.errores;
        plataforma::Terminado construido;
        // The build runs in a thread because it blocks until this one writes "sigue". `construido`
        // is read only after the join, so the two threads never touch it together.
        std::thread hilo([&] { construido = correr({VENDRASIL_CMAKE, "--build", compilacion()}); });
        // Waits at most 3000 times 10 ms, about 30 seconds, for the compiler step to begin.
        for (int i = 0; i < 3000 && !fs::exists(raiz_ / "compilando"); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        durante();
        pruebas::escribir_archivo(raiz_ / "sigue", "");
        hilo.join();
        EXPECT_EQ(construido.codigo, 0) << construido.salida << construido.errores;
        const auto informe = correr({VENDRASIL_INFORME_DEPS, compilacion(), this->informe()});
        EXPECT_EQ(informe.codigo, 0) << informe.errores;
    }

    [[nodiscard]] plataforma::Terminado exigir(bool con_informe) const {
        std::vector<std::string> orden{
            VENDRASIL_COMPILACION, "exigir", "--foto", foto(), "--raiz", app()};
        if (con_informe) {
            orden.insert(orden.end(), {"--informe", informe()});
        }
        return correr(orden);
    }

  private:
    pruebas::CarpetaTemporal raiz_;
};

TEST(GuardiaDeCompilacion, SoloUnCambioDeLoQueElBinarioConsumioLoDetiene) {
    const Portafolio portafolio;
    portafolio.compilar([&] {
        portafolio.escribir("_ui/tema.h", "inline int tema() { return 2; }\n");
        portafolio.escribir("_comun/sin_usar.h", "// cambiado\n");
    });
    auto exigido = portafolio.exigir(true);
    EXPECT_EQ(exigido.codigo, 0) << exigido.errores;

    const std::string antes = portafolio.git("_comun", {"rev-parse", "HEAD"});
    std::string despues;
    // main.cpp has to change before the second round, or Ninja would have nothing to compile and
    // the launcher would never create "compilando".
    portafolio.escribir("herramienta/main.cpp",
                        "#include \"_comun/saludo.h\"\n#include \"_marca/marca.h\"\n"
                        "int main() { return saludo()[0] == 'h' ? marca() : 2; }\n");
    portafolio.compilar([&] {
        portafolio.escribir("_comun/saludo.h", "inline const char* saludo() { return \"hey\"; }\n");
        despues = portafolio.confirmar("_comun");
    });
    // Both hashes are the 7-character ones from git(): HEAD before the round and the commit made
    // while the compiler was held.
    const std::string linea = "\n  _comun: cambió saludo.h (" + antes + " -> " + despues + ")";
    exigido = portafolio.exigir(true);
    EXPECT_EQ(exigido.codigo, 3);
    EXPECT_EQ(exigido.errores, std::string(MENSAJE) + linea + "\n");

    // Without the report every file counts, and the message says how to make it precise.
    exigido = portafolio.exigir(false);
    EXPECT_EQ(exigido.codigo, 3);
    EXPECT_EQ(exigido.errores,
              std::string(MENSAJE) + linea +
                  "\n  (Sin el informe del compilador se comparó cada paquete entero, más de lo "
                  "que este binario usa. Para comparar solo lo que consumió, haga que el "
                  "compilador escriba su informe en una ruta «<ruta>.xml» y pase esa ruta a "
                  "exigir_que_no_cambio como informe=<esa ruta>.)\n");
}

}  // namespace
