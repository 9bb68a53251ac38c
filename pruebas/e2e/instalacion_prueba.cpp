// Installation and self-update from end to end: a manifest signed with the test key and the
// installers it names are served by the loopback HTTPS server; the hub's own opener (which
// trusts only the test authority beside this program) fetches them, the review judges the real
// PE files, inno-simulado plays each installer, and the file-backed registry gives the verdict.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "herramientas/firmar-manifiesto/firmante.h"
#include "herramientas/servidor-https-prueba/servidor.h"
#include "hub/nucleo/autoactualizacion.h"
#include "hub/nucleo/instalador.h"
#include "hub/nucleo/manifiesto.h"
#include "hub/nucleo/red.h"
#include "plataforma/procesos.h"
#include "plataforma/registro.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/apoyo/claves.h"
#include "pruebas/apoyo/diario_simulado.h"
#include "pruebas/hub/nucleo/instalacion_apoyo.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace instalador = hub::nucleo::instalador;
namespace autoactualizacion = hub::nucleo::autoactualizacion;
namespace manifiesto = hub::nucleo::manifiesto;
using instalador::Resultado;
using manifiesto::Publicada;

// An empty name yields the folder itself, to which the callers append an installer's file name.
fs::path instaladores() {
    return pruebas::instalacion::instalador_de_prueba("");
}

std::string sha256_de(const fs::path& archivo) {
    return pruebas::instalacion::sha256(pruebas::leer_archivo(archivo));
}

