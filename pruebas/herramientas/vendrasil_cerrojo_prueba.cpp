#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "herramientas/vendrasil-cerrojo/orden.h"
#include "plataforma/procesos.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/herramientas/orden_de_prueba.h"
#include "vendrasil_comun/cerrojo.h"

namespace {

namespace fs = std::filesystem;
namespace orden = herramientas::vendrasil_cerrojo;
using namespace std::chrono_literals;

pruebas::Salida correr(const std::vector<std::string>& argumentos) {
    return pruebas::correr(orden::ejecutar, argumentos);
}

fs::path lock_por_omision() {
    return vendrasil_comun::cerrojo::carpeta() / "compilacion.lock";
}

// Runs `orden` (the real wrapper) on a thread of its own, its exit code into `codigo`, and comes
// back once the command has made the file `listo`, that is, once it builds under the lock.
std::thread en_marcha(std::vector<std::string> orden, std::chrono::milliseconds limite, int& codigo,
                      const fs::path& listo) {
    std::thread hilo([orden = std::move(orden), limite, &codigo] {
        try {
            codigo = plataforma::ejecutar(orden, {.limite = limite}).codigo;
        } catch (const std::exception& fallo) {
            ADD_FAILURE() << fallo.what();
        }
    });
    for (int i = 0; i < 2000 && !fs::exists(listo); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    return hilo;
}

vendrasil_comun::cerrojo::detalle::Titular titular_del_cerrojo() {
    return vendrasil_comun::cerrojo::detalle::quien(lock_por_omision(),
                                                    std::chrono::system_clock::now());
}

TEST(VendrasilCerrojo, LosArgumentosMalFormadosDanElUso) {
    const std::vector<std::vector<std::string>> casos = {
        {},
        {"--quien"},
        {"--quien", "A", "true"},
        {"--quien", "A", "--"},
        {"--nombre", "n", "--", "true"},
        {"--quien", "A", "--espera-max", "-5", "--", "true"},
        {"--quien", "A", "--espera-max", "10m", "--", "true"},
        {"--quien", "A", "--nombre", "../fuera", "--", "true"},
        {"--quien", "A", "--otra", "x", "--", "true"},
    };
    for (const auto& argumentos : casos) {
        const auto resultado = correr(argumentos);
        EXPECT_EQ(resultado.codigo, orden::USO);
        EXPECT_TRUE(resultado.error.starts_with("Uso: vendrasil-cerrojo --quien TEXTO"));
    }
}

TEST(VendrasilCerrojo, CorreLaOrdenBajoElCerrojoYTerminaConSuCodigo) {
    const auto resultado = correr({"--quien", "Quima", "--", "sh", "-c",
                                   "test \"$(sed -n 2p \"$1\")\" = Quima && exit 7", "sh",
                                   lock_por_omision().string()});
    EXPECT_EQ(resultado.codigo, 7);
    EXPECT_EQ(resultado.salida, "");
    EXPECT_FALSE(fs::exists(lock_por_omision()));
    EXPECT_EQ(correr({"--quien", "A", "--", "/no/existe/programa"}).codigo, orden::NO_SE_INICIO);
    EXPECT_FALSE(fs::exists(lock_por_omision()));
}

TEST(VendrasilCerrojo, ConElCerrojoTomadoSeRindeConSuPropioCodigo) {
    const auto tomado = vendrasil_comun::cerrojo::tomar(
        "Brelo 2.0", {.nombre = "firma", .avisar = [](const std::string&) {}});
    const auto resultado =
        correr({"--quien", "otra", "--nombre", "firma", "--espera-max", "0", "--", "true"});
    EXPECT_EQ(resultado.codigo, orden::ESPERA_AGOTADA);
    EXPECT_EQ(resultado.salida, "  esperando: «Brelo 2.0» está compilando\n");
    EXPECT_EQ(resultado.error,
              "«Brelo 2.0» lleva compilando más de 0 minutos. No se compila encima para no "
              "perder las dos.\n");
}

// Runs the real wrapper, started through `delante` when given, over a command that builds until
// it is ended; once the command holds the lock, sends the wrapper `senales` in order. Gives the
// wrapper's exit code.
int senalado(const std::vector<std::string>& delante, const std::vector<int>& senales) {
    const pruebas::CarpetaTemporal carpeta;
    const auto listo = carpeta / "listo";
    std::vector<std::string> orden = delante;
    orden.insert(orden.end(), {VENDRASIL_CERROJO, "--quien", "larga", "--", "sh", "-c",
                               ": > \"$1\"; while :; do sleep 0.05; done", "sh", listo.string()});
    int codigo = 0;
    std::thread envoltorio = en_marcha(orden, 30s, codigo, listo);
    const auto titular = titular_del_cerrojo();
    EXPECT_EQ(titular.nombre, "larga");
    for (const int senal : senales) {
        if (titular.pid > 0) {
            ::kill(static_cast<pid_t>(titular.pid), senal);
        }
    }
    envoltorio.join();
    return codigo;
}

// A termination asked of the wrapper, or the hang-up of its terminal, reaches the command, and
// the lock is let go only once the command has ended. A wrapper that ended first would leave the
// command building under a lock that reads as abandoned.
TEST(VendrasilCerrojo, PasaLaSenalALaOrdenYSueltaElCerrojo) {
    for (const int senal : {SIGTERM, SIGHUP}) {
        EXPECT_EQ(senalado({}, {senal}), orden::POR_SENAL + senal);
        EXPECT_FALSE(fs::exists(lock_por_omision()));
    }
}

// Started with the hang-up ignored (as nohup starts a build), the wrapper keeps ignoring it: the
// command builds on, and a later termination still reaches it.
TEST(VendrasilCerrojo, UnaSenalQueSeIgnorabaNoPasaALaOrden) {
    EXPECT_EQ(senalado({"sh", "-c", "trap '' HUP; exec \"$0\" \"$@\""}, {SIGHUP, SIGTERM}),
              orden::POR_SENAL + SIGTERM);
    EXPECT_FALSE(fs::exists(lock_por_omision()));
}

// A wrapper killed outright (SIGKILL: nothing of it runs any more) takes its command with it, and
// the next build's command never runs beside the first's: the lock counts as held until the
// first command and what it started are gone.
TEST(VendrasilCerrojo, UnEnvoltorioMatadoSeLlevaSuOrdenYNadieCompilaAlLado) {
    const pruebas::CarpetaTemporal carpeta;
    const auto pids = carpeta / "pids";
    const auto listo = carpeta / "listo";
    int codigo = 0;
    std::thread primera = en_marcha(
        {VENDRASIL_CERROJO, "--quien", "primera", "--", "sh", "-c",
         "sleep 300 & echo $! $$ > \"$1\"; : > \"$2\"; wait", "sh", pids.string(), listo.string()},
        60s, codigo, listo);
    const auto titular = titular_del_cerrojo();
    ASSERT_EQ(titular.nombre, "primera");
    ::kill(static_cast<pid_t>(titular.pid), SIGKILL);
    primera.join();
    EXPECT_EQ(codigo, -SIGKILL);
    // Started the moment the first wrapper is gone. A process that has ended and waits to be
    // reaped is no longer building.
    const auto segunda = plataforma::ejecutar(
        {VENDRASIL_CERROJO, "--quien", "segunda", "--espera-max", "120", "--", "sh", "-c",
         "for p in $(cat \"$1\"); do e=$(sed 's/.*) //' /proc/$p/stat 2>/dev/null | cut -c1); "
         "[ -n \"$e\" ] && [ \"$e\" != Z ] && echo \"junto a $p\"; done; echo fin",
         "sh", pids.string()},
        {.limite = 90s, .capturar = true});
    EXPECT_EQ(segunda.codigo, 0) << segunda.errores;
    EXPECT_TRUE(segunda.salida.ends_with("fin\n")) << segunda.salida;
    EXPECT_EQ(segunda.salida.find("junto"), std::string::npos) << segunda.salida;
    EXPECT_FALSE(fs::exists(lock_por_omision()));
    // Whatever the outcome, nothing of the first build is left running.
    std::istringstream restos(pruebas::leer_archivo(pids));
    for (int pid = 0; restos >> pid;) {
        ::kill(pid, SIGKILL);
    }
}

}  // namespace
