// Installing as a user does, in the window with the hub's test settings: installer files with the
// names they really carry, a file of one tool chosen as another, and "Instalar" asked of a server
// that was down when the hub opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>
#include <memory>
#include <string>

#include "hub/ui/ventana.h"
#include "plataforma/procesos.h"
#include "pruebas/apoyo/conductor.h"
#include "pruebas/e2e/ventana/apoyo_hub_e2e.h"
#include "vendrasil_ui/widgets.h"

namespace {

namespace fs = std::filesystem;
using hub::ui::ventana::VentanaHub;
using pruebas::Conductor;
using pruebas::esperar_a;
using pruebas::VariableTemporal;
using pruebas::hub_e2e::Banco;

// Sends Return to the dialog itself. sendEvent delivers the key before it returns, so the caller
// can look at the dialog on the very next line and see what the key did.
void pulsar_intro(QWidget* dialogo) {
    QKeyEvent intro(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialogo, &intro);
}

// Drives the file dialog and the tool question of one window and waits for the outcome on its
// notice line. A case runs `descargado` to place the file, `elegir` to choose it, then `terminar`;
// the tone and the cards are read only after that, when no worker is left.
class InstalarE2e : public pruebas::hub_e2e::ConVentana {
  protected:
    // The tests find the file dialog as a QFileDialog widget and set its file. A native dialog of
    // the platform would not appear as that widget, so it is ruled out before a window exists.
    InstalarE2e() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    // Whether the notice line shows the tone.
    [[nodiscard]] bool en_tono(const QString& tono) const {
        // A throwaway notice given the same tone supplies the style sheet to compare with, so no
        // colour is written down here and a change of palette does not break the tests.
        vendrasil_ui::widgets::Aviso muestra;
        muestra.actualizar({}, tono);
        return ventana_->_aviso->styleSheet() == muestra.styleSheet();
    }
    [[nodiscard]] bool instalada(const std::string& clave) const {
        return ventana_->_tarjetas.at(clave)->instalada();
    }
    // Waits up to 30 seconds for two things at once: no worker thread left and exactly this
    // sentence on the notice line. The sentence alone is not enough, because consecutive cases can
    // end with the same one and the previous case's text would still be there.
    bool terminar(const QString& esperado) {
        return esperar_a([&] { return ventana_->_hilos.empty() && aviso() == esperado; },
                         std::chrono::seconds(30));
    }

    // A fixture installer saved under the name the user's download gave it.
    [[nodiscard]] fs::path descargado(const std::string& nombre, const std::string& fuente) const {
        const fs::path archivo = banco_.casa() / "Descargas" / nombre;
        fs::create_directories(archivo.parent_path());
        // Two cases of one test may save different fixtures under the same name, as the failed
        // installations do with Miravol_Setup.exe. Without overwriting, copy_file would throw on
        // the second.
        fs::copy_file(pruebas::hub_e2e::instaladores() / fuente, archivo,
                      fs::copy_options::overwrite_existing);
        return archivo;
    }

    // Picks the file in the dialog of `abrir`, then answers the question which tool it is with
    // `responder`.
    void elegir(const fs::path& archivo, const std::function<void()>& abrir,
                const std::function<void(QInputDialog*)>& responder = {}) {
        // Has to exist before `abrir` runs: the dialog holds that call until something answers it,
        // and nothing after it would get a turn.
        const Conductor conductor([&](QWidget* modal) {
            auto* dialogo = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialogo, nullptr);
            if (responder) {
                // The question comes up once the file dialog is accepted, still inside `abrir`, so
                // its answer is arranged before accepting. With no `responder`, nothing is
                // arranged and the question is not expected.
                pruebas::responder_a_la_siguiente([&](QWidget* segundo) {
                    auto* pregunta = qobject_cast<QInputDialog*>(segundo);
                    ASSERT_NE(pregunta, nullptr);
                    responder(pregunta);
                });
            }
            dialogo->selectFile(QString::fromStdString(archivo.string()));
            // QFileDialog declares its own accept as protected. Going through QDialog reaches the
            // public one, and since it is virtual the file dialog's version still runs.
            static_cast<QDialog*>(dialogo)->accept();
        });
        abrir();
        // Without this check a case in which no dialog opened would go on as if the file had been
        // chosen.
        EXPECT_TRUE(conductor.respondio());
    }
};

