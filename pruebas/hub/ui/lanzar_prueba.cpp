/*
 * Exercises opening an installed tool: abrir finds the key's folder in the registry, picks the
 * program in it and hands the command, the folder and the environment to a starter, whose process
 * number it returns. Most of the fixture's tests either pass a starter of their own, which records
 * the request or throws, or leave it out and run real shell scripts. The fixture points
 * VENDRASIL_REGISTRO at a temporary registry, so a tool has to be registered before it can be
 * opened. What cannot be opened ends in NoSePudoAbrir, and texto_del_sistema turns the system's
 * error into the Windows wording shown in it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "hub/ui/lanzar.h"
#include "plataforma/procesos.h"
#include "plataforma/registro.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/hub/ui/apoyo_ventana.h"

namespace {

namespace fs = std::filesystem;
namespace reg = plataforma::registro;
using hub::ui::lanzar::Arranque;
using hub::ui::lanzar::NoSePudoAbrir;
using hub::ui::lanzar::OpcionesAbrir;
using testing::ElementsAre;
using testing::HasSubstr;

// One sentence serves every way the lookup can fail: an unknown key, a tool not registered, a
// folder without a program and a folder that is gone.
constexpr const char* NO_INSTALADO =
    "Ese programa no está instalado en este equipo, o se quitó desde Windows. Vuelva a "
    "instalarlo desde el hub.";

// A registry of the test's own, and the folder the tools are installed in.
class Lanzar : public testing::Test {
  protected:
    // Writes the registry entry alone. The folder need not exist, which is how a tool deleted by
    // hand is set up.
    void registrar(const std::string& clave, const fs::path& carpeta) const {
        pruebas::registrar_en(carpeta_ / "registro", clave, carpeta);
    }

    // A tool folder holding one program written as a shell script.
    [[nodiscard]] fs::path instalar(const std::string& clave, const std::string& guion,
                                    const std::string& carpeta = "Programas/Herramienta") const {
        return pruebas::instalar_programa(carpeta_ / "registro", carpeta_ / carpeta, clave, guion);
    }

    // A starter that only records what it was asked.
    [[nodiscard]] OpcionesAbrir que_anota(std::vector<std::string>& orden, Arranque& arranque,
                                          int& llamadas) const {
        // The lambda keeps references to the caller's three variables, so they must outlive the
        // options. 4321 is a made-up process number that lets a test see the starter's result come
        // back unchanged.
        return {.correr =
                    [&](const std::vector<std::string>& pedida, const Arranque& pedido) {
                        ++llamadas;
                        orden = pedida;
                        arranque = pedido;
                        return 4321;
                    },
                .entorno = plataforma::Entorno{}};
    }

    pruebas::CarpetaTemporal carpeta_;
    // Built from carpeta_, so it has to be declared after it.
    pruebas::VariableTemporal registro_{"VENDRASIL_REGISTRO", (carpeta_ / "registro").string()};
};

// Only NoSePudoAbrir is turned into text; another exception passes through and fails the test. The
// text for an action that throws nothing matches none of the expected messages.
std::string mensaje_de(const std::function<void()>& accion) {
    try {
        accion();
    } catch (const NoSePudoAbrir& error) {
        return error.what();
    }
    return "(abrió)";
}

// Quima is properly installed, yet "QUIMA" is refused: keys are compared with their case. In every
// case the starter's count stays at 0, so the refusal comes before anything is run.
TEST_F(Lanzar, LoQueNoEstaInstaladoNoSeAbreNiConsultaLosAjustes) {
    (void)instalar("quima", "#!/bin/sh\n");
    const fs::path vaciada = carpeta_ / "Programas/Dunio";
    fs::create_directories(vaciada);
    registrar("dunio", vaciada);  // registered, but its folder holds no program
    registrar("trasko", carpeta_ / "borrada");
    for (const char* clave : {"noexiste", "brelo", "dunio", "trasko", "QUIMA"}) {
        std::vector<std::string> orden;
        Arranque arranque;
        int llamadas = 0;
        EXPECT_EQ(mensaje_de([&] {
                      (void)hub::ui::lanzar::abrir(clave, que_anota(orden, arranque, llamadas));
                  }),
                  NO_INSTALADO)
            << clave;
        EXPECT_EQ(llamadas, 0) << clave;
    }
}

// abrir_este is given the path directly, without the registry. Existing is not enough, since the
// first path is a directory; the second does not exist. The message names the folder, not the
// missing file.
TEST_F(Lanzar, UnEjecutableQueYaNoEstaNombraSuCarpeta) {
    const fs::path carpeta = carpeta_ / "Mis herramientas/Quima";
    fs::create_directories(carpeta / "quima.exe");  // a folder named like a program
    for (const fs::path& ruta : {carpeta / "quima.exe", carpeta / "desaparecido.exe"}) {
        int llamadas = 0;
        std::vector<std::string> orden;
        Arranque arranque;
        EXPECT_EQ(mensaje_de([&] {
                      (void)hub::ui::lanzar::detalle::abrir_este(
                          ruta, que_anota(orden, arranque, llamadas));
                  }),
                  "No se encontró el ejecutable en " + carpeta.string() +
                      ". La instalación puede haberse movido o dañado.");
        EXPECT_EQ(llamadas, 0);
    }
}

TEST_F(Lanzar, ElArrancadorRecibeLaOrdenLaCarpetaYElEntornoTalCual) {
    const fs::path programa = instalar("quima", "#!/bin/sh\n", "Archivos de programa/Quimá");
    std::vector<std::string> orden;
    Arranque arranque;
    int llamadas = 0;
    // The options hold references to the three variables above, so the second call overwrites what
    // the first one recorded.
    OpcionesAbrir opciones = que_anota(orden, arranque, llamadas);
    EXPECT_EQ(hub::ui::lanzar::abrir("quima", opciones), 4321);
    // The command is a list, not a line of text: the folder's space and accent need no quoting,
    // and without arguments the program stands alone.
    EXPECT_THAT(orden, ElementsAre(programa.string()));
    EXPECT_EQ(arranque.carpeta, programa.parent_path());
    EXPECT_TRUE(arranque.entorno.empty()) << "an empty environment is used as given";
    EXPECT_EQ(arranque.banderas, 0U);

    opciones.argumentos = {"C:/planos/lote 4.dxf", "12"};
    opciones.entorno = plataforma::Entorno{{"ANTHROPIC_API_KEY", "sk-prueba"}};
    (void)hub::ui::lanzar::abrir("quima", opciones);
    // The program goes first and the arguments follow in their order. "C:/planos/lote 4.dxf" stays
    // one element in spite of its space.
    EXPECT_THAT(orden, ElementsAre(programa.string(), "C:/planos/lote 4.dxf", "12"));
    EXPECT_EQ(arranque.entorno, (plataforma::Entorno{{"ANTHROPIC_API_KEY", "sk-prueba"}}));
}

TEST_F(Lanzar, UnArranqueQueElSistemaRechazaDaElTercerMensajeConSuCausa) {
    const fs::path programa = instalar("quima", "#!/bin/sh\n");
    // Exception pointers let different types share one table. An errno of EACCES becomes Windows
    // code 5; a filesystem_error is a system_error too, so its ENOENT becomes 2; a code that is
    // already Windows' keeps its number; and SinLanzador, which has no such code, brings its own
    // sentence.
    const struct {
        std::exception_ptr error;
        const char* texto;
    } casos[] = {
        {std::make_exception_ptr(std::system_error(EACCES, std::generic_category(), "x")),
         "[WinError 5] Acceso denegado."},
        {std::make_exception_ptr(
             fs::filesystem_error("x", programa, std::error_code(ENOENT, std::system_category()))),
         "[WinError 2] El sistema no puede encontrar el archivo especificado."},
        {std::make_exception_ptr(std::system_error(reg::error_windows(5), "x")),
         "[WinError 5] Acceso denegado."},
        {std::make_exception_ptr(plataforma::SinLanzador(programa.string())),
         "No se puede ejecutar el programa de Windows «"},
    };
    for (const auto& caso : casos) {
        OpcionesAbrir opciones{
            .correr = [&](const auto&, const auto&) -> int { std::rethrow_exception(caso.error); },
            .entorno = plataforma::Entorno{}};
        // mensaje_de gives only the text, and here the exception itself is needed to reach its
        // cause.
        try {
            (void)hub::ui::lanzar::abrir("quima", opciones);
            ADD_FAILURE() << "abrió";
        } catch (const NoSePudoAbrir& error) {
            const std::string mensaje = error.what();
            EXPECT_TRUE(mensaje.starts_with("Windows no pudo abrir el programa:\n")) << mensaje;
            EXPECT_THAT(mensaje, HasSubstr(caso.texto));
            EXPECT_TRUE(mensaje.ends_with(
                "\n\nSi el antivirus lo retuvo, permítalo y vuelva a intentarlo."))
                << mensaje;
            // The cast goes sideways from the caught type to nested_exception, so it works whether
            // NoSePudoAbrir derives from it or the two were joined when thrown. The comparison
            // below is of the exception object, not of its text.
            const auto* anidado = dynamic_cast<const std::nested_exception*>(&error);
            ASSERT_NE(anidado, nullptr) << "the system's error is kept as the cause";
            EXPECT_EQ(anidado->nested_ptr(), caso.error);
        }
    }
}

// A logic_error is not the system refusing a start, so it is neither wrapped nor given the advice
// about the antivirus.
TEST_F(Lanzar, OtroErrorDelArrancadorLlegaTalCual) {
    (void)instalar("quima", "#!/bin/sh\n");
    OpcionesAbrir opciones{.correr = [](const auto&, const auto&) -> int {
                               throw std::logic_error("fallo del arrancador");
                           },
                           .entorno = plataforma::Entorno{}};
    EXPECT_THROW((void)hub::ui::lanzar::abrir("quima", opciones), std::logic_error);
}

// Waits, a bounded time, for a file the started program writes.
std::string esperar_archivo(const fs::path& ruta) {
    // At most 500 waits of 10 milliseconds, about five seconds. Running out of them is not an
    // error here: the text returned then fails the caller's comparison.
    for (int intento = 0; intento < 500 && !fs::exists(ruta); ++intento) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The file appears when the shell opens it, a moment before its lines are written, so a short
    // pause follows.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(ruta) ? pruebas::leer_archivo(ruta) : std::string("(no escribió)");
}

// No starter is given, so a real process runs. The script reports its folder, its arguments with a
// bar after each, the key and HOME.
TEST_F(Lanzar, ArrancaDesprendidoEnSuCarpetaConSoloElEntornoDado) {
    const fs::path informe = carpeta_ / "informe.txt";
    (void)instalar("quima",
                   "#!/bin/sh\n{ pwd; printf '%s|' \"$@\"; echo; echo \"$ANTHROPIC_API_KEY\"; "
                   "echo \"${HOME-sin casa}\"; } > '" +
                       informe.string() + "'\n",
                   "Archivos de programa/Quimá Pro");
    const int pid = hub::ui::lanzar::abrir(
        "quima", {.entorno = plataforma::Entorno{{"ANTHROPIC_API_KEY", "sk-solo-del-hijo"},
                                                 {"PATH", "/usr/bin:/bin"}},
                  .argumentos = {"lote 4.dxf", ""}});
    EXPECT_GT(pid, 0);
    // The arguments "lote 4.dxf" and an empty one print as "lote 4.dxf||": the second bar shows
    // that the empty argument was not dropped. HOME was not in the given environment, and "sin
    // casa" is printed only when it is unset, so nothing was inherited from this process.
    EXPECT_EQ(esperar_archivo(informe), (carpeta_ / "Archivos de programa/Quimá Pro").string() +
                                            "\nlote 4.dxf||\nsk-solo-del-hijo\nsin casa\n");
    EXPECT_EQ(std::getenv("ANTHROPIC_API_KEY"), nullptr) << "the key never enters the hub";
}

TEST_F(Lanzar, ElSistemaRechazaElArranqueDeVerdad) {
    // Without this variable there is no launcher for Windows programs, whatever the machine
    // running the tests has set.
    pruebas::VariableTemporal sin_lanzador("VENDRASIL_LANZADOR_EXE", std::nullopt);
    const fs::path no_ejecutable = instalar("quima", "#!/bin/sh\n");
    // Without the execute permission the system refuses with EACCES, which is shown as Windows
    // code 5.
    fs::permissions(no_ejecutable, fs::perms::owner_read | fs::perms::owner_write);
    // The content begins with MZ, the mark of a Windows executable, so this one needs the launcher
    // and fails for lack of it.
    const fs::path de_windows = instalar("dunio", "MZ de un programa de Windows", "Dunio");
    const struct {
        const char* clave;
        std::string texto;
    } casos[] = {
        {"quima", "Windows no pudo abrir el programa:\n[WinError 5] Acceso denegado.\n\n"},
        {"dunio",
         "Windows no pudo abrir el programa:\nNo se puede ejecutar el programa de "
         "Windows «" +
             de_windows.string() + "»: la variable de entorno VENDRASIL_LANZADOR_EXE"},
    };
    for (const auto& caso : casos) {
        EXPECT_THAT(mensaje_de([&] {
                        (void)hub::ui::lanzar::abrir(caso.clave,
                                                     {.entorno = plataforma::Entorno{}});
                    }),
                    HasSubstr(caso.texto))
            << caso.clave;
    }
}

// The refusals here come from the real system, one cause for each tool, and the table of errno
// values further down gives the same texts without starting anything.
TEST_F(Lanzar, CadaRechazoDelSistemaDiceSuRazon) {
    pruebas::VariableTemporal sin_lanzador("VENDRASIL_LANZADOR_EXE", std::nullopt);
    (void)instalar("quima", "\x01\x02 un programa dañado", "Quima");
    // Linux refuses to run a file that is open for writing. The stream below has to stay open
    // until the end of the test, or dunio would start.
    const fs::path en_uso = instalar("dunio", "#!/bin/sh\n", "Dunio");
    // Held open for writing, as while an update replaces it.
    std::ofstream escribiendo(en_uso, std::ios::app);
    (void)instalar("velma", "#!/bin/sh\n", "Velma");
    // The damaged program is neither a script nor a known format, which gives ENOEXEC and code
    // 193. For velma, the variable's value alone is already TOPE_VARIABLE_BYTES long before its
    // name is counted, so the environment is refused with code 10.
    const struct {
        const char* clave;
        plataforma::Entorno entorno;
        const char* texto;
    } casos[] = {
        {"quima", {}, "\n[WinError 193] No es una aplicación Win32 válida.\n"},
        {"dunio",
         {},
         "\n[WinError 32] El proceso no tiene acceso al archivo porque está siendo utilizado por "
         "otro proceso.\n"},
        {"velma",
         {{"VENDRASIL_IA_MODELO", std::string(plataforma::TOPE_VARIABLE_BYTES, 'm')}},
         "\n[WinError 10] El entorno es incorrecto.\n"},
    };
    for (const auto& caso : casos) {
        EXPECT_THAT(mensaje_de([&] {
                        (void)hub::ui::lanzar::abrir(caso.clave, {.entorno = caso.entorno});
                    }),
                    HasSubstr(caso.texto))
            << caso.clave;
    }
}

TEST(TextoDelSistema, CadaErrnoDaUnCodigoDeWindowsConSuTexto) {
    using hub::ui::lanzar::detalle::texto_del_sistema;
    const struct {
        int numero;
        const char* texto;
    } casos[] = {
        {ENOEXEC, "[WinError 193] No es una aplicación Win32 válida."},
        {ETXTBSY,
         "[WinError 32] El proceso no tiene acceso al archivo porque está siendo utilizado por "
         "otro proceso."},
        {E2BIG, "[WinError 10] El entorno es incorrecto."},
        {ENOSPC, "[WinError 112] No hay espacio suficiente en el disco."},
        {EXDEV, "[WinError 31] Un dispositivo conectado al sistema no funciona."},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(texto_del_sistema(std::system_error(caso.numero, std::generic_category())),
                  caso.texto);
    }
    // No errno, mapped or not, ever shows a bare number.
    for (int numero = 1; numero < 134; ++numero) {
        // The loop covers 1 to 133, as far as Linux numbers its errors, so a value left without a
        // wording of its own would be caught here.
        EXPECT_THAT(texto_del_sistema(std::system_error(numero, std::generic_category())),
                    testing::Not(HasSubstr("Error de Windows")))
            << numero;
    }
}

// The number means nothing without its category: EPERM is 1 on Linux and is shown as 5, while a
// code in the Windows category is kept as it is. The generic and system categories are both read
// as errno.
TEST(TextoDelSistema, ElCodigoDeWindowsConSuMensaje) {
    using hub::ui::lanzar::detalle::texto_del_sistema;
    EXPECT_EQ(texto_del_sistema(std::system_error(ENOENT, std::generic_category())),
              "[WinError 2] El sistema no puede encontrar el archivo especificado.");
    EXPECT_EQ(texto_del_sistema(std::system_error(EPERM, std::system_category())),
              "[WinError 5] Acceso denegado.");
    EXPECT_EQ(texto_del_sistema(std::system_error(reg::error_windows(2), "x")),
              "[WinError 2] El sistema no puede encontrar el archivo especificado.");
    // An error that carries no code is shown with its own message.
    EXPECT_EQ(texto_del_sistema(std::runtime_error("sin lanzador")), "sin lanzador");
}

}  // namespace
