/*
 * Checks a lock between processes that is kept as a file holding the owner's process number and a
 * description. Most tests run in one process: they leave a lock file by hand, call tomar with a
 * played clock and a recording pause, and then compare the notes, the pauses and the file. The
 * object that tomar returns owns the lock until it goes out of scope, so the blocks in the tests
 * mark how long it is held. The last two tests start a separate program that contends for the lock
 * through the real APPDATA variable.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "plataforma/procesos.h"
#include "pruebas/apoyo/apoyo.h"
#include "vendrasil_comun/cerrojo.h"

namespace {

namespace fs = std::filesystem;
namespace cerrojo = vendrasil_comun::cerrojo;
using namespace std::chrono_literals;
using pruebas::CarpetaTemporal;

// A wait played on a clock of its own: every pause moves the clock on, nothing really sleeps.
struct Escena {
    // Stands in for APPDATA, so each scene has a lock folder of its own and cannot meet a real
    // lock.
    CarpetaTemporal appdata;
    std::vector<std::string> notas;
    std::vector<std::chrono::seconds> pausas;
    // Moved only by the pauses, and shared by successive calls in one scene: a second wait starts
    // where the first one ended.
    std::chrono::steady_clock::time_point ahora{};

    // The callbacks point back to this scene, which must therefore outlive the options. A test may
    // replace one of them on the returned copy without touching the others.
    [[nodiscard]] cerrojo::Opciones opciones(std::int64_t espera_max = 3600) {
        return {.espera_max = espera_max,
                .avisar = [this](const std::string& nota) { notas.push_back(nota); },
                .entorno = plataforma::entorno_fijo({{"APPDATA", appdata.ruta().string()}}),
                .reloj = [this] { return ahora; },
                .dormir =
                    [this](std::chrono::seconds pausa) {
                        pausas.push_back(pausa);
                        ahora += pausa;
                    }};
    }
    // Spells out the expected place of the file without asking the code under test.
    [[nodiscard]] fs::path lock(const std::string& nombre = "compilacion") const {
        return appdata / "Vendrasil" / (nombre + ".lock");
    }
    // Writes the file directly, without tomar, and so can fake any holder or overwrite the present
    // one.
    void dejar(const std::string& contenido) const {
        fs::create_directories(lock().parent_path());
        pruebas::escribir_archivo(lock(), contenido);
    }
};

// Holds for the default lock name only; the two leading spaces are part of the note.
constexpr std::string_view ABANDONADO =
    "  el cerrojo de compilacion.lock estaba abandonado: se retira";

TEST(Cerrojo, LibreSeTomaAlInstanteConSuContenidoYSeSueltaAlSalir) {
    Escena escena;
    {
        const auto tomado = cerrojo::tomar("Quima 1.2 en PC-1", escena.opciones());
        EXPECT_EQ(tomado.ruta(), escena.lock());
        // First line the process number, second line the description, each closed by a line feed.
        // Other processes judge the holder by this.
        EXPECT_EQ(pruebas::leer_archivo(tomado.ruta()),
                  std::to_string(::getpid()) + "\nQuima 1.2 en PC-1\n");
        EXPECT_TRUE(escena.notas.empty());
        EXPECT_TRUE(escena.pausas.empty());
        // Nothing but the lock and the side file of its judges is left in the folder.
        for (const auto& entrada : fs::directory_iterator(escena.lock().parent_path())) {
            EXPECT_TRUE(entrada.path() == escena.lock() ||
                        entrada.path().filename() == "compilacion.lock.turno")
                << entrada.path();
        }
    }
    // The release happens when tomado is destroyed, at the brace above.
    EXPECT_FALSE(fs::exists(escena.lock()));
}

TEST(Cerrojo, LaCarpetaEsAppdataOLaCarpetaPersonal) {
    const auto en = [](std::map<std::string, std::string, std::less<>> valores) {
        return cerrojo::carpeta(plataforma::entorno_fijo(std::move(valores)));
    };
    EXPECT_EQ(en({{"APPDATA", "/datos/ana"}, {"USERPROFILE", "/home/ana"}}),
              fs::path("/datos/ana/Vendrasil"));
    // An empty APPDATA counts as not set and gives way to USERPROFILE.
    EXPECT_EQ(en({{"APPDATA", ""}, {"USERPROFILE", "/home/ana"}}), fs::path("/home/ana/Vendrasil"));
    EXPECT_EQ(en({{"USERPROFILE", "/home/ana"}}), fs::path("/home/ana/Vendrasil"));
    const CarpetaTemporal sin_crear;
    EXPECT_EQ(en({{"APPDATA", (sin_crear / "a" / "b").string()}}), sin_crear / "a/b/Vendrasil");
    // Asking for the path must not create folders; that is left to the moment of taking the lock.
    EXPECT_FALSE(fs::exists(sin_crear / "a"));
}

TEST(Cerrojo, UnCerrojoIlegibleMuertoOCaducadoSeRetiraSinEsperar) {
    struct Caso {
        std::string contenido;
        std::chrono::hours edad;
    };
    // This very process, which is certainly running, so only the age can make that lock abandoned.
    const std::string vivo = std::to_string(::getpid());
    // The contents fail for different reasons: no number at all, 0 and -4, which cannot be a
    // holder, a byte that is not UTF-8, a number too large for 64 bits, and a process that has
    // ended.
    const std::vector<Caso> casos = {
        {"", 0h},
        {"no es un número\nOtra\n", 0h},
        {"0\nAlguien\n", 0h},
        {"12\xFF\nAlguien\n", 0h},
        {"-4\nAlguien\n", 0h},
        {"99999999999999999999\nAlguien\n", 0h},
        {std::to_string(pruebas::pid_terminado()) + "\nMuerta\n", 0h},
        // Older than two hours: abandoned although its process still runs.
        {vivo + "\nEterna\n", 3h},
    };
    for (const auto& caso : casos) {
        Escena escena;
        escena.dejar(caso.contenido);
        // The age comes from the file's write time, not from the played clock, so the file itself
        // is made older. The 3 h case passes the two-hour limit; 0h leaves the time as it was.
        fs::last_write_time(escena.lock(), fs::last_write_time(escena.lock()) - caso.edad);
        {
            const auto tomado = cerrojo::tomar("nueva", escena.opciones());
            // Exactly one note and no pause: the lock is removed and taken within the same
            // attempt.
            EXPECT_EQ(escena.notas, std::vector<std::string>{std::string(ABANDONADO)})
                << caso.contenido;
            EXPECT_TRUE(escena.pausas.empty()) << caso.contenido;
            EXPECT_EQ(pruebas::leer_archivo(tomado.ruta()), vivo + "\nnueva\n");
        }
        EXPECT_FALSE(fs::exists(escena.lock()));
    }
}

TEST(Cerrojo, ConUnTitularVivoEsperaAvisaUnaVezYSeRindeSinTocarSuArchivo) {
    struct Caso {
        std::int64_t espera_max;
        std::string minutos;
        std::size_t pausas;
    };
    // The deadline passes when the clock is strictly later than it.
    const std::vector<Caso> casos = {{3600, "60", 181}, {90, "1", 5}, {59, "0", 3}, {0, "0", 1}};
    for (const auto& caso : casos) {
        Escena escena;
        // The holder is alive but there is no second line, so the messages show «?» for its name.
        const std::string contenido = std::to_string(::getpid()) + "\r\n";
        escena.dejar(contenido);
        try {
            static_cast<void>(cerrojo::tomar("segunda", escena.opciones(caso.espera_max)));
            ADD_FAILURE() << "no se rindió";
        } catch (const cerrojo::TimeoutError& agotada) {
            EXPECT_EQ(std::string(agotada.what()),
                      "«?» lleva compilando más de " + caso.minutos +
                          " minutos. No se compila encima para no perder las dos.");
        }
        // One note for the whole wait, even with 181 pauses.
        EXPECT_EQ(escena.notas, std::vector<std::string>{"  esperando: «?» está compilando"});
        EXPECT_EQ(escena.pausas.size(), caso.pausas) << caso.espera_max;
        for (const auto pausa : escena.pausas) {
            EXPECT_EQ(pausa, std::chrono::seconds(cerrojo::ESPERA));
        }
        // Giving up must leave the holder's file byte for byte as it was.
        EXPECT_EQ(pruebas::leer_archivo(escena.lock()), contenido);
    }
}

// A wait as long as the caller allows: beyond the clock's range it never gives up early.
TEST(Cerrojo, UnaEsperaSinFinPracticoNoSeRindeAntesDeTiempo) {
    // Added to a clock that counts nanoseconds in 64 bits, either value would overflow, since that
    // range ends near 9.2 thousand million seconds. A deadline wrapped into the past would end the
    // wait at once.
    for (const std::int64_t espera_max :
         {std::numeric_limits<std::int64_t>::max(), std::int64_t{999999999999999}}) {
        Escena escena;
        escena.dejar(std::to_string(::getpid()) + "\nPrimera\n");
        auto opciones = escena.opciones(espera_max);
        // Frees the lock during the first pause, so the second attempt gets it. A wait that gave
        // up early would throw instead.
        opciones.dormir = [&](std::chrono::seconds pausa) {
            escena.pausas.push_back(pausa);
            escena.ahora += pausa;
            fs::remove(escena.lock());
        };
        const auto tomado = cerrojo::tomar("paciente", opciones);
        EXPECT_EQ(escena.pausas.size(), 1U) << espera_max;
        EXPECT_EQ(escena.notas, std::vector<std::string>{"  esperando: «Primera» está compilando"});
    }
}

TEST(Cerrojo, LosAvisosMuestranAlTitularDelMomento) {
    Escena escena;
    escena.dejar(std::to_string(::getpid()) + "\nPrimera\n");
    auto opciones = escena.opciones(20);
    // The holder changes during the wait. With a limit of 20 s, the first pause only reaches the
    // deadline and the second passes it, so by the end «Otra» has been read.
    opciones.dormir = [&](std::chrono::seconds pausa) {
        escena.ahora += pausa;
        escena.dejar(std::to_string(::getpid()) + "\nOtra\n");
    };
    // The inner handler checks the message and throws again, so that the outer macro can still
    // check the type.
    EXPECT_THROW(
        {
            try {
                static_cast<void>(cerrojo::tomar("tercera", opciones));
            } catch (const cerrojo::TimeoutError& agotada) {
                // Eight bytes, not characters: each quotation mark takes two in UTF-8 and the name
                // takes four.
                EXPECT_EQ(std::string(agotada.what()).substr(0, 8), "«Otra»");
                throw;
            }
        },
        cerrojo::TimeoutError);
    // The note keeps the name read when the wait began, and the change of holder does not bring a
    // second one.
    EXPECT_EQ(escena.notas, std::vector<std::string>{"  esperando: «Primera» está compilando"});
}

TEST(Cerrojo, ElTitularQueTerminaDejaPasarEnElIntentoSiguiente) {
    Escena escena;
    const pid_t titular = ::fork();
    // The child only exists to be a living holder. It must never return from this branch, or it
    // would go on running the tests as a second copy.
    if (titular == 0) {
        ::pause();
        ::_exit(0);
    }
    escena.dejar(std::to_string(titular) + "\nLa que muere\n");
    auto opciones = escena.opciones();
    opciones.dormir = [&](std::chrono::seconds pausa) {
        escena.pausas.push_back(pausa);
        ::kill(titular, SIGKILL);
        // The child has to be reaped as well as killed: until then it remains as a zombie and its
        // process number still exists, so the lock could still seem to have a living holder.
        int estado = 0;
        ::waitpid(titular, &estado, 0);
    };
    const auto tomado = cerrojo::tomar("la siguiente", opciones);
    EXPECT_EQ(escena.pausas.size(), 1U);
    EXPECT_EQ(escena.notas, (std::vector<std::string>{"  esperando: «La que muere» está compilando",
                                                      std::string(ABANDONADO)}));
}

TEST(Cerrojo, UnCerrojoAbandonadoQueNoSePuedeRetirarSeEsperaComoLosDemas) {
    Escena escena;
    fs::create_directories(escena.lock());  // a folder in its place: unreadable, not removable
    EXPECT_THROW(static_cast<void>(cerrojo::tomar("x", escena.opciones(60))),
                 cerrojo::TimeoutError);
    // With 60 s, the third pause only reaches the deadline; the fourth, at 80 s, passes it.
    EXPECT_EQ(escena.pausas.size(), 4U);
    EXPECT_EQ(escena.notas.front(), ABANDONADO);
    // The note says what is in the way, not an empty holder's name.
    EXPECT_EQ(escena.notas.at(1),
              "  esperando: en el lugar del cerrojo hay una carpeta y no se puede retirar: " +
                  escena.lock().string());
    try {
        // The played clock already stands at 80 s, but the limit counts from the start of this
        // call. The 90 s are shown as 1 minute.
        static_cast<void>(cerrojo::tomar("x", escena.opciones(90)));
        ADD_FAILURE() << "tomó el cerrojo";
    } catch (const cerrojo::TimeoutError& agotada) {
        EXPECT_EQ(std::string(agotada.what()),
                  "En el lugar del cerrojo hay una carpeta y no se puede retirar: " +
                      escena.lock().string() + ". Se esperó más de 1 minutos a que se retirara.");
    }
}

TEST(Cerrojo, LaSalidaSueltaSoloElCerrojoPropioYNuncaFalla) {
    Escena escena;
    // The exception leaves the block while the lock is held, so unwinding the stack is what
    // releases it.
    EXPECT_THROW(
        {
            const auto tomado = cerrojo::tomar("falla", escena.opciones());
            throw std::logic_error("la compilación falló");
        },
        std::logic_error);
    EXPECT_FALSE(fs::exists(escena.lock()));

    {
        const auto tomado = cerrojo::tomar("borrado por otro", escena.opciones());
        // The destructor then finds no file to remove and must not throw because of it.
        fs::remove(tomado.ruta());
    }
    {
        // Taken over as expired by another build while this one still ran: that one's stays.
        const auto tomado = cerrojo::tomar("caducada", escena.opciones());
        fs::remove(tomado.ruta());
        // The file now names process 1, not this one, so the destructor has to leave it alone;
        // removing it would let a third build in beside the new holder.
        escena.dejar("1\nLa que tomó el relevo\n");
    }
    EXPECT_EQ(pruebas::leer_archivo(escena.lock()), "1\nLa que tomó el relevo\n");
}

// A description that is not UTF-8 is written repaired: as it stood it would make the lock
// unreadable, and any other build would remove it as abandoned while it is held.
TEST(Cerrojo, UnaDescripcionQueNoEsUtf8NoDejaElCerrojoIlegible) {
    Escena escena;
    const auto tomado = cerrojo::tomar("Quima \xFF en PC-1", escena.opciones(0));
    // The invalid byte becomes U+FFFD and the rest of the description is kept.
    EXPECT_EQ(pruebas::leer_archivo(tomado.ruta()),
              std::to_string(::getpid()) + "\nQuima \uFFFD en PC-1\n");
    // The second attempt must recognise a living holder and wait. Had the file been unreadable, it
    // would have taken the lock instead of giving up.
    EXPECT_THROW(static_cast<void>(cerrojo::tomar("otra", escena.opciones(0))),
                 cerrojo::TimeoutError);
    EXPECT_EQ(escena.notas,
              std::vector<std::string>{"  esperando: «Quima \uFFFD en PC-1» está compilando"});
}

TEST(Cerrojo, DosNombresSonDosCerrojos) {
    Escena escena;
    auto otro = escena.opciones(0);
    // The name picks the file, here firma.lock, so the two locks do not compete.
    otro.nombre = "firma";
    const auto uno = cerrojo::tomar("A", escena.opciones(0));
    const auto dos = cerrojo::tomar("B", otro);
    EXPECT_EQ(dos.ruta(), escena.lock("firma"));
    EXPECT_TRUE(escena.notas.empty());
    // Not re-entrant: the same name again waits for this very process and gives up.
    EXPECT_THROW(static_cast<void>(cerrojo::tomar("C", escena.opciones(0))), cerrojo::TimeoutError);
}

TEST(Cerrojo, ElTitularSeLeeConCualquierFinDeLinea) {
    struct Caso {
        std::string contenido;
        cerrojo::detalle::Titular titular;
    };
    // A lone \r ends a line as \n and \r\n do, and blanks are trimmed at both ends, including
    // U+00A0, U+3000 and U+2003. A missing second line gives "?", while an empty one gives an
    // empty name. Here -7 is returned as read: quien only reads, and judging the holder comes
    // later. Text that is not a decimal number or not UTF-8 gives the default Titular.
    const std::vector<Caso> casos = {
        {"  42  \r\nQuima 1.2\r\n", {42, "Quima 1.2", 0.0}},
        {"\n\n+42\rÑandú\rotra", {42, "Ñandú", 0.0}},
        {"42\n\nTercera", {42, "", 0.0}},
        {"42", {42, "?", 0.0}},
        {"-7\nX", {-7, "X", 0.0}},
        {"\u00a042\u3000\nX\u2003", {42, "X", 0.0}},
        {"4 2\nX", {}},
        {"0x2A\nX", {}},
        {"\xC3\x28\nX", {}},
    };
    const CarpetaTemporal carpeta;
    const auto archivo = carpeta / "c.lock";
    for (const auto& caso : casos) {
        pruebas::escribir_archivo(archivo, caso.contenido);
        const auto hora = fs::last_write_time(archivo);
        const auto ahora = std::chrono::file_clock::to_sys(hora);
        // The current time is passed in, set 90 minutes after the write, so the age must be 1.5
        // hours without any waiting.
        const auto leido = cerrojo::detalle::quien(archivo, ahora + 90min);
        EXPECT_EQ(leido.pid, caso.titular.pid) << caso.contenido;
        EXPECT_EQ(leido.nombre, caso.titular.nombre) << caso.contenido;
        // The hours in the table are not compared. The expected value depends on whether a holder
        // was read at all: without one the age stays 0.
        EXPECT_NEAR(leido.horas, caso.titular.pid == 0 ? 0.0 : 1.5, 1e-6) << caso.contenido;
    }
    EXPECT_EQ(cerrojo::detalle::quien(carpeta / "no-existe", {}), cerrojo::detalle::Titular{});
}

// Real processes: three builds take turns many times over.
TEST(CerrojoEntreProcesos, DosTitularesNuncaCoinciden) {
    const CarpetaTemporal carpeta;
    // Goes through the environment because the contenders are separate processes and cannot be
    // handed an Opciones.
    const pruebas::VariableTemporal appdata("APPDATA", carpeta.ruta().string());
    const auto registro = carpeta / "registro.txt";
    const auto contador = carpeta / "contador.txt";
    constexpr int PROCESOS = 3;
    constexpr int VECES = 15;
    // All three start by judging one abandoned lock: only one may remove it and take its place.
    fs::create_directories(carpeta / "Vendrasil");
    pruebas::escribir_archivo(carpeta / "Vendrasil" / "compilacion.lock",
                              std::to_string(pruebas::pid_terminado()) + "\nMuerta\n");
    std::vector<std::thread> hilos;
    hilos.reserve(PROCESOS);
    // Sized beforehand so that each thread writes only its own element and needs no mutex. The -1
    // cannot pass for a successful exit.
    std::vector<int> codigos(PROCESOS, -1);
    for (int i = 0; i < PROCESOS; ++i) {
        hilos.emplace_back([&, i] {
            codigos.at(i) =
                plataforma::ejecutar({VENDRASIL_CONTENDIENTE, "turnos", std::to_string(VECES),
                                      registro.string(), contador.string()},
                                     {.limite = 60s})
                    .codigo;
        });
    }
    // The codes, the counter and the log are complete only once the three threads have ended.
    for (auto& hilo : hilos) {
        hilo.join();
    }
    EXPECT_EQ(codigos, std::vector<int>(PROCESOS, 0));
    // 3 processes times 15 turns must give 45.
    EXPECT_EQ(pruebas::leer_archivo(contador), std::to_string(PROCESOS * VECES));
    std::istringstream lineas(pruebas::leer_archivo(registro));
    std::string que;
    long long hora = 0;
    long long pid = 0;
    long long ultima = 0;
    // Process number of whoever is inside, or 0 when nobody is.
    long long dentro = 0;
    int entradas = 0;
    while (lineas >> que >> hora >> pid) {
        // The log is in order of time across the processes; equal times are accepted.
        EXPECT_GE(hora, ultima);
        ultima = hora;
        if (que == "entra") {
            EXPECT_EQ(dentro, 0) << "entró " << pid << " con " << dentro << " dentro";
            dentro = pid;
            ++entradas;
        } else {
            // Whoever leaves must be the one that entered last; an exit with nobody inside would
            // fail here too.
            EXPECT_EQ(dentro, pid);
            dentro = 0;
        }
    }
    EXPECT_EQ(entradas, PROCESOS * VECES);
    EXPECT_FALSE(fs::exists(carpeta / "Vendrasil" / "compilacion.lock"));
}

TEST(CerrojoEntreProcesos, UnTitularMatadoNoRetieneMasQueHastaElIntentoSiguiente) {
    const CarpetaTemporal carpeta;
    const pruebas::VariableTemporal appdata("APPDATA", carpeta.ruta().string());
    // The contender is given this path, and its appearance is awaited below before looking at the
    // lock.
    const auto listo = carpeta / "listo";
    int codigo = 0;
    std::thread titular([&] {
        codigo = plataforma::ejecutar({VENDRASIL_CONTENDIENTE, "retener", listo.string()},
                                      {.limite = 60s})
                     .codigo;
    });
    // Waits at most 3000 times 10 ms, about 30 s, which is less than the 60 s allowed to the
    // contender.
    for (int i = 0; i < 3000 && !fs::exists(listo); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    const auto lock = carpeta / "Vendrasil" / "retenedora.lock";
    const auto pid = cerrojo::detalle::quien(lock, std::chrono::system_clock::now()).pid;
    // Without a holder the number is 0, and kill with 0 would signal this process's own group. The
    // thread is joined before FAIL leaves the function, because destroying a joinable thread ends
    // the program.
    if (pid <= 0) {
        titular.join();  // ended by its time limit
        FAIL() << "el titular no tomó el cerrojo";
    }
    std::vector<std::string> notas;
    int pausas = 0;
    {
        // No clock or environment is given, so the defaults apply and the folder comes from the
        // APPDATA set above.
        const auto tomado = cerrojo::tomar(
            "siguiente", {.nombre = "retenedora",
                          .avisar = [&](const std::string& nota) { notas.push_back(nota); },
                          .dormir =
                              [&](std::chrono::seconds) {
                                  ++pausas;
                                  ::kill(static_cast<pid_t>(pid), SIGKILL);
                                  // Returns once the run of the killed contender has ended, so the
                                  // next attempt finds its process gone. It can be joined only
                                  // once; a second pause would throw here.
                                  titular.join();
                              }});
        EXPECT_EQ(pausas, 1);
        EXPECT_EQ(pruebas::leer_archivo(lock), std::to_string(::getpid()) + "\nsiguiente\n");
    }
    // A death by signal is reported as the negative signal number. The value can be read because
    // the thread that writes it was joined during the pause.
    EXPECT_EQ(codigo, -SIGKILL);
    EXPECT_EQ(notas, (std::vector<std::string>{
                         "  esperando: «contendiente» está compilando",
                         "  el cerrojo de retenedora.lock estaba abandonado: se retira"}));
}

}  // namespace