// The file name only preselects the tool; case, separators and a version in it make no difference.
// The version announced is not read from the name either: Tesmo_2.0.exe ends as "Tesmo instalada
// (2.0.0).". The cases share one window, so the second and third install Miravol over itself.
TEST_F(InstalarE2e, CadaNombreDeInstaladorDiceSuHerramientaYUnIntroLaInstala) {
    const struct {
        const char* archivo;
        const char* fuente;
        const char* herramienta;
        const char* aviso;
    } casos[] = {
        {"Miravol_Setup.exe", "miravol-correcto.exe", "Miravol", "Miravol instalada (1.4.0)."},
        {"Miravol_1.4.0_Vendrasil.EXE", "miravol-correcto.exe", "Miravol",
         "Miravol instalada (1.4.0)."},
        {"miravol-setup-1.4.0.exe", "miravol-correcto.exe", "Miravol",
         "Miravol instalada (1.4.0)."},
        {"Tesmo_2.0.exe", "tesmo-correcto.exe", "Tesmo", "Tesmo instalada (2.0.0)."},
    };
    for (const auto& caso : casos) {
        QString preseleccionada;
        elegir(
            descargado(caso.archivo, caso.fuente), [&] { ventana()._instalar_desde_archivo(); },
            [&](QInputDialog* pregunta) {
                // Read while the question is open and before Enter accepts it, so this is the
                // hub's own guess and not something the test chose.
                preseleccionada = pregunta->findChild<QComboBox*>()->currentText();
                pulsar_intro(pregunta);
            });
        EXPECT_EQ(preseleccionada, caso.herramienta) << caso.archivo;
        ASSERT_TRUE(terminar(caso.aviso)) << caso.archivo << ": " << aviso().toStdString();
        EXPECT_TRUE(en_tono("exito"));
    }
    EXPECT_TRUE(instalada("miravol"));
    EXPECT_TRUE(instalada("tesmo"));
    EXPECT_FALSE(instalada("brelo")) << "nothing went under the first tool's name";
}

// setup.exe names no tool. The question must then open with an empty choice, because a default
// would install the file under whichever tool comes first in the list.
TEST_F(InstalarE2e, UnNombreSinHerramientaNoEligeNadaHastaQueElUsuarioElige) {
    bool esperaba = false;
    elegir(
        descargado("setup.exe", "miravol-correcto.exe"),
        [&] { ventana()._instalar_desde_archivo(); },
        [&](QInputDialog* pregunta) {
            auto* lista = pregunta->findChild<QComboBox*>();
            pulsar_intro(pregunta);
            // The first Enter has already been handled here. The dialog must still be open with
            // index -1, which is how a combo box says that no item is selected. The result is kept
            // and checked outside, after `elegir` returns.
            esperaba = pregunta->isVisible() && lista->currentIndex() == -1;
            lista->setCurrentText("Miravol");
            pulsar_intro(pregunta);
        });
    EXPECT_TRUE(esperaba) << "Enter with nothing chosen accepts nothing";
    ASSERT_TRUE(terminar("Miravol instalada (1.4.0).")) << aviso().toStdString();
    EXPECT_FALSE(instalada("brelo"));
}

TEST_F(InstalarE2e, ElArchivoDeOtraHerramientaElegidoComoBreloLoDiceSinDarlaPorInstalada) {
    // Brelo starts installed so that "quedó como estaba" can be checked against something: its
    // card must read 2.1.0 after each case. The "2.0" in the sentences belongs to the tool's
    // displayed name and is not the installed version.
    banco_.instalar("brelo", "Brelo", "2.1.0");
    const struct {
        const char* archivo;
        const char* fuente;
        const char* instalo;
        const char* aviso;
    } casos[] = {
        {"Miravol_Setup.exe", "miravol-correcto.exe", "miravol",
         "No se pudo instalar Brelo 2.0: ese archivo instaló Miravol 1.4.0; Brelo 2.0 quedó como "
         "estaba."},
        {"Quima_3.0.2.exe", "quima-correcto.exe", "quima",
         "No se pudo instalar Brelo 2.0: ese archivo instaló Quima 3.0.2; Brelo 2.0 quedó como "
         "estaba."},
    };
    for (const auto& caso : casos) {
        // From Brelo's card the tool is known and the question is never asked.
        elegir(descargado(caso.archivo, caso.fuente),
               [&] { ventana()._instalar_desde_archivo("brelo"); });
        ASSERT_TRUE(terminar(caso.aviso)) << caso.archivo << ": " << aviso().toStdString();
        EXPECT_TRUE(en_tono("aviso"));
        EXPECT_TRUE(instalada(caso.instalo)) << "the cards show what the file did install";
        EXPECT_EQ(ventana_->_tarjetas.at("brelo")->pie()->text(), "Instalada · versión 2.1.0");
    }
}

