// The settings dialog, opening a tool and installing from a file, in the hub built with test
// settings, on a real display and against a real keyring: every case runs in a D-Bus session of
// its own with an unlocked gnome-keyring (pruebas/e2e/con_llavero.sh) under xvfb-run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hub/nucleo/ajustes.h"
#include "hub/nucleo/bitacora.h"
#include "hub/ui/config.h"
#include "hub/ui/ventana.h"
#include "plataforma/procesos.h"
#include "plataforma/registro.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/apoyo/conductor.h"
#include "pruebas/hub/ui/apoyo_ventana.h"
#include "pruebas/vendrasil_ui/apoyo_widgets.h"
#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/tema.h"

namespace {

namespace fs = std::filesystem;
namespace ajustes = hub::nucleo::ajustes;
namespace reg = plataforma::registro;
using hub::ui::config::Configuracion;
using hub::ui::ventana::VentanaHub;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;
using vendrasil_ui::escala::Color;

// The tests search for this text as a substring in widgets, process environments and a tool's
// report, so it has to be a string that nothing else there would contain.
constexpr const char* CLAVE = "sk-e2e-0123456789";

// The test's own data, registry and install folders, on the real keyring of the session.
class AjustesE2e : public testing::Test {
  protected:
    // The members are initialised before this body runs, so the environment variables already
    // point into the temporary folder when the setting is written.
    AjustesE2e() {
        // With Qt's own dialogs a file dialog is an ordinary widget in this process, which the
        // install test can cast to QFileDialog and drive. A native one could not be handled that
        // way.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        vendrasil_ui::tema::aplicar(*qApp);
        // No network pass reaches for a server during these cases.
        EXPECT_TRUE(ajustes::escribir(ajustes::BUSCAR_ACTUALIZACIONES, false));
    }

    // The cast gives null when the inner widget is not a QLineEdit, so this suits single-line
    // fields only.
    [[nodiscard]] static QLineEdit* linea(vendrasil_ui::widgets::CampoTexto* campo) {
        return qobject_cast<QLineEdit*>(campo->campo());
    }

    // Picks a provider by its key. The position in PROVEEDORES() is used as the combo box index,
    // so the dialog has to list the providers in that same order. A key that is not in the list
    // leaves the selection as it was.
    static void elegir(Configuracion& dialogo, const std::string& clave) {
        const auto& pares = hub::ui::config::PROVEEDORES();
        for (std::size_t i = 0; i < pares.size(); ++i) {
            if (pares[i].first == clave) {
                dialogo._proveedor->setCurrentIndex(static_cast<int>(i));
            }
        }
    }

    // How many pixels of the widget's picture show the colour.
    [[nodiscard]] static int pixeles(QWidget* widget, const QString& color) {
        // The whole picture is counted. The callers only tell zero from more than zero, so the
        // exact number of pixels does not matter.
        const QImage foto = pruebas::foto_de(widget);
        return pruebas::pixeles_de_color(foto, foto.rect(), QColor(color), 4);
    }

    // Registers `clave` as installed in a folder of its own holding one program.
    [[nodiscard]] fs::path registrar(const std::string& clave, const std::string& guion) const {
        // instalar_programa gives the program's path; its parent is returned so that a caller can
        // reach files beside it, as with brelo / "brelo.exe".
        return pruebas::instalar_programa(carpeta_ / "registro", carpeta_ / "Programas" / clave,
                                          clave, guion)
            .parent_path();
    }

