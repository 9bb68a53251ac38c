/*
 * Exercises the hub's log against real files: where an entry is written, its exact bytes, how the
 * file is cut once it outgrows its limit, and how its tail is read back. The fixture redirects
 * APPDATA, TEMP and HOME into one temporary folder, so a test steers the choice of file by
 * emptying or breaking those variables. An entry opens with a time stamp that changes from run to
 * run, so the checks strip it and compare the rest. Two tests fork a child that dies during a
 * trim, to see what an interrupted cut leaves on disk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QString>
#include <chrono>
#include <csignal>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "hub/nucleo/bitacora.h"
#include "plataforma/archivo.h"
#include "pruebas/apoyo/apoyo.h"
#include "vendrasil_comun/errores.h"

// Declared at global scope, so its name carries no namespace; the chained error test expects the
// log to print exactly FallaDeBitacora.
class FallaDeBitacora : public vendrasil_comun::Error {
  public:
    using Error::Error;
};

namespace {

namespace bitacora = hub::nucleo::bitacora;
namespace fs = std::filesystem;
using pruebas::CarpetaTemporal;
using pruebas::escribir_archivo;
using pruebas::leer_archivo;
using pruebas::VariableTemporal;
using testing::HasSubstr;

// Ten characters of date, the letter T and eight of time: 10 + 1 + 8 = 19.
constexpr std::size_t LARGO_DE_MARCA = 19;

// Checks the shape only: a month 99 would pass. The pattern is static so that it is built once,
// which matters in the test that strips 1600 entries.
bool es_marca_de_tiempo(const std::string& texto) {
    static const QRegularExpression patron(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$)");
    return patron.match(QString::fromStdString(texto)).hasMatch();
}

// The entry without its time stamp, after checking that one is there.
std::string sin_marca(const std::string& entrada) {
    EXPECT_TRUE(es_marca_de_tiempo(entrada.substr(0, LARGO_DE_MARCA))) << entrada;
    // substr throws if the entry is shorter than the stamp, so a truncated entry ends the test
    // instead of passing as an empty one.
    return entrada.substr(LARGO_DE_MARCA);
}

// The declaration order matters: the paths are built from carpeta, and the variables from the
// paths.
class Bitacora : public testing::Test {
  protected:
    CarpetaTemporal carpeta;
    fs::path appdata = carpeta / "Roaming";
    fs::path temporal = carpeta / "Temp";
    fs::path casa = carpeta / "casa";
    fs::path del_hub = appdata / "Vendrasil" / "Hub" / "hub.log";
    // The user identifier in the name keeps the logs of different users apart when they share one
    // temporary folder.
    fs::path de_reserva =
        temporal / ("vendrasil-hub-" + plataforma::identificador_de_usuario() + ".log");
    VariableTemporal v_appdata{"APPDATA", appdata.string()};
    VariableTemporal v_temp{"TEMP", temporal.string()};
    VariableTemporal v_casa{"HOME", casa.string()};

    // The folder under APPDATA is left out on purpose: creating it is the log's job, and the first
    // test depends on it being absent.
    void SetUp() override {
        fs::create_directories(temporal);
        fs::create_directories(casa);
    }

    // A place under a regular file can never be created, whoever runs the test.
    [[nodiscard]] std::string inalcanzable() const {
        escribir_archivo(carpeta / "archivo", "x");
        return (carpeta / "archivo" / "sub").string();
    }
};

TEST_F(Bitacora, LaPrimeraEntradaCreaLaCarpetaDelHub) {
    bitacora::anotar("catálogo leído: 9 herramientas");
    EXPECT_EQ(sin_marca(leer_archivo(del_hub)), " INFO  catálogo leído: 9 herramientas\r\n");
    EXPECT_EQ(bitacora::ruta(), del_hub);
}

TEST_F(Bitacora, FormaDeLaEntrada) {
    struct Caso {
        std::string mensaje;
        std::string nivel;
        std::string esperado;
    };
    // The level is padded to five characters and followed by a blank, so INFO gets two blanks and
    // AVISO one; a longer level is not cut. A lone LF in the message becomes CR LF, an existing CR
    // LF is not doubled, and an empty message still makes an entry.
    const std::vector<Caso> casos = {
        {"hecho", "INFO", " INFO  hecho\r\n"},
        {"cuidado", "AVISO", " AVISO cuidado\r\n"},
        {"mal", "ERROR", " ERROR mal\r\n"},
        {"largo", "DEPURACION", " DEPURACION largo\r\n"},
        {"uno\ndos", "INFO", " INFO  uno\r\ndos\r\n"},
        {"uno\r\ndos", "AVISO", " AVISO uno\r\ndos\r\n"},
        {"", "INFO", " INFO  \r\n"},
    };
    for (const auto& caso : casos) {
        // Each case starts without a file, so the text read back is a single entry.
        fs::remove(del_hub);
        bitacora::anotar(caso.mensaje, caso.nivel);
        EXPECT_EQ(sin_marca(leer_archivo(del_hub)), caso.esperado) << caso.mensaje;
    }
}

TEST_F(Bitacora, LasEntradasSeAnadenAlFinal) {
    escribir_archivo(del_hub, "de antes\r\n");
    bitacora::anotar("uno");
    bitacora::anotar("dos", "AVISO");
    const std::string texto = leer_archivo(del_hub);
    // Each entry takes 19 + 12 bytes: a blank, five of level, a blank, three of message and CR LF.
    // With the 10 bytes already there, that makes 72. This is an assertion because the cuts below
    // rely on the positions.
    ASSERT_EQ(texto.size(), 10 + 2 * (LARGO_DE_MARCA + 12));
    EXPECT_EQ(texto.substr(0, 10), "de antes\r\n");
    EXPECT_EQ(sin_marca(texto.substr(10, LARGO_DE_MARCA + 12)), " INFO  uno\r\n");
    EXPECT_EQ(sin_marca(texto.substr(10 + LARGO_DE_MARCA + 12)), " AVISO dos\r\n");
}

TEST_F(Bitacora, ConAppdataVaciaVaALaCarpetaPersonal) {
    const VariableTemporal vacia("APPDATA", "");
    bitacora::anotar("hola");
    const auto esperado = casa / "Vendrasil" / "Hub" / "hub.log";
    EXPECT_TRUE(fs::is_regular_file(esperado));
    EXPECT_EQ(bitacora::ruta(), esperado);
}

TEST_F(Bitacora, SinCarpetaDelHubVaALaTemporalDelUsuario) {
    const VariableTemporal rota("APPDATA", inalcanzable());
    bitacora::anotar("hola");
    EXPECT_EQ(sin_marca(leer_archivo(de_reserva)), " INFO  hola\r\n");
    EXPECT_EQ(bitacora::ruta(), de_reserva);
    const std::string texto = leer_archivo(de_reserva);
    // ultimas drops the final line end, hence the two bytes less.
    EXPECT_EQ(bitacora::ultimas(), texto.substr(0, texto.size() - 2));
}

// The path depends on which file exists, not on which folder could be written: once the hub's log
// is removed, the reserve is reported even though APPDATA is still usable.
TEST_F(Bitacora, LaRutaPrefiereLaCarpetaDelHub) {
    escribir_archivo(del_hub, "a\n");
    escribir_archivo(de_reserva, "b\n");
    EXPECT_EQ(bitacora::ruta(), del_hub);
    EXPECT_EQ(bitacora::ultimas(), "a");
    fs::remove(del_hub);
    EXPECT_EQ(bitacora::ruta(), de_reserva);
    EXPECT_EQ(bitacora::ultimas(), "b");
}

// Logging must not throw even when both places fail, since an exception here would fail the test.
// The entries are lost, and readers get no path and an empty text.
TEST_F(Bitacora, SinLugarEscribibleNoPasaNada) {
    const VariableTemporal rota("APPDATA", inalcanzable());
    const VariableTemporal sin_temporal("TEMP", inalcanzable());
    bitacora::anotar("perdida");
    bitacora::anotar_error("hilo de fondo", std::runtime_error("mal"));
    bitacora::anotar_error("hilo de fondo", std::make_exception_ptr(42));
    EXPECT_EQ(bitacora::ruta(), std::nullopt);
    EXPECT_EQ(bitacora::ultimas(), "");
    EXPECT_FALSE(fs::exists(de_reserva));
}

// The temporary folder may be shared: a link or another user's file there is never written.
TEST_F(Bitacora, LaReservaNoSigueEnlacesNiEscribeArchivosAjenos) {
    const VariableTemporal rota("APPDATA", inalcanzable());
    const auto ajeno = carpeta / "ajeno.txt";
    escribir_archivo(ajeno, "intacto");
    // The link stands exactly where the reserve log would go. It is refused for reading too, so
    // ruta finds no log at all.
    fs::create_symlink(ajeno, de_reserva);
    bitacora::anotar("secreto");
    EXPECT_EQ(leer_archivo(ajeno), "intacto");
    EXPECT_EQ(bitacora::ruta(), std::nullopt);

    fs::remove(de_reserva);
    // A hard link looks like a regular file but shares its content with ajeno, so refusing
    // symbolic links is not enough to protect it.
    fs::create_hard_link(ajeno, de_reserva);
    bitacora::anotar("secreto");
    EXPECT_EQ(leer_archivo(ajeno), "intacto");

    fs::remove(de_reserva);
    escribir_archivo(de_reserva, "de otro\n");
    // Only root can give a file away, so for other users the test stops here, after the link
    // checks have run.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "solo root puede dar el archivo a otro usuario";
    }
    ASSERT_EQ(::chown(de_reserva.c_str(), 4242, 4242), 0);
    bitacora::anotar("secreto");
    EXPECT_EQ(leer_archivo(de_reserva), "de otro\n");
    EXPECT_EQ(bitacora::ultimas(), "");
}

TEST_F(Bitacora, ElErrorLlevaTipoMensajeTrazaYUnaLineaVacia) {
    // This exception was never thrown and has no cause, so the trace part is just its type and
    // message again. A blank line closes the entry.
    bitacora::anotar_error("hilo de fondo", std::runtime_error("sin red"));
    EXPECT_EQ(sin_marca(leer_archivo(del_hub)),
              " ERROR hilo de fondo: runtime_error: sin red\r\nruntime_error: sin red\r\n\r\n");

    fs::remove(del_hub);
    try {
        try {
            throw std::out_of_range("índice");
        } catch (...) {
            // Called inside the handler, so the out_of_range in flight is stored as the cause. The
            // log prints causes first, which puts FallaDeBitacora on the last line.
            std::throw_with_nested(FallaDeBitacora("No se pudo leer el manifiesto"));
        }
    } catch (const std::exception&) {
        bitacora::anotar_error("red", std::current_exception());
    }
    const std::string texto = sin_marca(leer_archivo(del_hub));
    EXPECT_THAT(texto,
                testing::StartsWith(
                    " ERROR red: FallaDeBitacora: No se pudo leer el manifiesto\r\nout_of_range"));
    EXPECT_THAT(texto, HasSubstr("Traza (la llamada más reciente al final):\r\n"));
    EXPECT_THAT(texto,
                testing::EndsWith("\r\nFallaDeBitacora: No se pudo leer el manifiesto\r\n\r\n"));
    // Looks for an LF with something other than CR before it; the trace must follow the same line
    // ends as the messages.
    EXPECT_THAT(texto, testing::Not(testing::ContainsRegex("[^\r]\n")));
}

TEST_F(Bitacora, UnaExcepcionDesconocidaTambienSeAnota) {
    // An int has no what() to print, so only the start of the entry is fixed.
    bitacora::anotar_error("hilo de fondo", std::make_exception_ptr(42));
    EXPECT_THAT(leer_archivo(del_hub), HasSubstr(" ERROR hilo de fondo: "));
}

// Lines of 64 bytes put offset 262144 at the start of line 4096; the first LF from there ends
// that line, so a trim keeps everything from line 4097 on.
std::string lineas_de_64(std::size_t cuantas) {
    std::string texto;
    for (std::size_t i = 0; i < cuantas; ++i) {
        std::string linea = "linea " + std::to_string(i);
        // Dots fill the line up to 63 characters, and the LF makes 64 whatever the number of
        // digits.
        linea.resize(63, '.');
        texto += linea + '\n';
    }
    return texto;
}

// The limit is inclusive: a file that ends at exactly TOPE_BYTES is kept whole, and one byte more
// triggers the cut.
TEST_F(Bitacora, SeRecortaAlPasarElTopeYNoAntes) {
    constexpr std::size_t LARGO_DE_ENTRADA = LARGO_DE_MARCA + 10;  // " INFO  x\r\n"
    const std::string base = lineas_de_64(8191);
    for (const std::uintmax_t final : {bitacora::TOPE_BYTES, bitacora::TOPE_BYTES + 1}) {
        // The base is 8191 × 64 = 524224 bytes and the entry 29. The filler takes the rest, so the
        // file measures exactly final bytes once the entry is added.
        const std::size_t relleno = final - base.size() - LARGO_DE_ENTRADA;
        const std::string previo = base + std::string(relleno - 1, 'z') + '\n';
        escribir_archivo(del_hub, previo);
        bitacora::anotar("x");
        const std::string texto = leer_archivo(del_hub);
        const std::string entrada = texto.substr(texto.size() - LARGO_DE_ENTRADA);
        EXPECT_EQ(sin_marca(entrada), " INFO  x\r\n");
        if (final == bitacora::TOPE_BYTES) {
            EXPECT_EQ(texto, previo + entrada);
        } else {
            // The cut drops 4097 × 64 = 262208 bytes of old lines. The new entry survives it, so
            // the message that causes a trim is not lost.
            EXPECT_EQ(texto, previo.substr(std::size_t{4097} * 64) + entrada);
        }
    }
}

TEST_F(Bitacora, UnaMitadSinSaltoDeLineaSeGuardaEntera) {
    // 600001 bytes: the newer half, from offset 300000, holds no LF.
    escribir_archivo(del_hub, std::string(299999, 'b') + '\n' + std::string(300001, 'a'));
    bitacora::detalle::recortar(del_hub);
    EXPECT_EQ(leer_archivo(del_hub), std::string(300001, 'a'));

    // In six bytes the only LF is the last one, so cutting after it would leave nothing; the file
    // stays as it was. A missing file is not created either.
    escribir_archivo(del_hub, "corto\n");
    bitacora::detalle::recortar(del_hub);
    EXPECT_EQ(leer_archivo(del_hub), "corto\n");
    bitacora::detalle::recortar(carpeta / "no-existe.log");
    EXPECT_FALSE(fs::exists(carpeta / "no-existe.log"));
}

// A writer killed while it trims: the child cuts the log under a file-size limit lower than the
// kept half, so the system ends it with SIGXFSZ in the middle of writing that half.
TEST_F(Bitacora, UnRecorteInterrumpidoNoDejaElRegistroVacio) {
    const std::string vieja(400000, 'v');
    const std::string nueva = std::string(399999, 'n') + '\n';
    // The file has 400000 + 1 + 400000 bytes, so its half, offset 400000, is the LF between the
    // two blocks. A complete trim therefore keeps exactly nueva.
    escribir_archivo(del_hub, vieja + '\n' + nueva);
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    // The child leaves through _exit, so the fixture's destructors and the test runner's own
    // ending do not run twice.
    if (hijo == 0) {
        const rlimit tope{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &tope);
        bitacora::detalle::recortar(del_hub);
        ::_exit(0);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    // A child that finished normally would prove nothing about an interrupted trim, so the test
    // stops there.
    ASSERT_TRUE(WIFSIGNALED(estado)) << "el recorte terminó sin que lo interrumpieran";
    EXPECT_EQ(WTERMSIG(estado), SIGXFSZ);
    // The old log can only be intact if the kept half is written to another file and put in place
    // at the end.
    EXPECT_EQ(leer_archivo(del_hub), vieja + '\n' + nueva);

    // Left alone, the same trim keeps the newer half, and the next entry lands in the new file.
    bitacora::detalle::recortar(del_hub);
    EXPECT_EQ(leer_archivo(del_hub), nueva);
    bitacora::anotar("después");
    EXPECT_THAT(leer_archivo(del_hub), testing::EndsWith(" INFO  después\r\n"));
}

// Trims killed at any moment leave the whole log or its newer half, and, once the next trim
// has run, no sibling beside it.
TEST_F(Bitacora, RecortesMatadosNoDejanArchivosJuntoAlRegistro) {
    const std::string vieja(400000, 'v');
    const std::string nueva = std::string(399999, 'n') + '\n';
    // A fixed seed repeats the same waits on each run, though where the kill lands still depends
    // on the scheduler.
    std::mt19937 azar(4321);
    std::uniform_int_distribution<int> espera(0, 4000);
    for (int vuelta = 0; vuelta < 40; ++vuelta) {
        // Restores the log each time, because an earlier round may have finished its trim.
        // Siblings left by killed rounds stay in the folder meanwhile.
        escribir_archivo(del_hub, vieja + '\n' + nueva);
        const pid_t hijo = ::fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            bitacora::detalle::recortar(del_hub);
            ::_exit(0);
        }
        // The child may be done before the wait is over. It has not been reaped yet, so its pid
        // cannot belong to another process and the kill is harmless.
        std::this_thread::sleep_for(std::chrono::microseconds(espera(azar)));
        ::kill(hijo, SIGKILL);
        int estado = 0;
        ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
        const std::string texto = leer_archivo(del_hub);
        EXPECT_TRUE(texto == vieja + '\n' + nueva || texto == nueva) << "vuelta " << vuelta;
    }
    // One undisturbed trim has to clear whatever the forty rounds left behind.
    bitacora::detalle::recortar(del_hub);
    std::vector<fs::path> junto;
    for (const auto& entrada : fs::directory_iterator(del_hub.parent_path())) {
        junto.push_back(entrada.path());
    }
    EXPECT_EQ(junto, std::vector<fs::path>{del_hub});
}

TEST_F(Bitacora, UltimasLineas) {
    struct Caso {
        std::string contenido;
        int lineas;
        std::string esperado;
    };
    // CR, LF, CR LF and the separators U+2028 and U+2029 all end a line, and the result joins
    // lines with LF. An invalid byte becomes U+FFFD; a truncated sequence such as E2 80 gives one,
    // while the stray 80 and A8 give one each. Zero returns every line, and -1 leaves out the
    // first.
    const std::vector<Caso> casos = {
        {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n", 40,
         "1\n2\n3\n4\n5\n6\n7\n8\n9\n10"},
        {"1\r\n2\r\n3\r\n", 2, "2\n3"},
        {"1\r\n2\r\nsin fin", 2, "2\nsin fin"},
        {"a\rb\nc\r\n\r\n", 40, "a\nb\nc\n"},
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9"
         "c",
         2, "b\nc"},
        {"mal \xFF byte\r\n", 1, "mal \xEF\xBF\xBD byte"},
        {"corte \xE2\x80\r\n\x80\xA8tras", 2, "corte \xEF\xBF\xBD\n\xEF\xBF\xBD\xEF\xBF\xBDtras"},
        {"1\n2\n3\n", 0, "1\n2\n3"},
        {"1\n2\n3\n", -1, "2\n3"},
        {"", 40, ""},
    };
    for (const auto& caso : casos) {
        escribir_archivo(del_hub, caso.contenido);
        EXPECT_EQ(bitacora::ultimas(caso.lineas), caso.esperado) << caso.contenido;
    }
    fs::remove(del_hub);
    EXPECT_EQ(bitacora::ultimas(), "");
}

// The 1600 entries take at most 46 bytes each, about 73 KB, which stays below the limit, so no
// trim can remove any.
TEST_F(Bitacora, VariosHilosNoMezclanEntradas) {
    constexpr int HILOS = 8;
    constexpr int POR_HILO = 200;
    std::vector<std::thread> hilos;
    hilos.reserve(HILOS);
    for (int h = 0; h < HILOS; ++h) {
        hilos.emplace_back([h] {
            for (int i = 0; i < POR_HILO; ++i) {
                bitacora::anotar("hilo " + std::to_string(h) + " entrada " + std::to_string(i));
            }
        });
    }
    for (auto& hilo : hilos) {
        hilo.join();
    }
    const std::string texto = leer_archivo(del_hub);
    std::set<std::string> vistas;
    std::size_t desde = 0;
    for (auto fin = texto.find("\r\n"); fin != std::string::npos; fin = texto.find("\r\n", desde)) {
        // Each stretch between line ends must be one stamped entry; two writes mixed together
        // would break the stamp or the prefix.
        const std::string resto = sin_marca(texto.substr(desde, fin - desde));
        ASSERT_THAT(resto, testing::StartsWith(" INFO  hilo "));
        vistas.insert(resto);
        desde = fin + 2;
    }
    EXPECT_EQ(desde, texto.size());
    // The set counts distinct entries, so a lost one leaves it below 8 × 200 = 1600.
    EXPECT_EQ(vistas.size(), std::size_t{HILOS} * POR_HILO);
}

}  // namespace