// An exit code of 0 does not count as success by itself; what is registered afterwards decides.
// One fixture exits with 0 and registers nothing, the other leaves 1.3.0 where 1.4.0 was wanted,
// and each gets its own reason.
TEST_F(InstalarE2e, UnaInstalacionFallidaNombraLaHerramientaEnUnaFraseEntera) {
    const struct {
        const char* fuente;
        const char* aviso;
    } casos[] = {
        {"miravol-sin-registro.exe",
         "No se pudo instalar Miravol: el instalador salió con 0 y Windows no lo registra: no "
         "quedó instalado."},
        {"miravol-queda-vieja.exe",
         "No se pudo instalar Miravol: quedó la 1.3.0 y se pedía la 1.4.0: la instalación no se "
         "aplicó."},
    };
    for (const auto& caso : casos) {
        // The key is passed in, so no question is asked, and the name on disk is the same for both
        // fixtures. Only the installer's behaviour tells the cases apart.
        elegir(descargado("Miravol_Setup.exe", caso.fuente),
               [&] { ventana()._instalar_desde_archivo("miravol"); });
        ASSERT_TRUE(terminar(caso.aviso)) << caso.fuente << ": " << aviso().toStdString();
        EXPECT_TRUE(en_tono("aviso"));
    }
}

TEST_F(InstalarE2e, InstalarConElServidorCaidoAlAbrirYDeVueltaAlPulsar) {
    // The automatic pass at start finds no server.
    ventana();
    // The "?" shows that the opening check has already failed. If the server came up before that,
    // the check could succeed and the click would no longer be what finds the server.
    ASSERT_TRUE(esperar_a([&] { return ventana_->_c_novedades->valor()->text() == "?"; },
                          std::chrono::seconds(20)));
    banco_.servir();
    banco_.publicar({Banco::entrada("miravol", "1.4.0", "miravol-correcto.exe")});

    // Answers Yes to the confirmation that `_instalar` opens, so it must be in place before the
    // call.
    const Conductor si(Conductor::pulsar(QMessageBox::Yes));
    ventana_->_tarjetas.at("miravol")->_instalar();
    EXPECT_TRUE(si.respondio());
    ASSERT_TRUE(terminar("Miravol instalada (1.4.0).")) << aviso().toStdString();
    EXPECT_TRUE(instalada("miravol"));
    // The server came up only after the opening check had failed, so the single request counted
    // belongs to the click.
    EXPECT_EQ(banco_.pedidos(), 1);
}

TEST_F(InstalarE2e, InstalarUnaHerramientaQueElServidorNoPublicaLoDice) {
    banco_.servir();
    // The manifest is valid and reachable but lists another tool. That separates "not published"
    // from "no server", and gives the hub something it could wrongly install instead.
    banco_.publicar({Banco::entrada("quima", "3.0.2", "quima-correcto.exe")});
    ventana();
    const Conductor si(Conductor::pulsar(QMessageBox::Yes));
    ventana_->_tarjetas.at("miravol")->_instalar();
    ASSERT_TRUE(
        terminar("El servidor de Vendrasil no publica Miravol. Puede instalarlo desde un "
                 "archivo de instalador que ya tenga, con «Instalar desde archivo…»."))
        << aviso().toStdString();
    EXPECT_TRUE(en_tono("aviso"));
    EXPECT_FALSE(instalada("miravol"));
    EXPECT_FALSE(instalada("quima")) << "a published tool nobody asked for is not installed";
}

}  // namespace