    // Removes the registration alone and leaves the program's folder on disk. For "quima" the key
    // ends in Uninstall\quima_is1, the form Inno Setup uses. A window built earlier still shows
    // the tool as installed, which the warnings test relies on.
    void desinstalar(const std::string& clave) const {
        reg::RegistroEnArchivos(carpeta_ / "registro")
            .borrar_clave(
                reg::Raiz::usuario_actual,
                "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + clave + "_is1");
    }

    // Declared first because the members below build their paths from it. Members are destroyed in
    // reverse order, so the folder also outlives them.
    pruebas::CarpetaTemporal carpeta_;
    pruebas::VariableTemporal raiz_{"VENDRASIL_HOME", (carpeta_ / "Vendrasil").string()};
    pruebas::VariableTemporal appdata_{"APPDATA", (carpeta_ / "AppData").string()};
    pruebas::VariableTemporal registro_{"VENDRASIL_REGISTRO", (carpeta_ / "registro").string()};
    pruebas::VariableTemporal lanzador_{plataforma::VARIABLE_LANZADOR, VENDRASIL_INNO_SIMULADO};
    // Built before the constructor's body applies the theme, so it comes into being while the
    // application is still undressed.
    pruebas::AplicacionGuardada aplicacion_;
};

// One dialog goes through the states in turn: automatic choice, a provider with a stored key, a
// local provider with a URL, and a failed save. The key is stored before the dialog is built, so
// that the second state finds it.
TEST_F(AjustesE2e, ElDialogoEnSusCuatroEstados) {
    ASSERT_TRUE(ajustes::guardar_secreto("anthropic", CLAVE)) << "the session's keyring";
    Configuracion dialogo;
    dialogo.show();
    ASSERT_TRUE(pruebas::esperar_a([&] { return dialogo.isVisible(); }));
    EXPECT_FALSE(dialogo._clave->isVisible()) << "the automatic choice takes no key";
    // This zero is the baseline for the end of the test, where any pixel in the error colour is
    // taken as proof that the failure notice appeared.
    EXPECT_EQ(pixeles(&dialogo, Color::ERROR), 0);
    EXPECT_GT(pixeles(dialogo._guardar_boton, Color::ACENTO), 0) << "Guardar is the primary";

    elegir(dialogo, "anthropic");
    EXPECT_TRUE(dialogo._clave->isVisible());
    EXPECT_EQ(linea(dialogo._clave)->placeholderText(),
              "•••• configurada — escriba para reemplazar");
    // Every line edit and label is searched, not just the key field, so the stored key would be
    // noticed wherever the dialog put it, as text or as placeholder.
    for (const auto* campo : dialogo.findChildren<QLineEdit*>()) {
        EXPECT_THAT(campo->text().toStdString(), Not(HasSubstr(CLAVE)));
        EXPECT_THAT(campo->placeholderText().toStdString(), Not(HasSubstr(CLAVE)));
    }
    for (const auto* rotulo : dialogo.findChildren<QLabel*>()) {
        EXPECT_THAT(rotulo->text().toStdString(), Not(HasSubstr(CLAVE)));
    }
    EXPECT_GT(pixeles(dialogo._clave, Color::TEXTO_TENUE), 0) << "the placeholder is drawn";

    elegir(dialogo, "ollama");
    EXPECT_FALSE(dialogo._clave->isVisible());
    EXPECT_TRUE(dialogo._url->isVisible());
    EXPECT_EQ(linea(dialogo._url)->placeholderText(), "http://127.0.0.1:11434/v1");

    // The settings file cannot be replaced (a folder stands in its place, which stops root too).
    fs::remove(ajustes::carpeta() / "ajustes.json");
    // The regular file has to be removed first, because create_directories cannot make a folder
    // where a file already stands.
    fs::create_directories(ajustes::carpeta() / "ajustes.json");
    dialogo._guardar_boton->click();
    ASSERT_TRUE(pruebas::esperar_a([&] { return pixeles(&dialogo, Color::ERROR) > 0; }))
        << "the notice's band in the error colour";
    EXPECT_TRUE(dialogo.isVisible());
    // Only the fixed opening is compared; the details after the blank line are left open.
    EXPECT_THAT(dialogo._aviso->texto()->text().toStdString(),
                testing::StartsWith("No se pudo guardar la configuración.\n\n"));
}

TEST_F(AjustesE2e, EnterEnElCampoDeLaClaveGuardaEnElLlavero) {
    Configuracion dialogo;
    elegir(dialogo, "personalizado");
    dialogo.show();
    linea(dialogo._clave)->setFocus();
    // The blanks around the key are deliberate: the value read back from the keyring below must
    // equal CLAVE without them.
    linea(dialogo._clave)->setText(QString(" ") + CLAVE + " ");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent hands the key press straight to the editor and returns once it is handled, so the
    // test does not depend on which window the display has focused.
    QApplication::sendEvent(linea(dialogo._clave), &enter);
    // The save can still be running when the key press returns. The result and the keyring are
    // read only after the dialog stops waiting.
    ASSERT_TRUE(pruebas::esperar_a([&] { return !dialogo.esperando(); }));
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(ajustes::leer_secreto("personalizado"), CLAVE);
    EXPECT_EQ(ajustes::leer().at("proveedor_ia"), "personalizado");
}

TEST_F(AjustesE2e, MuyGrandeVisteLaVentanaYElDialogoYElProximoArranque) {
    {
        // The window lives in this inner block so that it is gone before the size is reset and
        // abrir() builds another one.
        VentanaHub ventana;
        ventana.show();
        const double letra = ventana._version->font().pointSizeF();
        double en_el_dialogo = 0;
        // The conductor has to exist before _configurar() is called, since that call does not
        // return until the modal dialog has been answered.
        const pruebas::Conductor conductor([&](QWidget* modal) {
            auto* dialogo = qobject_cast<Configuracion*>(modal);
            ASSERT_NE(dialogo, nullptr);
            dialogo->_letra->setCurrentText("Muy grande");
            dialogo->_guardar_boton->click();
            en_el_dialogo = dialogo->_letra->font().pointSizeF();
        });
        ventana._configurar();
        EXPECT_EQ(vendrasil_ui::escala::factor(), 2.0);
        // The factor is 2.0, and 1.8 leaves room for rounding: a 10 point letter should become 20
        // and must at least exceed 18.
        EXPECT_GT(ventana._version->font().pointSizeF(), 1.8 * letra);
        EXPECT_GT(en_el_dialogo, 1.8 * letra);
        EXPECT_GE(ventana.width(), ventana.minimumSizeHint().width());
    }
    // Back to normal size, so that the 2.0 expected at the end can come only from the stored
    // setting and not from what this process had applied.
    vendrasil_ui::tema::reaplicar(*qApp, 1.0);

    // The next start dresses the application at the stored size before the window exists.
    double al_arrancar = 0;
    // Scheduled before abrir(), which blocks in the event loop. The timer fires inside that loop,
    // notes the factor and closes the hub's window, which lets abrir() return.
    QTimer::singleShot(200, [&] {
        al_arrancar = vendrasil_ui::escala::factor();
        for (QWidget* ventana : QApplication::topLevelWidgets()) {
            if (qobject_cast<VentanaHub*>(ventana) != nullptr) {
                ventana->close();
            }
        }
    });
    int argc = 1;
    std::string nombre = "Vendrasil_APP";
    // Laid out as main() receives it: writable text followed by a null pointer, with argc counting
    // only the name.
    std::array<char*, 2> argv{nombre.data(), nullptr};
    EXPECT_EQ(hub::ui::ventana::abrir(argc, argv.data()), 0);
    EXPECT_EQ(al_arrancar, 2.0);
}

// The two old files hold three keys. The one for openai is already in the keyring and is skipped,
// so the notice counts 3 - 1 = 2 and the stored value stays.
TEST_F(AjustesE2e, ImportarDosClavesViejasSinPisarLaGuardada) {
    const fs::path raiz = carpeta_ / "Vendrasil";
    fs::create_directories(raiz / "Quima");
    fs::create_directories(raiz / "Brelo/datos");
    pruebas::escribir_archivo(raiz / "Quima/ia.json",
                              R"({"ANTHROPIC_API_KEY": "sk-vieja-a", "OPENAI_API_KEY": "sk-o"})");
    pruebas::escribir_archivo(raiz / "Brelo/datos/ia.json", R"({"gemini_api_key": "sk-vieja-g"})");
    ASSERT_TRUE(ajustes::guardar_secreto("openai", "sk-ya-guardada"));
    Configuracion dialogo;
    dialogo._importar_boton->click();
    ASSERT_TRUE(pruebas::esperar_a([&] { return !dialogo.esperando(); }));
    EXPECT_EQ(dialogo._aviso->texto()->text(),
              "Se importaron 2 clave(s) de la configuración anterior. El archivo original se "
              "conserva.");
    EXPECT_EQ(ajustes::leer_secreto("anthropic"), "sk-vieja-a");
    EXPECT_EQ(ajustes::leer_secreto("gemini"), "sk-vieja-g");
    EXPECT_EQ(ajustes::leer_secreto("openai"), "sk-ya-guardada");
    EXPECT_TRUE(fs::exists(raiz / "Quima/ia.json"));
}

// What the fixture tool wrote about how it was opened.
std::vector<std::string> lineas(const fs::path& archivo) {
    std::vector<std::string> todas;
    std::istringstream texto(pruebas::leer_archivo(archivo));
    // An empty text gives no lines, and a final newline adds no empty line at the end.
    for (std::string linea; std::getline(texto, linea);) {
        todas.push_back(linea);
    }
    return todas;
}

TEST_F(AjustesE2e, LaHerramientaAbiertaRecibeLosAjustesSoloEnSuEntorno) {
    ASSERT_TRUE(ajustes::guardar_secreto("anthropic", CLAVE));
    ASSERT_TRUE(ajustes::escribir(ajustes::PROVEEDOR_IA, "anthropic"));
    VentanaHub ventana;
    ventana.show();
    ventana.instalar_archivo(
        "quima", QString::fromStdString(
                     (fs::path(VENDRASIL_INSTALADORES_DE_PRUEBA) / "quima-anota.exe").string()));
    // The installation runs on a worker; the notice and the card are final only when no worker is
    // left.
    ASSERT_TRUE(pruebas::esperar_a([&] { return ventana._hilos.empty(); }));
    ASSERT_EQ(ventana._aviso->texto()->text(), "Quima instalada (3.0.2).");

    ventana._tarjetas.at("quima")->_abrir();
    EXPECT_EQ(ventana._aviso->texto()->text(), "Abriendo Quima…");
    const fs::path carpeta = carpeta_ / "AppData" / "Programs" / "Quima";
    ASSERT_TRUE(pruebas::esperar_a([&] { return fs::exists(carpeta / "abierto.txt"); }));
    const auto anotado = lineas(carpeta / "abierto.txt");
    EXPECT_THAT(anotado, Contains("carpeta=" + carpeta.string()));
    EXPECT_THAT(anotado, Contains(std::string("entorno=ANTHROPIC_API_KEY=") + CLAVE));
    EXPECT_THAT(anotado, Contains(std::string("entorno=VENDRASIL_IA_CLAVE=") + CLAVE));
    EXPECT_THAT(anotado, Contains("entorno=VENDRASIL_IA=anthropic"));
    // Arguments show up in the system's process list, so a key passed there would be exposed. The
    // tool must receive none at all.
    EXPECT_THAT(anotado, Not(Contains(testing::StartsWith("argumento="))));

    // The key is in no environment of the hub: neither the one it started with nor its own now.
    EXPECT_THAT(pruebas::leer_archivo("/proc/self/environ"), Not(HasSubstr(CLAVE)));
    // /proc/self/environ keeps the block the process started with and does not follow later
    // changes, so the current variables are checked separately.
    for (const auto& [nombre, valor] : plataforma::entorno_actual()) {
        EXPECT_THAT(valor, Not(HasSubstr(CLAVE))) << nombre;
    }
}

TEST_F(AjustesE2e, LaHerramientaAbiertaViveEnSuPropiaSesion) {
    // The script writes its own process id and then execs sleep, which keeps that id, so the
    // number read below names the running tool.
    const fs::path pid = carpeta_ / "pid";
    (void)registrar("brelo", "#!/bin/sh\necho $$ > '" + pid.string() + "'\nexec sleep 30\n");
    VentanaHub ventana;
    ventana.abrir_programa("brelo");
    // The shell creates the file before echo writes to it, so existence alone could still mean an
    // empty file and std::stoi would throw.
    ASSERT_TRUE(pruebas::esperar_a([&] { return fs::exists(pid) && fs::file_size(pid) > 0; }));
    const int herramienta = std::stoi(pruebas::leer_archivo(pid));
    EXPECT_EQ(::getsid(herramienta), herramienta) << "a session of its own";
    std::ifstream estado("/proc/" + std::to_string(herramienta) + "/stat");
    std::string linea;
    std::getline(estado, linea);
    // The program's name stands in parentheses and may itself hold blanks or parentheses, so
    // parsing starts after the last one. From "812 (sleep) S 1 812" this leaves "S 1 812": the
    // state letter, then the parent's id.
    std::istringstream campos(linea.substr(linea.rfind(')') + 2));
    std::string letra;
    int padre = 0;
    campos >> letra >> padre;
    EXPECT_NE(padre, ::getpid()) << "nobody's child here: the hub's end does not take it along";
    ::kill(herramienta, SIGTERM);
}

TEST_F(AjustesE2e, LasAdvertenciasAlAbrir) {
    (void)registrar("quima", "#!/bin/sh\n");
    const fs::path brelo = registrar("brelo", "#!/bin/sh\n");
    // With no execute bit left the system refuses to start the file, even for root. This is the
    // case reported as WinError 5.
    fs::permissions(brelo / "brelo.exe", fs::perms::owner_read | fs::perms::owner_write);
    // A damaged program: neither a Windows program nor one this system can run.
    (void)registrar("velma", "\x01\x02\x03 dañado");
    VentanaHub ventana;
    ventana.show();
    // The card must have seen the tool as installed before its registration goes; the warning
    // under test is for a tool that vanished while the window was open.
    ASSERT_TRUE(ventana._tarjetas.at("quima")->instalada());
    desinstalar("quima");
    const struct {
        const char* clave;
        std::string texto;
    } casos[] = {
        {"quima",
         "No se pudo abrir Quima. Ese programa no está instalado en este equipo, o se quitó "
         "desde Windows. Vuelva a instalarlo desde el hub."},
        {"brelo",
         "No se pudo abrir Brelo 2.0. Windows no pudo abrir el programa:\n[WinError 5] Acceso "
         "denegado.\n\nSi el antivirus lo retuvo, permítalo y vuelva a intentarlo."},
        {"velma",
         "No se pudo abrir Velma. Windows no pudo abrir el programa:\n[WinError 193] No es una "
         "aplicación Win32 válida.\n\nSi el antivirus lo retuvo, permítalo y vuelva a "
         "intentarlo."},
    };
    for (const auto& caso : casos) {
        // Made anew for each case and before _abrir(), because the message box blocks that call
        // until someone presses its button.
        const pruebas::Conductor conductor(pruebas::Conductor::pulsar(QMessageBox::Ok));
        ventana._tarjetas.at(caso.clave)->_abrir();
        EXPECT_TRUE(conductor.respondio()) << caso.clave;
        EXPECT_EQ(conductor.titulo(), "Vendrasil");
        EXPECT_EQ(conductor.texto().toStdString(), caso.texto);
    }
    EXPECT_FALSE(ventana._aviso->isVisible()) << "the notice line is not touched";
    const std::string bitacora = hub::nucleo::bitacora::ultimas(0);
    EXPECT_THAT(bitacora, HasSubstr("no se pudo abrir velma: Windows no pudo abrir el programa:"));
    EXPECT_THAT(bitacora, HasSubstr("(causa: system_error: No se pudo iniciar"))
        << "the system's own reason reaches the log";
}

// Linux refuses to start a program when a single environment string exceeds 128 KiB. The model
// name here takes 200 * 1024 = 204800 bytes, so the tool can start only if that variable is left
// out, while the other settings still reach it and the log tells why.
TEST_F(AjustesE2e, UnAjusteDemasiadoLargoNoImpideAbrir) {
    // The script writes to a .tmp file and renames it when done, so once this path exists the
    // report is complete.
    const fs::path informe = carpeta_ / "entorno.txt";
    (void)registrar("miravol", "#!/bin/sh\nenv > '" + informe.string() + ".tmp' && mv '" +
                                   informe.string() + ".tmp' '" + informe.string() + "'\n");
    // Edited by hand: a model name of 200 KiB.
    ASSERT_TRUE(ajustes::escribir_varias(
        {{"proveedor_ia", "ollama"}, {"ia_modelo", std::string(200 * 1024, 'm')}}));
    VentanaHub ventana;
    ventana.show();
    ventana._tarjetas.at("miravol")->_abrir();
    EXPECT_EQ(ventana._aviso->texto()->text(), "Abriendo Miravol…");
    ASSERT_TRUE(pruebas::esperar_a([&] { return fs::exists(informe); }));
    const std::string entorno = pruebas::leer_archivo(informe);
    EXPECT_THAT(entorno, HasSubstr("VENDRASIL_IA=ollama\n"));
    EXPECT_THAT(entorno, Not(HasSubstr("VENDRASIL_IA_MODELO=")));
    EXPECT_THAT(hub::nucleo::bitacora::ultimas(0),
                HasSubstr("VENDRASIL_IA_MODELO no se pasa a la herramienta: su valor mide 204800 "
                          "bytes"));
}

TEST_F(AjustesE2e, InstalarDesdeUnArchivoConLaHerramientaAdivinada) {
    // The name mixes blanks, accents, parentheses and an upper-case extension; the tool has to be
    // guessed from it and the path has to survive unchanged into the notice.
    const fs::path archivo = carpeta_ / "Descargas de Ñoño" / "Quima de Vendrasil (copia).EXE";
    fs::create_directories(archivo.parent_path());
    fs::copy_file(fs::path(VENDRASIL_INSTALADORES_DE_PRUEBA) / "quima-correcto.exe", archivo);
    VentanaHub ventana;
    ventana.show();
    QString preseleccionada;
    const pruebas::Conductor conductor([&](QWidget* modal) {
        auto* dialogo = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialogo, nullptr);
        // The answer to the second dialog is arranged before the first is accepted, because the
        // question about the tool opens within the same button click, with no chance for the test
        // to step in between.
        pruebas::responder_a_la_siguiente([&](QWidget* segundo) {
            auto* pregunta = qobject_cast<QInputDialog*>(segundo);
            ASSERT_NE(pregunta, nullptr);
            preseleccionada = pregunta->textValue();
            pregunta->accept();
        });
        dialogo->selectFile(QString::fromStdString(archivo.string()));
        // accept() is protected in QFileDialog but public in QDialog; the call through the base is
        // virtual and still runs the file dialog's own version.
        static_cast<QDialog*>(dialogo)->accept();
    });
    for (auto* boton : ventana.findChildren<vendrasil_ui::widgets::Boton*>()) {
        if (boton->text() == "Instalar desde archivo…") {
            boton->click();
        }
    }
    EXPECT_EQ(preseleccionada, "Quima");
    EXPECT_EQ(ventana._aviso->texto()->text(),
              "Instalando Quima desde " + QString::fromStdString(archivo.string()) + "…");
    // A second request for the same tool while the first is in progress is turned away with a
    // notice. It has to come before the wait below, which lets the first one finish.
    ventana.instalar_archivo("quima", QString::fromStdString(archivo.string()));
    EXPECT_EQ(ventana._aviso->texto()->text(), "Quima ya se está instalando.");
    ASSERT_TRUE(pruebas::esperar_a([&] { return ventana._hilos.empty(); }));
    EXPECT_EQ(ventana._aviso->texto()->text(), "Quima instalada (3.0.2).");
    EXPECT_TRUE(ventana._tarjetas.at("quima")->instalada());
    EXPECT_EQ(ventana._tarjetas.at("quima")->pie()->text(), "Instalada · versión 3.0.2");
}

}  // namespace