// Polls every 50 ms until the condition holds or the time is up. The last check, after the
// deadline, counts a condition that came true during the final sleep. The steady clock keeps
// changes of the system time from stretching or cutting the wait.
template <typename Condicion>
bool llega(Condicion condicion, std::chrono::milliseconds plazo = 10s) {
    const auto fin = std::chrono::steady_clock::now() + plazo;
    while (std::chrono::steady_clock::now() < fin) {
        if (condicion()) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return condicion();
}

// The processes, other than this one, whose environment carries `marca`: this test's installers
// and whatever they started.
std::set<int> procesos_con(const std::string& marca) {
    std::set<int> hallados;
    for (const auto& entrada : fs::directory_iterator("/proc")) {
        const std::string nombre = entrada.path().filename().string();
        // Only names made of digits are processes. That test comes first, so stoi never sees a
        // name such as "self", on which it would throw.
        if (nombre.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(nombre) == ::getpid()) {
            continue;
        }
        // A process may end between the listing and this read, or its environment may not be
        // readable; the content is then empty and does not match.
        std::ifstream entorno(entrada.path() / "environ", std::ios::binary);
        std::ostringstream contenido;
        contenido << entorno.rdbuf();
        if (contenido.str().find(marca) != std::string::npos &&
            plataforma::vivo(std::stoi(nombre))) {
            hallados.insert(std::stoi(nombre));
        }
    }
    return hallados;
}

// Gives each test a folder of its own and points the registry, APPDATA, TEMP and the simulator's
// journal into it, so nothing is left over from one test to the next. Tests publish entries, call
// the hub's code as it is, and then look at the journal, the registry and the folders for what
// happened.
class Instalacion : public testing::Test {
  protected:
    // The server asks for the manifest through the callback on request, so a manifest published
    // after the server started is the one it serves.
    Instalacion()
        : servidor_(servidor_https_prueba::Autoridad::cargar(VENDRASIL_AUTORIDAD_DE_PRUEBA),
                    {.archivos = instaladores(), .manifiesto = [this] { return manifiesto_; }}) {
        // TEMP already names this folder, and the later is_empty checks throw if it does not
        // exist.
        fs::create_directories(temporal_);
    }

    // The entry of `archivo` as the maker would publish it, digest included.
    [[nodiscard]] nlohmann::json entrada(const std::string& clave, const std::string& version,
                                         const std::string& archivo,
                                         const std::optional<std::string>& sha = {}) const {
        // `sha` stands in for the real digest when a test wants a mismatch. The real one is
        // computed in either case, so `archivo` must exist even then.
        return {{"clave", clave},
                {"version", version},
                {"url", servidor_.url("/archivos/" + archivo)},
                {"sha256", sha.value_or(sha256_de(instaladores() / archivo))}};
    }

    // Publishes the entries in a manifest signed with the test key and reads it back over
    // HTTPS, as the hub does.
    std::vector<Publicada> publicar(const std::vector<nlohmann::json>& entradas) {
        const herramientas::firmante::Firmante firmante(pruebas::claves::privada());
        manifiesto_ = firmante.sobre_firmado({{"aplicaciones", entradas}});
        // The manifest goes through the hub's own HTTPS code and is then checked with the test's
        // public key, so both the transport and the signature take part before an entry reaches a
        // test.
        auto respuesta =
            hub::nucleo::red::abrir(servidor_.url("/manifiesto"), manifiesto::ESPERA_SEGUNDOS);
        return manifiesto::detalle::leer_con_clave(respuesta.leer_todo(),
                                                   pruebas::claves::publica_b64());
    }

    Publicada publicada(const std::string& clave, const std::string& version,
                        const std::string& archivo, const std::optional<std::string>& sha = {}) {
        auto leidas = publicar({entrada(clave, version, archivo, sha)});
        EXPECT_EQ(leidas.size(), 1U);
        // at() throws on an empty list, so a manifest that yields nothing ends the test here
        // instead of reading past the end.
        return leidas.at(0);
    }

    // Each run of the simulator: its arguments, descriptors and session.
    [[nodiscard]] std::vector<nlohmann::json> corridas() const {
        return pruebas::corridas_del_simulador(diario_);
    }

    // Reads DisplayVersion from the program's Uninstall entry. A system_error while opening or
    // reading counts as not registered, which is how the tests see that an installer left no
    // trace.
    [[nodiscard]] std::optional<std::string> version_registrada(const std::string& entrada) const {
        try {
            const auto clave = plataforma::registro::del_sistema()->abrir(
                plataforma::registro::Raiz::usuario_actual,
                "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + entrada);
            return clave->valor("DisplayVersion").texto;
        } catch (const std::system_error&) {
            return std::nullopt;
        }
    }

    // The order of these members matters: the paths and variables below are built from casa_, so
    // it comes first. The server is last, so it is destroyed before manifiesto_, which its
    // callback reads.
    pruebas::CarpetaTemporal casa_;
    fs::path temporal_ = casa_ / "temp";
    fs::path diario_ = casa_ / "diario.jsonl";
    // Written as NAME=value because that is how it appears in /proc/<pid>/environ. The value is
    // the test's own folder name, so processes of another test do not match.
    std::string marca_ = "VENDRASIL_MARCA_E2E=" + casa_.ruta().filename().string();
    pruebas::VariableTemporal registro_{"VENDRASIL_REGISTRO", (casa_ / "registro").string()};
    pruebas::VariableTemporal datos_{"APPDATA", (casa_ / "datos").string()};
    pruebas::VariableTemporal temp_{"TEMP", temporal_.string()};
    // Makes inno-simulado the program that starts the installers, since Linux cannot run a Windows
    // executable directly.
    pruebas::VariableTemporal lanzador_{plataforma::VARIABLE_LANZADOR, VENDRASIL_INNO_SIMULADO};
    pruebas::VariableTemporal diario_simulado_{"VENDRASIL_DIARIO_SIMULADO", diario_.string()};
    // Sets the variable that marca_ looks for; the installers and whatever they start inherit it.
    pruebas::VariableTemporal marca_en_entorno_{"VENDRASIL_MARCA_E2E",
                                                casa_.ruta().filename().string()};
    std::string manifiesto_;
    servidor_https_prueba::Servidor servidor_;
};

TEST_F(Instalacion, UnaInstalacionCorrectaQuedaEnElRegistroYNoDejaElInstalador) {
    const auto resultado = instalador::poner(publicada("miravol", "1.4.0", "miravol-correcto.exe"));
    EXPECT_EQ(resultado, (Resultado{.clave = "miravol",
                                    .version_pedida = "1.4.0",
                                    .version_final = "1.4.0",
                                    .instalado = true,
                                    .detalle = "instalada la 1.4.0"}));
    EXPECT_EQ(version_registrada("Miravol_is1"), "1.4.0");
    EXPECT_TRUE(fs::exists(casa_ / "datos" / "Programs" / "Miravol" / "Miravol.exe"));
    const auto vistas = corridas();
    ASSERT_EQ(vistas.size(), 1U);
    const auto argumentos = vistas[0]["argumentos"].get<std::vector<std::string>>();
    ASSERT_EQ(argumentos.size(), 4U);
    // The downloaded file is named from the key and version of the entry, not from the URL, which
    // ends in miravol-correcto.exe.
    EXPECT_EQ(fs::path(argumentos[0]).filename(), "miravol-1.4.0.exe");
    EXPECT_EQ(std::vector(argumentos.begin() + 1, argumentos.end()),
              (std::vector<std::string>{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART"}));
    // An empty folder proves both removals: a leftover subfolder would count as content even with
    // nothing in it.
    EXPECT_TRUE(fs::is_empty(temporal_)) << "el instalador y su carpeta se quitan";
}

TEST_F(Instalacion, UnHashEquivocadoNoEjecutaNadaNiDejaElArchivo) {
    // As long as a real SHA-256 in hexadecimal, so the entry is well formed and fails only when
    // compared with the download.
    const std::string falso(64, 'a');
    const auto entrada = publicada("miravol", "1.4.0", "miravol-correcto.exe", falso);
    try {
        (void)instalador::poner(entrada);
        FAIL() << "se aceptó un instalador cuyo hash no es el del manifiesto";
    } catch (const instalador::NoSeInstalo& error) {
        // The message shows the first 16 characters of both digests. The second is computed from
        // the served file, so rebuilding the installers does not break the test.
        EXPECT_EQ(std::string(error.what()),
                  "lo que se bajó no es lo que el manifiesto dice: se esperaba aaaaaaaaaaaaaaaa… "
                  "y llegó " +
                      sha256_de(instaladores() / "miravol-correcto.exe").substr(0, 16) +
                      "…. No se ejecuta.");
    }
    // The digest is checked before anything runs, so the simulator's journal must be empty and the
    // registry untouched.
    EXPECT_TRUE(corridas().empty()) << "el instalador no se ejecutó";
    EXPECT_TRUE(fs::is_empty(temporal_)) << "ni el archivo ni su carpeta quedan";
    EXPECT_EQ(version_registrada("Miravol_is1"), std::nullopt);
}

TEST_F(Instalacion, UnInstaladorSinElIconoDeLaMarcaNoSeEjecuta) {
    try {
        (void)instalador::poner(publicada("miravol", "1.4.0", "miravol-sin-icono.exe"));
        FAIL() << "se ejecutó un instalador sin el icono de la marca";
    } catch (const instalador::NoSeInstalo& error) {
        // The digest is the right one here, so the download is accepted and it is the review of
        // the file that refuses it. Only the start of the message is compared, as the reasons
        // follow it.
        EXPECT_TRUE(std::string(error.what())
                        .starts_with("el instalador bajado no parece de "
                                     "Vendrasil:\n  "))
            << error.what();
    }
    EXPECT_TRUE(corridas().empty());
    EXPECT_TRUE(fs::is_empty(temporal_));
}

struct CasoDeVeredicto {
    const char* instalador;
    Resultado esperado;
};

class Veredicto : public Instalacion, public testing::WithParamInterface<CasoDeVeredicto> {};

// All cases ask for 1.4.0. An exit code of 0 without an entry counts as not installed, a code of 7
// with 1.4.0 registered counts as installed, and an entry that stays at 1.3.0 counts as not
// applied.
TEST_P(Veredicto, ElRegistroDecideNoElCodigoDeSalida) {
    const auto& caso = GetParam();
    EXPECT_EQ(instalador::poner(publicada("miravol", "1.4.0", caso.instalador)), caso.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Veredicto,
    testing::Values(
        CasoDeVeredicto{"miravol-sin-registro.exe",
                        {.clave = "miravol",
                         .version_pedida = "1.4.0",
                         .version_final = std::nullopt,
                         .instalado = false,
                         .detalle = "el instalador salió con 0 y Windows no lo registra: no "
                                    "quedó instalado"}},
        CasoDeVeredicto{"miravol-codigo-7.exe",
                        {.clave = "miravol",
                         .version_pedida = "1.4.0",
                         .version_final = "1.4.0",
                         .instalado = true,
                         .detalle = "instalada la 1.4.0"}},
        CasoDeVeredicto{"miravol-queda-vieja.exe",
                        {.clave = "miravol",
                         .version_pedida = "1.4.0",
                         .version_final = "1.3.0",
                         .instalado = false,
                         .detalle = "quedó la 1.3.0 y se pedía la 1.4.0: la instalación no se "
                                    "aplicó"}}),
    [](const testing::TestParamInfo<CasoDeVeredicto>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so
        // "miravol-codigo-7.exe" becomes "miravol_codigo_7".
        std::string nombre = fs::path(info.param.instalador).stem().string();
        std::replace(nombre.begin(), nombre.end(), '-', '_');
        return nombre;
    });

TEST_F(Instalacion, UnInstaladorQueSeCuelgaTerminaConTodoSuGrupo) {
    // The real runner with a short limit in place of fifteen minutes.
    const instalador::Correr con_limite_corto = [](const std::vector<std::string>& orden,
                                                   std::chrono::seconds timeout, bool check) {
        // Checks that the installer code asks for its usual limit and for no exception on a bad
        // exit code, before the 2 seconds below replace that limit.
        EXPECT_EQ(timeout, std::chrono::seconds(instalador::ESPERA_INSTALACION));
        EXPECT_FALSE(check);
        return instalador::Corrida{.returncode =
                                       plataforma::ejecutar(orden, {.limite = 2s}).codigo};
    };
    const auto entrada = publicada("miravol", "1.4.0", "miravol-se-cuelga.exe");
    // The installer has left its helper running by the time the limit passes.
    EXPECT_THROW((void)instalador::poner(entrada, {.correr = con_limite_corto}),
                 plataforma::TiempoAgotado);
    // Killed processes may take a moment to disappear, hence the polling. The helper inherited the
    // mark, so it is found even though the installer that started it has ended.
    EXPECT_TRUE(llega([&] { return procesos_con(marca_).empty(); }))
        << "queda vivo algún proceso del instalador";
    EXPECT_EQ(version_registrada("Miravol_is1"), std::nullopt);
    // The time limit leaves `poner` as an exception, and the download must be removed on that path
    // too.
    EXPECT_TRUE(fs::is_empty(temporal_));
}

TEST_F(Instalacion, EnUnaTandaUnoFallaYLosDemasSeInstalan) {
    // The middle entry carries a wrong digest, so the batch has a success before the failure and
    // another after it.
    const auto entradas =
        publicar({entrada("miravol", "1.4.0", "miravol-correcto.exe"),
                  entrada("brelo", "2.1.0", "brelo-correcto.exe", std::string(64, 'b')),
                  entrada("quima", "3.0.2", "quima-correcto.exe")});
    ASSERT_EQ(entradas.size(), 3U);
    std::vector<std::tuple<std::size_t, std::size_t, std::string>> avisos;
    const auto resultados = instalador::poner_varias(
        entradas, [&](std::size_t i, std::size_t total, const Publicada& actual) {
            avisos.emplace_back(i, total, actual.clave);
        });
    // Notices count from 1 and come for the failing entry too, so the user sees "2 of 3" for
    // brelo.
    EXPECT_EQ(avisos, (std::vector<std::tuple<std::size_t, std::size_t, std::string>>{
                          {1, 3, "miravol"}, {2, 3, "brelo"}, {3, 3, "quima"}}));
    ASSERT_EQ(resultados.size(), 3U);
    EXPECT_TRUE(resultados[0].instalado);
    // A failure becomes a result in its own place, not an exception that would end the batch; the
    // results keep the order of the entries.
    EXPECT_EQ(resultados[1].clave, "brelo");
    EXPECT_FALSE(resultados[1].instalado);
    EXPECT_EQ(resultados[1].version_final, std::nullopt);
    EXPECT_TRUE(resultados[1].detalle.starts_with(
        "lo que se bajó no es lo que el manifiesto dice: se esperaba bbbbbbbbbbbbbbbb…"))
        << resultados[1].detalle;
    EXPECT_EQ(resultados[2], (Resultado{.clave = "quima",
                                        .version_pedida = "3.0.2",
                                        .version_final = "3.0.2",
                                        .instalado = true,
                                        .detalle = "instalada la 3.0.2"}));
    // Three entries but two runs: brelo was refused before it could start.
    EXPECT_EQ(corridas().size(), 2U);
}

TEST_F(Instalacion, DesdeUnArchivoConBlancosSeEjecutaUnaCopiaRevisada) {
    // Blanks and parentheses in folder and file name would split or break the command if it ever
    // went through a shell unquoted.
    const auto elegido = casa_ / "Mis descargas" / "Instalador de Miravol (copia).exe";
    fs::create_directories(elegido.parent_path());
    fs::copy_file(instaladores() / "miravol-correcto.exe", elegido);
    const auto antes = pruebas::leer_archivo(elegido);

    // No version is passed and no manifest is published, so the 1.4.0 in the result has to come
    // from the installer itself.
    const auto resultado = instalador::poner_desde_archivo("miravol", elegido);

    EXPECT_EQ(resultado, (Resultado{.clave = "miravol",
                                    .version_pedida = "1.4.0",
                                    .version_final = "1.4.0",
                                    .instalado = true,
                                    .detalle = "instalada la 1.4.0"}));
    EXPECT_EQ(pruebas::leer_archivo(elegido), antes) << "el archivo del usuario no se toca";
    const auto vistas = corridas();
    ASSERT_EQ(vistas.size(), 1U);
    const fs::path ejecutado = vistas[0]["argumentos"][0].get<std::string>();
    EXPECT_EQ(ejecutado.filename(), elegido.filename()) << "la ruta llega como un solo argumento";
    EXPECT_NE(ejecutado, elegido) << "se ejecuta la copia revisada, no el original";
    // The copy sits in a folder of its own inside TEMP, hence two steps up: TEMP, folder, file.
    EXPECT_EQ(ejecutado.parent_path().parent_path(), temporal_);
    EXPECT_FALSE(fs::exists(ejecutado.parent_path())) << "la copia y su carpeta se quitan";
}

TEST_F(Instalacion, ElSimuladorAtiendeLasOrdenesDeInnoSetup) {
    struct Caso {
        std::vector<std::string> argumentos;
        int codigo;
        std::string en_errores;  // empty: nothing written there
        bool registra;
    };
    const auto correcto = (instaladores() / "miravol-correcto.exe").string();
    const auto codigo_7 = (instaladores() / "miravol-codigo-7.exe").string();
    // Run without switches, the installer shows its wizard text; "/silent" hides it, also in lower
    // case. A failing installer still reports its message under /VERYSILENT, and /SUPPRESSMSGBOXES
    // is what silences it. The last file has no SIMULACION resource, so it ends with 1 and
    // registers nothing.
    const std::vector<Caso> casos{
        {{correcto}, 0, "[Asistente] Instalación de Miravol.", true},
        {{correcto, "/silent"}, 0, "", true},
        {{codigo_7, "/VERYSILENT"},
         7,
         "[Mensaje del instalador] No se pudo crear el acceso directo.",
         true},
        {{codigo_7, "/VERYSILENT", "/SUPPRESSMSGBOXES"}, 7, "", true},
        {{(fs::path(VENDRASIL_FIXTURAS_PE) / "marca-64.exe").string(), "/VERYSILENT"},
         1,
         "no lleva el recurso SIMULACION",
         false},
    };
    for (const auto& caso : casos) {
        // Clears the registry between cases, or the entry from one run would pass for the result
        // of the next.
        fs::remove_all(casa_ / "registro");
        std::vector<std::string> orden{VENDRASIL_INNO_SIMULADO};
        orden.insert(orden.end(), caso.argumentos.begin(), caso.argumentos.end());
        const auto hecho = plataforma::ejecutar(orden, {.limite = 60s, .capturar = true});
        const std::string que = caso.argumentos.back();
        EXPECT_EQ(hecho.codigo, caso.codigo) << que;
        if (caso.en_errores.empty()) {
            EXPECT_EQ(hecho.errores, "") << que;
        } else {
            EXPECT_NE(hecho.errores.find(caso.en_errores), std::string::npos)
                << que << ": " << hecho.errores;
        }
        EXPECT_EQ(version_registrada("Miravol_is1").has_value(), caso.registra) << que;
    }
}

TEST_F(Instalacion, LaAutoactualizacionArrancaDesprendidaYSobreviveASuPadre) {
    // The entry is not published: its URL and digest go straight to the helper program as
    // arguments.
    const auto hub = entrada("hub", "9.0.0", "hub-nuevo.exe");
    // A temporary folder with blanks in its name: the path must still arrive as one argument.
    const auto con_blancos = casa_ / "Archivos temporales";
    fs::create_directories(con_blancos);
    // Replaces the fixture's TEMP for this test, so the download lands in the folder with blanks.
    const pruebas::VariableTemporal temp("TEMP", con_blancos.string());
    // The update is prepared in a separate process so that the installer's parent really ends,
    // which this test process could not do itself.
    const auto padre =
        plataforma::ejecutar({VENDRASIL_ACTUALIZAR_Y_SALIR, hub["url"].get<std::string>(),
                              hub["sha256"].get<std::string>(), "9.0.0"},
                             {.limite = 60s, .capturar = true});
    ASSERT_EQ(padre.codigo, 0) << padre.errores;
    // The program prints the download's path on its first line. Without a line break find gives
    // npos, and substr then takes the whole output.
    const fs::path bajado = padre.salida.substr(0, padre.salida.find('\n'));
    EXPECT_EQ(bajado.parent_path().parent_path(), con_blancos);
    // The parent has ended; the installer is still in its delay.
    EXPECT_TRUE(corridas().empty());
    // Longer than the usual 10 seconds, because the installer first sits out its own delay.
    ASSERT_TRUE(llega([&] { return !corridas().empty(); }, 30s))
        << "el instalador no sobrevivió a su padre";
    const auto vista = corridas().at(0);
    // The update uses other switches than an ordinary installation: no /SUPPRESSMSGBOXES, and
    // /RESTARTAPPLICATIONS so that the hub comes back afterwards.
    EXPECT_EQ(vista["argumentos"].get<std::vector<std::string>>(),
              (std::vector<std::string>{bajado.string(), "/VERYSILENT", "/NORESTART",
                                        "/RESTARTAPPLICATIONS"}));
    // Only the three standard descriptors may be open: any other inherited from the hub would stay
    // open for as long as the installer runs.
    EXPECT_EQ(vista["descriptores"].get<std::vector<int>>(), (std::vector<int>{0, 1, 2}));
    // In a session of its own the installer does not depend on the terminal or process group of
    // the parent that has ended.
    EXPECT_TRUE(vista["sesion_propia"].get<bool>());
    EXPECT_TRUE(fs::exists(bajado)) << "el instalador no se borra: aún debe arrancar";
}

TEST_F(Instalacion, LaAutoactualizacionEntregaSusArgumentosPorSeparado) {
    const auto hub = publicada("hub", "9.0.0", "hub-nuevo.exe");
    const auto carpeta = casa_ / "con blancos";
    std::vector<std::vector<std::string>> recibidas;
    // With `correr` given, the command goes to the callback instead of starting a process, so the
    // test can compare the arguments one by one.
    const auto ruta = autoactualizacion::preparar(
        hub, {.carpeta = carpeta, .correr = [&](const std::vector<std::string>& orden) {
                  recibidas.push_back(orden);
              }});
    EXPECT_EQ(ruta, carpeta / "hub-9.0.0.exe");
    // One call with four separate strings: the path keeps its blank inside the first and needs no
    // quotes.
    EXPECT_EQ(recibidas,
              (std::vector<std::vector<std::string>>{
                  {ruta.string(), "/VERYSILENT", "/NORESTART", "/RESTARTAPPLICATIONS"}}));
    EXPECT_TRUE(corridas().empty()) << "con correr no se inicia nada";
}

TEST_F(Instalacion, LaAutoactualizacionConHashEquivocadoNoArrancaNada) {
    const auto hub = publicada("hub", "9.0.0", "hub-nuevo.exe", std::string(64, 'c'));
    try {
        (void)autoactualizacion::preparar(hub);
        FAIL() << "se aceptó un instalador del hub cuyo hash no es el del manifiesto";
    } catch (const autoactualizacion::NoSePudoActualizar& error) {
        EXPECT_EQ(std::string(error.what()),
                  "lo que se bajó no es lo que el manifiesto dice: se esperaba cccccccccccccccc… "
                  "y llegó " +
                      sha256_de(instaladores() / "hub-nuevo.exe").substr(0, 16) +
                      "…. No se ejecuta.");
    }
    // An update starts detached, so one launched by mistake would not appear at once; the pause
    // gives it some time to reach the journal.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(corridas().empty());
    EXPECT_TRUE(fs::is_empty(temporal_)) << "ni el archivo ni su carpeta quedan";
}

TEST_F(Instalacion, LaAutoactualizacionRechazadaPorLaRevisionBorraElInstaladorYSuCarpeta) {
    // The digest matches, so the refusal comes from the review, after the file is already on disk
    // and has to be removed.
    const auto hub = publicada("hub", "9.0.0", "hub-sin-icono.exe");
    try {
        (void)autoactualizacion::preparar(hub);
        FAIL() << "se aceptó un instalador del hub sin el icono de la marca";
    } catch (const autoactualizacion::NoSePudoActualizar& error) {
        EXPECT_TRUE(std::string(error.what())
                        .starts_with("el instalador bajado no parece de "
                                     "Vendrasil:\n  "))
            << error.what();
    }
    EXPECT_TRUE(fs::is_empty(temporal_));
    EXPECT_TRUE(corridas().empty());
}

}  // namespace
