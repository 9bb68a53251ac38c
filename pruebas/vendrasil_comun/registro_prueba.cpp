/*
 * Tests the log from template formatting through to the bytes on disk: entry layout, filtering,
 * error reports, rotation, reopening and concurrent writers. The log is process-wide state, so the
 * Registro fixture configures it for a temporary folder before a test and resets it afterwards.
 * The file is opened when the first entry is written, and two start lines go in ahead of that
 * entry. Tests write through the logging calls, then read the live file back with lineas and
 * entradas, which check line ends and dates on the way.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <atomic>
#include <fstream>
#include <map>
#include <thread>

#include "pruebas/apoyo/apoyo.h"
#include "vendrasil_comun/errores.h"
#include "vendrasil_comun/registro.h"

// The error report prints the class name, so the expected text FallaDeRegistro further down is
// tied to this declaration.
class FallaDeRegistro : public vendrasil_comun::Error {
  public:
    using Error::Error;
};

namespace {

namespace fs = std::filesystem;
namespace registro = vendrasil_comun::registro;
using pruebas::CarpetaTemporal;
using pruebas::escribir_archivo;
using pruebas::leer_archivo;
using pruebas::VariableTemporal;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

constexpr std::size_t LARGO_DE_FECHA = 19;

// The lines of a log file, checking that every line end is CR LF.
std::vector<std::string> lineas(const fs::path& ruta) {
    const std::string texto = leer_archivo(ruta);
    std::vector<std::string> resultado;
    std::size_t desde = 0;
    for (auto fin = texto.find("\r\n"); fin != std::string::npos; fin = texto.find("\r\n", desde)) {
        resultado.push_back(texto.substr(desde, fin - desde));
        desde = fin + 2;
    }
    // desde is now just past the last CR LF; text left over means the last line was never ended.
    // An empty file passes and gives no lines.
    EXPECT_EQ(desde, texto.size()) << "el archivo no termina en CR LF";
    for (const auto& linea : resultado) {
        EXPECT_EQ(linea.find('\n'), std::string::npos) << "LF suelto en: " << linea;
    }
    return resultado;
}

// An entry line without its date, after checking the date's form.
std::string sin_fecha(const std::string& linea) {
    static const QRegularExpression fecha(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)");
    EXPECT_TRUE(fecha.match(QString::fromStdString(linea.substr(0, LARGO_DE_FECHA))).hasMatch())
        << linea;
    // A failed EXPECT does not stop the function, and substr throws std::out_of_range for a line
    // shorter than 19 characters.
    return linea.substr(LARGO_DE_FECHA);
}

class Registro : public testing::Test {
  protected:
    CarpetaTemporal carpeta;
    fs::path vivo = carpeta / "Quima" / "Registro" / "registro.log";

    void SetUp() override { registro::configurar("Quima", "2.1.0", carpeta / "Quima"); }
    void TearDown() override { registro::configurar("Vendrasil", "0.0.0"); }

    // The entries after the two start lines, without their dates.
    std::vector<std::string> entradas() {
        std::vector<std::string> resultado;
        const auto todas = lineas(vivo);
        // Index 2 skips the start lines. A live file begun by a rotation has none, so this helper
        // does not suit it.
        for (std::size_t i = 2; i < todas.size(); ++i) {
            // The later lines of a multi-line entry carry no date and are returned whole. The size
            // test comes first because it guards the accesses at 4 and 10.
            resultado.push_back(todas[i].size() >= LARGO_DE_FECHA && todas[i][4] == '-' &&
                                        todas[i][10] == ' '
                                    ? sin_fecha(todas[i])
                                    : todas[i]);
        }
        return resultado;
    }
};

TEST_F(Registro, SinConfigurarVaALaRaizDeDatosConNombrePorOmision) {
    const VariableTemporal raiz("VENDRASIL_HOME", carpeta.ruta().string());
    // Without a folder argument the log goes to the data root itself, here VENDRASIL_HOME, with no
    // subfolder for the program name.
    registro::configurar("Vendrasil", "0.0.0");
    EXPECT_EQ(registro::archivo(), carpeta / "Registro" / "registro.log");
    registro::anotar("paso", "hola");
    const auto todas = lineas(carpeta / "Registro" / "registro.log");
    ASSERT_EQ(todas.size(), 3U);
    EXPECT_EQ(sin_fecha(todas[0]), "  INFO     arranque        Programa iniciado");
    EXPECT_THAT(sin_fecha(todas[1]),
                StartsWith("  INFO     arranque        Vendrasil 0.0.0 \u00b7 Qt "));
    EXPECT_THAT(todas[1], testing::ContainsRegex(" \u00b7 .* \u00b7 .+"));
    EXPECT_EQ(sin_fecha(todas[2]), "  INFO     paso            hola");
}

TEST_F(Registro, FormaDeLasEntradas) {
    // The layout after the date is two blanks, the level padded to 7, two blanks, the section
    // padded to 14, two blanks and the message. A longer section is not cut and keeps its two
    // blanks.
    registro::anotar("generar", "con %s por ciento", 50);
    // With no values the template is written as it stands, so a stray % is allowed.
    registro::anotar("generar", "100% sin valores %s");
    registro::avisar("red", "reintento %d de %d", 2, 3);
    registro::anotar("una_seccion_de_veinte", "lejos");
    registro::anotar("generar", "dos\nlíneas");
    // This call and the next do not fit their templates: the entry is dropped and nothing is
    // thrown to the caller, which is why eight calls give six entries.
    registro::anotar("generar", "%s y %s", "falta uno");
    registro::anotar("generar", "%d", "no es número");
    registro::fallo("generar", "sin %s valores");
    EXPECT_THAT(entradas(), ElementsAre("  INFO     generar         con 50 por ciento",
                                        "  INFO     generar         100% sin valores %s",
                                        "  WARNING  red             reintento 2 de 3",
                                        "  INFO     una_seccion_de_veinte  lejos",
                                        "  INFO     generar         dos", "líneas",
                                        "  ERROR    generar         sin %s valores"));
}

// Formatting comes first, so the filter sees the values put into the template.
TEST_F(Registro, LosValoresPasanPorElFiltro) {
    registro::anotar("abrir", "abriendo %s", fs::path("C:\\Clientes\\Pérez\\plano.dwg"));
    registro::avisar("datos", "falta %s", "telefono");
    EXPECT_THAT(entradas(),
                ElementsAre("  INFO     abrir           abriendo (archivo .dwg omitido)",
                            "  WARNING  datos           (mensaje con dato de una "
                            "persona omitido)"));
}

TEST(FormatoDePlantillas, ComoPrintf) {
    using registro::detalle::formatear;
    struct Caso {
        std::string plantilla;
        std::vector<registro::Valor> valores;
        std::string esperado;
    };
    // Widths and precisions count characters, not bytes: ñ is two bytes in UTF-8 and still gets
    // four blanks in %-5s. The sign counts towards the width, so -42 in %05d is -0042. 1.25 is
    // exact in binary, and %.1f settles the tie on the even digit, 1.2. %d cuts 3.9 down to 3.
    const std::vector<Caso> casos = {
        {"%s|%5s|%-5s|%.2s",
         {std::string("a"), std::string("bc"), std::string("ñ"), std::string("xyz")},
         "a|   bc|ñ    |xy"},
        {"%d %i %05d %+d %x %X %#o",
         {42LL, -7LL, -42LL, 3LL, 255LL, 255LL, 8LL},
         "42 -7 -0042 +3 ff FF 0o10"},
        {"%.1f %.2f %f %e %g",
         {1.25, 2.0, 0.5, 12345.678, 0.0001},
         "1.2 2.00 0.500000 1.234568e+04 0.0001"},
        {"%s %s %s %d", {2.5, 3.0, true, 3.9}, "2.5 3.0 true 3"},
        {"%c%c %% %r", {65LL, std::string("ñ"), std::string("x")}, "Añ % 'x'"},
        // A zero-width no-break space is a character like any other, not a byte-order mark.
        {"%c|", {0xFEFFLL}, "\uFEFF|"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(formatear(caso.plantilla, caso.valores), caso.esperado) << caso.plantilla;
    }
    // Too few or too many values, a lone % at the end, an unknown conversion and text given for a
    // number all throw. esperado stays empty, as it is not read here.
    const std::vector<Caso> rotas = {
        {"%d", {std::string("x")}, ""}, {"%s %s", {1LL}, ""}, {"%s", {1LL, 2LL}, ""},
        {"al final %", {1LL}, ""},      {"%q", {1LL}, ""},    {"%f", {std::string("1")}, ""},
        {"sin marcas", {1LL}, ""},
    };
    for (const auto& caso : rotas) {
        EXPECT_THROW((void)formatear(caso.plantilla, caso.valores), std::invalid_argument)
            << caso.plantilla;
    }
}

TEST_F(Registro, ElFalloLlevaElInformeLimpioLineaALinea) {
    try {
        try {
            throw std::runtime_error("sin acceso a C:\\Obras\\Cliente\\plano.dwg");
        } catch (...) {
            // Throwing inside the handler stores the runtime_error within the new exception, so
            // the report can follow the chain.
            std::throw_with_nested(FallaDeRegistro("falta telefono del cliente"));
        }
    } catch (const std::exception& e) {
        registro::fallo("guardar", "no se guardó C:\\Obras\\Cliente\\x.pdf", e);
    }
    const auto todas = entradas();
    // The test does not fix the number of trace lines, just the two ends: the cause comes first
    // and the outermost error last.
    ASSERT_GE(todas.size(), 5U);
    EXPECT_EQ(todas.front(), "  ERROR    guardar         no se guardó (archivo .pdf omitido)");
    EXPECT_EQ(todas[1], "runtime_error: sin acceso a (archivo .dwg omitido)");
    EXPECT_THAT(todas, testing::Contains("Traza (la llamada más reciente al final):"));
    // The filter sees this line by itself: the type name before the colon survives, and the text
    // with telefono goes.
    EXPECT_EQ(todas.back(), "FallaDeRegistro: (dato omitido)");
    for (const auto& linea : todas) {
        EXPECT_THAT(linea, testing::Not(HasSubstr("Cliente")));
    }
}

TEST_F(Registro, ElCronometroAnotaInicioYFinOElFallo) {
    registro::Cronometro cronometro("generar", "informe de solar");
    // inicio stays empty until medir runs. medir passes on the callable's return value; on an
    // exception it logs the failure and lets the exception continue to the caller.
    EXPECT_EQ(cronometro.inicio(), std::nullopt);
    EXPECT_EQ(cronometro.medir([] { return 7; }), 7);
    EXPECT_NE(cronometro.inicio(), std::nullopt);

    registro::Cronometro fallido("generar", "plano");
    EXPECT_THROW(fallido.medir([] { throw std::out_of_range("índice 3"); }), std::out_of_range);

    const auto todas = entradas();
    ASSERT_EQ(todas.size(), 5U);
    EXPECT_EQ(todas[0], "  INFO     generar         empieza informe de solar");
    EXPECT_EQ(todas[1], "  INFO     generar         termina informe de solar en 0.0 s");
    EXPECT_EQ(todas[2], "  INFO     generar         empieza plano");
    EXPECT_EQ(todas[3], "  ERROR    generar         falló plano a los 0.0 s");
    EXPECT_EQ(todas[4], "out_of_range: índice 3");
}

TEST_F(Registro, LaVentanaVigiladaAnotaSusErrores) {
    struct Ventana {
        registro::ReportarExcepcion report_callback_exception;
    } ventana;
    // A window type without the member must still compile and be left alone.
    struct SinGancho {
        int otra = 0;
    } sin_gancho;
    registro::vigilar_errores_de_la_ventana(ventana);
    registro::vigilar_errores_de_la_ventana(sin_gancho);
    ASSERT_TRUE(ventana.report_callback_exception);
    ventana.report_callback_exception(std::make_exception_ptr(std::logic_error("clic")));
    EXPECT_THAT(entradas(),
                ElementsAre("  ERROR    interfaz        error no atendido en la ventana",
                            "logic_error: clic"));
}

TEST_F(Registro, ConfigurarDeNuevoAbreElArchivoNuevo) {
    registro::anotar("uno", "primero");
    registro::configurar("Quima", "2.1.0", carpeta / "Otra");
    registro::anotar("dos", "segundo");
    const auto viejo = lineas(vivo);
    const auto nuevo = lineas(carpeta / "Otra" / "Registro" / "registro.log");
    ASSERT_EQ(viejo.size(), 3U);
    ASSERT_EQ(nuevo.size(), 3U);
    EXPECT_THAT(nuevo[0], HasSubstr("Programa iniciado"));
    EXPECT_THAT(nuevo[2], HasSubstr("segundo"));
    // The old file is no longer held open by the process.
    for (const auto& descriptor : fs::directory_iterator("/proc/self/fd")) {
        // The error_code overload returns an empty path instead of throwing when an entry has
        // gone, and an empty path differs from vivo.
        std::error_code error;
        EXPECT_NE(fs::read_symlink(descriptor.path(), error), vivo);
    }
}

TEST_F(Registro, LaFuncionDeCarpetaSeLlamaUnaVezPorArchivo) {
    const VariableTemporal raiz("VENDRASIL_HOME", (carpeta / "raiz").string());
    int llamadas = 0;
    // nullopt makes the log fall back to the data root, here carpeta / "raiz", while keeping the
    // given file name. The function refers to the local llamadas, so nothing may be logged between
    // the end of this test body and TearDown, which replaces it.
    registro::configurar("Quima", "2.1.0",
                         registro::FuncionDeCarpeta([&]() -> std::optional<fs::path> {
                             ++llamadas;
                             return std::nullopt;
                         }),
                         "quima.log");
    registro::anotar("a", "uno");
    registro::anotar("a", "dos");
    EXPECT_EQ(llamadas, 1);
    EXPECT_EQ(lineas(carpeta / "raiz" / "Registro" / "quima.log").size(), 4U);
}

TEST_F(Registro, UnaCarpetaQueFallaSinErrorDelSistemaSeReintenta) {
    int llamadas = 0;
    // The first entry is lost, but the exception does not reach the caller and the second entry
    // asks for the folder again. A file system failure, tested next, is not retried this way.
    registro::configurar("Quima", "2.1.0", registro::FuncionDeCarpeta([&] {
                             if (++llamadas == 1) {
                                 throw std::logic_error("todavía no");
                             }
                             return std::optional<fs::path>(carpeta / "Quima");
                         }));
    registro::anotar("a", "perdido");
    registro::anotar("a", "escrito");
    EXPECT_EQ(llamadas, 2);
    EXPECT_THAT(entradas(), ElementsAre("  INFO     a               escrito"));
}

TEST_F(Registro, SinLugarNoEscribeNadaHastaReabrir) {
    escribir_archivo(carpeta / "Quima", "un archivo donde debía ir la carpeta");
    registro::anotar("a", "perdido");
    registro::fallo("a", "perdido", std::runtime_error("x"));
    fs::remove(carpeta / "Quima");
    // The obstacle is gone, yet after its failure the log stays off until reabrir, so this entry
    // is lost as well.
    registro::anotar("a", "también perdido");
    EXPECT_FALSE(fs::exists(vivo));
    registro::reabrir();
    registro::anotar("a", "escrito");
    EXPECT_THAT(lineas(vivo)[0], HasSubstr("Programa iniciado"));
    EXPECT_THAT(entradas(), ElementsAre("  INFO     a               escrito"));
}

// The next entry rotates when size + entry reaches the limit exactly, and not one byte before.
TEST_F(Registro, RotaAlLlegarAlTopeConTresCopias) {
    constexpr std::string_view MENSAJE = "siguiente";
    // Date, level, section, message and CR LF with the blanks between them: 19 + 2 + 7 + 2 + 14 +
    // 2 + 9 + 2 = 57 bytes.
    const std::size_t largo_de_entrada = LARGO_DE_FECHA + 2 + 7 + 2 + 14 + 2 + MENSAJE.size() + 2;
    for (const std::size_t falta : {std::size_t{0}, std::size_t{1}}) {
        // The log has to let go of the file before it is deleted; on Linux an open handle would go
        // on writing to the deleted one.
        registro::reabrir();
        fs::remove_all(vivo.parent_path());
        registro::anotar("a", "primera");
        for (int i = 1; i <= 3; ++i) {
            escribir_archivo(fs::path(vivo).concat("." + std::to_string(i)),
                             "copia " + std::to_string(i));
        }
        const auto tamano = fs::file_size(vivo);
        // With falta 0, hasta + 57 is TAMANO_MAXIMO; with falta 1 it is one less.
        const std::size_t hasta = registro::TAMANO_MAXIMO - largo_de_entrada - falta;
        {
            // The stream has its own block so that it is flushed and closed before the log writes
            // again. The 2 leaves room for CR LF.
            std::ofstream relleno(vivo, std::ios::binary | std::ios::app);
            relleno << std::string(hasta - tamano - 2, 'x') << "\r\n";
        }
        registro::anotar("a", MENSAJE);

        const auto copia = [&](int i) {
            return leer_archivo(fs::path(vivo).concat("." + std::to_string(i)));
        };
        if (falta == 0) {
            // The new live file holds the entry alone, without start lines. The old one became .1,
            // copies 1 and 2 moved up, and the old copy 3 is gone.
            EXPECT_EQ(fs::file_size(vivo), largo_de_entrada);
            EXPECT_EQ(fs::file_size(fs::path(vivo).concat(".1")), hasta);
            EXPECT_EQ(copia(2), "copia 1");
            EXPECT_EQ(copia(3), "copia 2");
            EXPECT_FALSE(fs::exists(fs::path(vivo).concat(".4")));
        } else {
            EXPECT_EQ(fs::file_size(vivo), registro::TAMANO_MAXIMO - 1);
            EXPECT_EQ(copia(1), "copia 1");
            EXPECT_EQ(copia(3), "copia 3");
        }
    }
}

// Eight threads write while another reopens the log: every line arrives whole, exactly once.
TEST_F(Registro, VariosHilosYReabrirNoPierdenLineas) {
    constexpr int HILOS = 8;
    constexpr int POR_HILO = 300;
    std::atomic<bool> terminado{false};
    std::thread reabridor([&] {
        while (!terminado) {
            registro::reabrir();
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> hilos;
    hilos.reserve(HILOS);
    for (int h = 0; h < HILOS; ++h) {
        hilos.emplace_back([h] {
            for (int i = 0; i < POR_HILO; ++i) {
                registro::anotar("hilo", "h%d n%d", h, i);
            }
        });
    }
    for (auto& hilo : hilos) {
        hilo.join();
    }
    // Set after the writers are joined, so reopening goes on throughout their work. It has to come
    // before the next join, or reabridor would loop for ever.
    terminado = true;
    reabridor.join();

    std::map<std::string, int> vistas;
    for (const auto& linea : lineas(vivo)) {
        const std::string resto = sin_fecha(linea);
        // Reopening makes the log write its start lines again, in a number that depends on timing,
        // so they are skipped.
        if (resto.starts_with("  INFO     arranque        ")) {
            continue;
        }
        ASSERT_THAT(resto, StartsWith("  INFO     hilo            h"));
        ++vistas[resto];
    }
    // 8 * 300 = 2400 different texts: the size shows that none is missing, the counts that none is
    // doubled. Just the live file is read, so the test needs its whole output to fit there without
    // a rotation.
    EXPECT_EQ(vistas.size(), std::size_t{HILOS} * POR_HILO);
    for (const auto& [linea, veces] : vistas) {
        EXPECT_EQ(veces, 1) << linea;
    }
}

}  // namespace
