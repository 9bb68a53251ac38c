/*
 * Runs real programs, many of them small shell scripts, through plataforma::ejecutar and
 * plataforma::iniciar_desprendido, and checks exit codes, captured streams, error texts and which
 * processes stay alive. Scripts report their pids through files in a temporary folder; the tests
 * then use /proc, plataforma::vivo or a file lock to see what still runs. Other processes change
 * that state in their own time, so such checks poll through llega. Where the caller itself has to
 * die, the test forks a child that makes the call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "plataforma/procesos.h"
#include "pruebas/apoyo/apoyo.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Processes of a group that have not ended (zombies waiting for their reaper have ended).
std::set<int> vivos_del_grupo(int grupo) {
    std::set<int> vivos;
    for (const auto& entrada : fs::directory_iterator("/proc")) {
        const std::string nombre = entrada.path().filename().string();
        // In /proc the process folders are the ones whose names are all digits.
        if (nombre.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream archivo(entrada.path() / "stat");
        std::string linea;
        // A process can end between the listing and this read; it is then skipped as gone.
        if (!std::getline(archivo, linea)) {
            continue;
        }
        // The command name stands in parentheses and may itself hold blanks or parentheses, so the
        // fields are counted from the last one. From "42 (a) b) S 1 42" this leaves "S 1 42":
        // state, parent and group.
        std::istringstream resto(linea.substr(linea.rfind(')') + 2));
        char estado = 0;
        int padre = 0;
        int su_grupo = 0;
        resto >> estado >> padre >> su_grupo;
        if (su_grupo == grupo && estado != 'Z' && estado != 'X') {
            vivos.insert(std::stoi(nombre));
        }
    }
    return vivos;
}

// Waits a bounded while for a condition that another process brings about.
template <typename Condicion>
bool llega(Condicion condicion) {
    // 200 tries 25 ms apart give about 5 seconds, plus the time the condition takes. The check
    // after the loop covers a change during the last sleep.
    for (int intento = 0; intento < 200; ++intento) {
        if (condicion()) {
            return true;
        }
        std::this_thread::sleep_for(25ms);
    }
    return condicion();
}

// A descriptor that a careless start would hand on to the child.
class DescriptorHeredable {
  public:
    // Opened without O_CLOEXEC, so the descriptor would survive an exec unless the code that
    // starts the program closes it.
    DescriptorHeredable() : fd_(::open("/dev/null", O_RDONLY)) {}
    ~DescriptorHeredable() { ::close(fd_); }
    // A copy would close the same number twice, and by then it could belong to another file.
    DescriptorHeredable(const DescriptorHeredable&) = delete;
    DescriptorHeredable& operator=(const DescriptorHeredable&) = delete;
    [[nodiscard]] int fd() const { return fd_; }

  private:
    int fd_;
};

void programa_de_windows(const fs::path& ruta) {
    // The explicit length keeps the null byte, where a plain literal would end after three bytes.
    pruebas::escribir_archivo(ruta, std::string("MZ\x90\0", 4) + "resto de un PE");
}

TEST(Ejecutar, DevuelveElCodigoLaSalidaYLosErroresSinPasarPorUnaConsola) {
    plataforma::OpcionesEjecucion opciones{.entrada = "dato de entrada", .capturar = true};
    // The sh after the script is its $0, and the next two arguments become $1 and $2. They hold
    // blanks, a semicolon and a command substitution, which must arrive as plain text. printf
    // repeats its format for each one, hence the two pairs of bars.
    const auto hecho =
        plataforma::ejecutar({"/bin/sh", "-c", R"(cat; printf '|%s|' "$1" "$2" >&2; exit 3)", "sh",
                              "a b; ls", "$(id) *"},
                             opciones);
    EXPECT_EQ(hecho.codigo, 3);
    EXPECT_EQ(hecho.salida, "dato de entrada");
    EXPECT_EQ(hecho.errores, "|a b; ls||$(id) *|");
}

TEST(Ejecutar, UnaSalidaDesbordadaSeGuardaHastaElTopeSinDetenerAlPrograma) {
    const auto tope = plataforma::TOPE_CAPTURA_BYTES;
    // The program writes four times what is kept. If reading stopped at the cap, the pipe would
    // fill and the program would block; the word on the error stream and code 4 show that it ran
    // to its end.
    const std::string guion =
        "head -c " + std::to_string(4 * tope) + " /dev/zero | tr '\\0' a; echo listo >&2; exit 4";
    const auto hecho =
        plataforma::ejecutar({"/bin/sh", "-c", guion}, {.limite = 60s, .capturar = true});
    EXPECT_EQ(hecho.codigo, 4);
    EXPECT_EQ(hecho.salida, std::string(tope, 'a'));
    EXPECT_EQ(hecho.errores, "listo\n");

    // A flood without end neither fills the memory nor hides the clock.
    EXPECT_THROW(
        (void)plataforma::ejecutar({"/bin/cat", "/dev/zero"}, {.limite = 500ms, .capturar = true}),
        plataforma::TiempoAgotado);
}

TEST(Ejecutar, UnaSenalDaSuNumeroNegativo) {
    // The shell sends the signal to itself, so it ends by SIGTERM and has no exit code of its own.
    const auto hecho = plataforma::ejecutar({"/bin/sh", "-c", "kill -TERM $$"});
    EXPECT_EQ(hecho.codigo, -SIGTERM);
}

TEST(Ejecutar, UsaSuEntornoYSuCarpetaYNoHeredaDescriptores) {
    const pruebas::CarpetaTemporal carpeta;
    const DescriptorHeredable heredable;
    // The shell looks for the descriptor's number among its own and adds a line if it is there,
    // which would break the exact comparison below. HOME prints as missing because the given
    // environment replaces the caller's instead of adding to it.
    const std::string guion =
        "echo \"$SOLO_ESTA\" \"${HOME:-sin casa}\"; pwd; test -e /proc/$$/fd/" +
        std::to_string(heredable.fd()) + " && echo heredado";
    const auto hecho = plataforma::ejecutar({"/bin/sh", "-c", guion},
                                            {.carpeta = carpeta.ruta(),
                                             .entorno = plataforma::Entorno{{"SOLO_ESTA", "sí"}},
                                             .capturar = true});
    EXPECT_EQ(hecho.salida, "sí sin casa\n" + fs::canonical(carpeta.ruta()).string() + "\n");
}

TEST(Ejecutar, ElTiempoAgotadoTerminaTodoElGrupo) {
    const pruebas::CarpetaTemporal carpeta;
    // The script writes its own pid here, which is also used below as the group number: the
    // program is expected to lead a group of its own.
    const auto archivo_pid = carpeta / "pid";
    // The child stays behind in the background, as an installer's helper would.
    const std::string guion = "echo $$ > '" + archivo_pid.string() + "'; sleep 60 & sleep 60";
    try {
        (void)plataforma::ejecutar({"/bin/sh", "-c", guion}, {.limite = 300ms});
        FAIL() << "no se agotó el tiempo";
    } catch (const plataforma::TiempoAgotado& error) {
        // The limit of 300 ms is told as 1 second, since the message speaks in whole seconds and 0
        // would mislead.
        EXPECT_EQ(std::string(error.what()),
                  "«/bin/sh» no terminó en 1 segundo y se detuvo junto con los procesos que "
                  "había iniciado.");
    }
    const int grupo = std::stoi(pruebas::leer_archivo(archivo_pid));
    EXPECT_TRUE(llega([&] { return vivos_del_grupo(grupo).empty(); }));
}

TEST(Ejecutar, ElTiempoAgotadoNombraAlProgramaDeWindowsYNoASuLanzador) {
    const pruebas::CarpetaTemporal carpeta;
    // The launcher ignores its arguments and sleeps past the limit, so the run through it has to
    // time out. The error must then name the .exe that was asked for, not this script.
    const auto lanzador = carpeta / "lanzador";
    pruebas::escribir_archivo(lanzador, "#!/bin/sh\nexec sleep 30\n");
    fs::permissions(lanzador, fs::perms::owner_exec, fs::perm_options::add);
    const pruebas::VariableTemporal variable(plataforma::VARIABLE_LANZADOR, lanzador.string());
    const auto instalador = carpeta / "instalador.exe";
    programa_de_windows(instalador);
    try {
        (void)plataforma::ejecutar({instalador.string()}, {.limite = 200ms});
        FAIL() << "no se agotó el tiempo";
    } catch (const plataforma::TiempoAgotado& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("«" + instalador.string() + "»"))
            << error.what();
    }
}

TEST(Ejecutar, SinTiempoAgotadoLosHijosQueQuedanNoSeTocan) {
    const pruebas::CarpetaTemporal carpeta;
    const auto archivo_pid = carpeta / "pid";
    // The shell leaves a 30-second sleep behind and exits at once. Waiting for that sleep would
    // run into the 10-second limit, so the call must return when the shell itself ends.
    const std::string guion = "sleep 30 & echo $! > '" + archivo_pid.string() + "'; exit 0";
    const auto hecho = plataforma::ejecutar({"/bin/sh", "-c", guion}, {.limite = 10s});
    EXPECT_EQ(hecho.codigo, 0);
    const int quedado = std::stoi(pruebas::leer_archivo(archivo_pid));
    EXPECT_TRUE(plataforma::vivo(quedado));
    ::kill(quedado, SIGKILL);
}

// A program tied to its caller ends with it, whatever ends the caller. Killed outright, the caller
// leaves it to its watcher, which ends the program and what it started; the descriptor the
// watcher keeps (here a file whose lock stands for a build lock) is let go only once nothing of
// the program runs. That holds too for a caller started with its standard streams closed, whose
// own descriptors then take their numbers. A program that ends first leaves what it started
// alone, as untied ones do.
TEST(Ejecutar, UnProgramaAtadoTerminaConQuienLoInicio) {
    const pruebas::CarpetaTemporal carpeta;
    for (const bool sin_flujos : {false, true}) {
        SCOPED_TRACE(sin_flujos ? "sin entrada ni salida" : "con sus flujos");
        const auto pids = carpeta / (sin_flujos ? "pids-sin-flujos" : "pids");
        const auto llave = carpeta / "llave";
        // An flock belongs to the open file, not to a process. The copies made by fork share it,
        // and it is released once the last copy is closed.
        const int archivo = ::open(llave.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(::flock(archivo, LOCK_EX), 0);
        const pid_t llamador = ::fork();
        if (llamador == 0) {
            // Without streams, the lock file moves to descriptor 0 and 1 is left free, so files
            // opened later by the caller can land on standard numbers. The copy at 0 also lacks
            // close-on-exec, which dup2 does not carry over.
            int retener = archivo;
            if (sin_flujos) {
                ::dup2(archivo, 0);
                ::close(archivo);
                ::close(1);
                retener = 0;
            }
            // The script writes both pids to a side file and renames it, so whoever sees the final
            // name finds it complete. The background sleep comes first and the shell last.
            try {
                (void)plataforma::ejecutar(
                    {"/bin/sh", "-c", "sleep 60 & echo $! $$ > \"$1.x\"; mv \"$1.x\" \"$1\"; wait",
                     "sh", pids.string()},
                    {.atado = true, .retener = retener});
            } catch (...) {
            }
            ::_exit(0);
        }
        ::close(archivo);
        // The test has closed its own copy of the lock file by now; otherwise the lock could not
        // come free while the test runs.
        ASSERT_TRUE(llega([&] { return fs::exists(pids); }));
        std::vector<int> programa;
        std::istringstream escritos(pruebas::leer_archivo(pids));
        for (int pid = 0; escritos >> pid;) {
            programa.push_back(pid);
        }
        ASSERT_EQ(programa.size(), 2U);
        // Running for as long as its caller lives.
        std::this_thread::sleep_for(100ms);
        EXPECT_TRUE(plataforma::vivo(programa.back()));
        ::kill(llamador, SIGKILL);
        int estado = 0;
        ::waitpid(llamador, &estado, 0);
        // Opening the file again gives a separate open file, whose request for the lock fails
        // while a copy of the first one is still held somewhere.
        const int otro = ::open(llave.c_str(), O_RDONLY | O_CLOEXEC);
        // The starting -1 makes the comparison below fail if the lock never comes free.
        std::vector<int> vivos_al_soltar{-1};
        EXPECT_TRUE(llega([&] {
            if (::flock(otro, LOCK_EX | LOCK_NB) != 0) {
                return false;
            }
            // Taken at the moment the lock is won: a program process still alive here means that
            // the descriptor was let go too early.
            vivos_al_soltar.clear();
            std::copy_if(programa.begin(), programa.end(), std::back_inserter(vivos_al_soltar),
                         [](int pid) { return plataforma::vivo(pid); });
            return true;
        }));
        ::close(otro);
        EXPECT_EQ(vivos_al_soltar, std::vector<int>{});
        // Ends whatever a failed check left running, so that it does not outlive the test.
        for (const int pid : programa) {
            ::kill(pid, SIGKILL);
        }
    }

    const auto archivo_pid = carpeta / "pid";
    // Here the tied program ends by itself while its caller lives on, so the sleep it started must
    // still be running afterwards.
    const auto hecho = plataforma::ejecutar(
        {"/bin/sh", "-c", "sleep 30 & echo $! > \"$1\"; exit 0", "sh", archivo_pid.string()},
        {.limite = 10s, .atado = true});
    EXPECT_EQ(hecho.codigo, 0);
    const int quedado = std::stoi(pruebas::leer_archivo(archivo_pid));
    EXPECT_TRUE(plataforma::vivo(quedado));
    ::kill(quedado, SIGKILL);
}

// The threads of a process in a tied program's group, as its status tells (0 once it is gone).
int hilos_de(pid_t pid) {
    std::ifstream archivo("/proc/" + std::to_string(pid) + "/status");
    for (std::string linea; std::getline(archivo, linea);) {
        if (linea.starts_with("Threads:")) {
            // The label takes 8 characters; stoi skips the blank space before the number.
            return std::stoi(linea.substr(8));
        }
    }
    return 0;
}

// A process of the group whose first thread has ended while another still runs shows as ended in
// the process table; it is running all the same, and ends with the rest before the descriptor is
// let go.
TEST(Ejecutar, UnProgramaAtadoNoDejaHilosSueltos) {
    const pruebas::CarpetaTemporal carpeta;
    const auto pid_del_programa = carpeta / "pid";
    const auto llave = carpeta / "llave";
    const int archivo = ::open(llave.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(archivo, LOCK_EX), 0);
    const pid_t llamador = ::fork();
    if (llamador == 0) {
        // As in the test above, the pid file appears by rename. The exec keeps the shell's pid for
        // the sleep, so the number in the file stays valid.
        try {
            (void)plataforma::ejecutar(
                {"/bin/sh", "-c", "echo $$ > \"$1.x\"; mv \"$1.x\" \"$1\"; exec sleep 60", "sh",
                 pid_del_programa.string()},
                {.atado = true, .retener = archivo});
        } catch (...) {
        }
        ::_exit(0);
    }
    ::close(archivo);
    ASSERT_TRUE(llega([&] { return fs::exists(pid_del_programa); }));
    // Asked of the system rather than taken to be the pid, so the test does not depend on who
    // leads the group.
    const pid_t grupo = ::getpgid(std::stoi(pruebas::leer_archivo(pid_del_programa)));
    // A child of the test, not of the program, that joins the program's group. Both the child and
    // the test call setpgid, so the move is made whichever of them runs first.
    const pid_t hilado = ::fork();
    if (hilado == 0) {
        ::setpgid(0, grupo);
        // The detached thread keeps the process running after its first thread is gone.
        std::thread([] { std::this_thread::sleep_for(60s); }).detach();
        // Ends this thread alone, with no unwinding for the test's handlers to catch.
        ::syscall(SYS_exit, 0);
    }
    ::setpgid(hilado, grupo);
    // The first thread still counts after it has ended, so the number is 2 while the other sleeps.
    // The caller must not be killed before the process is in the group, or it could be missed.
    ASSERT_TRUE(llega([&] { return hilos_de(hilado) == 2 && ::getpgid(hilado) == grupo; }));
    ::kill(llamador, SIGKILL);
    int estado = 0;
    ::waitpid(llamador, &estado, 0);
    const int otro = ::open(llave.c_str(), O_RDONLY | O_CLOEXEC);
    int hilos_al_soltar = -1;
    EXPECT_TRUE(llega([&] {
        if (::flock(otro, LOCK_EX | LOCK_NB) != 0) {
            return false;
        }
        hilos_al_soltar = hilos_de(hilado);
        return true;
    }));
    ::close(otro);
    // One thread may remain in the count: the process is the test's own child and stays a zombie
    // until the waitpid below. Two would mean that the sleeping thread still ran when the lock
    // came free.
    EXPECT_LE(hilos_al_soltar, 1);
    ::kill(hilado, SIGKILL);
    ::waitpid(hilado, &estado, 0);
}

// One start to try. The command is built by a function because it needs the temporary folder,
// which exists only while the test runs. In lanzador, nullopt leaves the launcher variable unset,
// while an empty string sets it to nothing.
struct CasoDeInicio {
    const char* nombre;
    std::function<std::vector<std::string>(const fs::path& carpeta)> orden;
    std::optional<std::string> lanzador;
    std::string mensaje;  // what the error says, or the output when it runs
};

class Inicio : public testing::TestWithParam<CasoDeInicio> {};

TEST_P(Inicio, ErroresDeInicioYProgramasDeWindows) {
    const auto& caso = GetParam();
    const pruebas::CarpetaTemporal carpeta;
    const pruebas::VariableTemporal lanzador(plataforma::VARIABLE_LANZADOR, caso.lanzador);
    const auto orden = caso.orden(carpeta.ruta());
    // Holds the captured output if the program ran and the error text if it did not, so a single
    // search covers both outcomes.
    std::string texto;
    try {
        texto = plataforma::ejecutar(orden, {.capturar = true}).salida;
    } catch (const std::exception& error) {
        texto = error.what();
    }
    std::string desprendido;
    try {
        // The same command again, detached. A returned pid means that it started, and it is killed
        // at once because its output is not looked at.
        const int pid = plataforma::iniciar_desprendido(orden);
        desprendido = "iniciado";
        ::kill(pid, SIGKILL);
    } catch (const std::exception& error) {
        desprendido = error.what();
    }
    EXPECT_NE(texto.find(caso.mensaje), std::string::npos) << texto;
    // Texts that begin this way are failures to start, and both calls must word them alike. The
    // case with an empty launcher is not compared, since its expected text is taken from the
    // middle of the message.
    if (caso.mensaje.starts_with("No ")) {
        EXPECT_EQ(desprendido, texto) << "el inicio desprendido informa igual y en el acto";
    }
}

// The last argument turns nombre into part of the test's name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Casos, Inicio,
    testing::Values(
        CasoDeInicio{"ProgramaInexistente",
                     [](const fs::path&) { return std::vector<std::string>{"no-existe-xyz"}; },
                     std::nullopt, "No se encontró el programa «no-existe-xyz»"},
        CasoDeInicio{"ArchivoNoEjecutable",
                     [](const fs::path& c) {
                         pruebas::escribir_archivo(c / "texto", "hola");
                         return std::vector<std::string>{(c / "texto").string()};
                     },
                     std::nullopt, "No se pudo iniciar «"},
        CasoDeInicio{"WindowsSinLanzador",
                     [](const fs::path& c) {
                         // The extension is in capitals here, and the file must still be taken for
                         // a Windows program.
                         programa_de_windows(c / "Setup.EXE");
                         return std::vector<std::string>{(c / "Setup.EXE").string()};
                     },
                     std::nullopt, "No se puede ejecutar el programa de Windows «"},
        CasoDeInicio{"WindowsConLanzadorVacio",
                     [](const fs::path& c) {
                         programa_de_windows(c / "x.exe");
                         return std::vector<std::string>{(c / "x.exe").string()};
                     },
                     std::string(), "la variable de entorno VENDRASIL_LANZADOR_EXE no nombra"},
        CasoDeInicio{
            "WindowsPorElLanzador",
            [](const fs::path& c) {
                // With echo as the launcher, the output is the argument list it was given: the
                // program's path followed by its option.
                programa_de_windows(c / "con blancos.exe");
                return std::vector<std::string>{(c / "con blancos.exe").string(), "/VERYSILENT"};
            },
            std::string("/bin/echo"), "con blancos.exe /VERYSILENT\n"},
        CasoDeInicio{
            "NativoLlamadoExeCorreSolo",
            [](const fs::path& c) {
                // A native program under an .exe name, with no launcher set. It must run directly,
                // so the name alone does not decide.
                fs::copy_file("/bin/echo", c / "herramienta.exe");
                return std::vector<std::string>{(c / "herramienta.exe").string(), "directo"};
            },
            std::nullopt, "directo\n"}),
    [](const testing::TestParamInfo<CasoDeInicio>& info) { return info.param.nombre; });

TEST(Desprendido, SobreviveASuPadreEnSuSesionYSoloConLosDescriptoresCeroAlDos) {
    const pruebas::CarpetaTemporal carpeta;
    const auto listado = carpeta / "descriptores";
    // The program writes down its own descriptors once it runs.
    const std::vector<std::string> orden{VENDRASIL_LISTAR_DESCRIPTORES, listado.string(), "30"};
    // Carries the detached program's pid from the forked parent back to the test.
    std::array<int, 2> tubo{};
    ASSERT_EQ(::pipe(tubo.data()), 0);
    const pid_t padre = ::fork();
    ASSERT_GE(padre, 0);
    if (padre == 0) {
        // The parent to be left: it holds a descriptor the program must not inherit.
        ::close(tubo[0]);
        const DescriptorHeredable heredable;
        // Sent as it is if the start throws, and then refused by the check for a positive pid.
        int pid = -1;
        try {
            pid = plataforma::iniciar_desprendido(orden);
        } catch (...) {
        }
        [[maybe_unused]] const auto escritos = ::write(tubo[1], &pid, sizeof pid);
        ::_exit(0);
    }
    ::close(tubo[1]);
    int pid = -1;
    // The test closed its writing end first, so if the parent dies without writing, this read
    // returns 0 instead of waiting for ever.
    ASSERT_EQ(::read(tubo[0], &pid, sizeof pid), static_cast<ssize_t>(sizeof pid));
    ::close(tubo[0]);
    int estado = 0;
    ::waitpid(padre, &estado, 0);
    ASSERT_GT(pid, 0);

    // The parent has been waited for, so the program has already outlived it.
    EXPECT_TRUE(plataforma::vivo(pid));
    // A session whose number is the program's own pid is one that it leads.
    EXPECT_EQ(::getsid(pid), pid);
    ASSERT_TRUE(llega([&] { return fs::exists(listado); }));
    // The parent's inheritable descriptor or its end of the pipe would show here as a number above
    // 2.
    EXPECT_EQ(pruebas::leer_archivo(listado), "0\n1\n2\n");
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/0"), "/dev/null");
    ::kill(pid, SIGKILL);
    // The program is not the test's child and cannot be waited for, so its end is polled.
    EXPECT_TRUE(llega([&] { return !plataforma::vivo(pid); }));
}

TEST(Desprendido, UsaSuEntornoYSuCarpeta) {
    const pruebas::CarpetaTemporal carpeta;
    // The script uses relative names, so this file appears only if the program runs in the given
    // folder. It too is put in place by a rename.
    const auto salida = carpeta / "salida";
    (void)plataforma::iniciar_desprendido(
        {"/bin/sh", "-c",
         "echo \"$SOLO_ESTA ${HOME:-sin casa}\" > .tmp; pwd >> .tmp; mv .tmp salida"},
        {.carpeta = carpeta.ruta(), .entorno = plataforma::Entorno{{"SOLO_ESTA", "sí"}}});
    ASSERT_TRUE(llega([&] { return fs::exists(salida); }));
    EXPECT_EQ(pruebas::leer_archivo(salida),
              "sí sin casa\n" + fs::canonical(carpeta.ruta()).string() + "\n");
}

TEST(Desprendido, UnaCarpetaInexistenteFallaEnElActo) {
    // The error has to come out of the call itself; a failure inside the detached process would
    // otherwise go unseen.
    EXPECT_THROW((void)plataforma::iniciar_desprendido({"/bin/true"},
                                                       {.carpeta = "/no/existe/esta/carpeta"}),
                 std::system_error);
}

TEST(Vivo, DistingueVivosTerminadosYSinEsperar) {
    EXPECT_TRUE(plataforma::vivo(::getpid()));
    // To kill, 0 means the caller's whole group, so it must not pass for a live process.
    EXPECT_FALSE(plataforma::vivo(0));
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        ::_exit(0);
    }
    // The child has not been waited for yet, so it stays in the process table as a zombie. After
    // the waitpid below its number is gone altogether.
    EXPECT_TRUE(llega([&] { return !plataforma::vivo(hijo); })) << "un zombi ya terminó";
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    EXPECT_FALSE(plataforma::vivo(hijo));
}

TEST(Vivo, AlAlcanceSoloCuentaLoQueSePuedeAbrir) {
    EXPECT_TRUE(plataforma::vivo_y_al_alcance(::getpid()));
    // To kill, -1 means all the processes it may signal. The last value does not fit a 32-bit pid,
    // and cutting it down to 32 bits would give 0.
    for (const std::int64_t pid : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1} << 40}) {
        EXPECT_FALSE(plataforma::vivo_y_al_alcance(pid)) << pid;
    }
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        ::_exit(0);
    }
    EXPECT_TRUE(llega([&] { return !plataforma::vivo_y_al_alcance(hijo); }));
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    // Root can reach process 1, so the difference shows only for other users.
    if (::geteuid() != 0) {
        // Another user's process: alive to the one rule, out of reach to the other.
        EXPECT_TRUE(plataforma::vivo(1));
        EXPECT_FALSE(plataforma::vivo_y_al_alcance(1));
    }
}

TEST(Ejecutar, LasSenalesPedidasPasanAlGrupoDelPrograma) {
    const pruebas::CarpetaTemporal carpeta;
    const auto listo = carpeta / "listo";
    // Blocked on every thread, so the signal waits for the run instead of ending the tests.
    sigset_t terminar;
    sigemptyset(&terminar);
    sigaddset(&terminar, SIGTERM);
    sigset_t anterior;
    ::pthread_sigmask(SIG_BLOCK, &terminar, &anterior);
    // Waits for the file, which the script creates after setting its trap; a signal sent earlier
    // could end the shell before it is able to answer with 7. The thread starts after the mask is
    // set and inherits it.
    std::thread remitente([&] {
        if (llega([&] { return fs::exists(listo); })) {
            ::kill(::getpid(), SIGTERM);
        }
    });
    // The script loops until the signal arrives, so without forwarding the run would end at its
    // 20-second limit.
    const auto terminado = plataforma::ejecutar(
        {"sh", "-c", "trap 'exit 7' TERM; : > \"$1\"; while :; do sleep 0.05; done", "sh",
         listo.string()},
        {.limite = 20s, .reenviar = {SIGTERM}});
    // Joined before the old mask returns, so the signal cannot be sent once SIGTERM is unblocked
    // again.
    remitente.join();
    ::pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
    EXPECT_EQ(terminado.codigo, 7);
}

TEST(Ejecutar, LaSalidaAUnArchivoNoTieneTope) {
    const pruebas::CarpetaTemporal carpeta;
    const auto archivo = carpeta / "salida";
    // With salida_a the standard output goes to the file and salida stays empty even though
    // capturar is on, while the error stream is still captured.
    const auto terminado =
        plataforma::ejecutar({"sh", "-c", "head -c 3000000 /dev/zero; echo aviso >&2"},
                             {.limite = 20s, .capturar = true, .salida_a = archivo});
    EXPECT_EQ(terminado.codigo, 0);
    EXPECT_EQ(fs::file_size(archivo), 3000000U);
    EXPECT_EQ(terminado.salida, "");
    EXPECT_EQ(terminado.errores, "aviso\n");
}

}  // namespace
