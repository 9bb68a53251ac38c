// Installing a tool from an installer file and opening an installed tool, from the window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>

#include "hub/nucleo/bitacora.h"
#include "hub/ui/desde_archivo.h"
#include "hub/ui/ventana.h"
#include "plataforma/procesos.h"
#include "plataforma/registro.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/apoyo/conductor.h"
#include "pruebas/hub/ui/apoyo_ventana.h"
#include "pruebas/vendrasil_ui/apoyo_widgets.h"

namespace {

namespace fs = std::filesystem;
namespace reg = plataforma::registro;
using hub::ui::ventana::VentanaHub;
using testing::EndsWith;
using testing::HasSubstr;

// Each row pairs a file name with the row expected in nombres(), or nothing when no guess may be
// made. A digit ends a word just as a separator does: "Brelo2.1.0.exe" gives row 0, while in
// "Brelov2-Vendrasil.exe" a letter follows the tool's word, so it is another word and gives
// nothing.
TEST(DesdeArchivo, ElNombreDelArchivoSugiereLaHerramienta) {
    const struct {
        const char* archivo;
        std::optional<int> fila;
    } casos[] = {
        // The names installers are really given: the tool's word between separators.
        {"Miravol_Setup.exe", 7},
        {"Miravol_1.4.0_Vendrasil.EXE", 7},
        {"miravol-setup-1.4.0.exe", 7},
        {"Tesmo_2.0.exe", 2},
        {"Brelo2.1.0.exe", 0},
        {"Quima de Vendrasil 3.0.2.exe", 1},
        {"VENDRASIL TESMO instalador.EXE", 2},
        {"Pelvo Plús 1.0.exe", 6},
        {"Zarvel.exe", 8},
        {"Miravol(1).exe", 7},
        // Case and accents count for nothing, an accent written as a combining mark neither.
        {"DÚNIO_setup.exe", 4},
        {"Du\u0301nio-2.exe", 4},
        // Nothing named, a word that only begins with a tool's, or two tools: no guess.
        {"setup.exe", std::nullopt},
        {"Brelov2-Vendrasil.exe", std::nullopt},
        {"Quimas.exe", std::nullopt},
        {"Tesmo_y_Velma.exe", std::nullopt},
    };
    // The names are UTF-8 bytes, so they are decoded with fromUtf8 before accents can be compared.
    for (const auto& caso : casos) {
        EXPECT_EQ(hub::ui::desde_archivo::fila_adivinada(QString::fromUtf8(caso.archivo)),
                  caso.fila)
            << caso.archivo;
    }
    // The guessed rows above are positions in this same list, so its order matters: row 0 has to
    // be "Brelo 2.0". Reordering it would preselect the wrong tool without any error.
    const QStringList nombres = hub::ui::desde_archivo::nombres();
    ASSERT_EQ(nombres.size(), 9);
    EXPECT_EQ(nombres.front(), "Brelo 2.0");
    // A shown name and its key can differ, as "Brelo 2.0" and "brelo" do. Going back from name to
    // key needs the exact name, case included, unlike the guess from a file name.
    EXPECT_EQ(hub::ui::desde_archivo::clave_de_nombre("Brelo 2.0"), "brelo");
    EXPECT_EQ(hub::ui::desde_archivo::clave_de_nombre("brelo 2.0"), std::nullopt);
    EXPECT_EQ(hub::ui::desde_archivo::nombre_de("quima"), "Quima");
    // An unknown key comes back unchanged, so a sentence built with it still names something.
    EXPECT_EQ(hub::ui::desde_archivo::nombre_de("otra"), "otra");
}

// The wait is bounded at thirty seconds and its result is checked by the callers, so background
// work that never ends fails a test instead of holding up the whole run.
bool esperar(const std::function<bool()>& condicion) {
    return pruebas::esperar_a(condicion, std::chrono::seconds(30));
}

class InstalarYAbrir : public testing::Test {
  protected:
    // The handlers below look for Qt's own dialog classes and for the widgets inside them, which a
    // native dialog does not offer. The attribute belongs to the whole application, and it is
    // enough to set it before the first dialog opens, since the window itself is already built
    // here.
    InstalarYAbrir() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    // _relector is stopped first, then _hilos has to become empty, all before the members are
    // destroyed. A thread still at work would otherwise meet a window or a folder that is gone.
    void TearDown() override {
        ventana_->_relector->stop();
        EXPECT_TRUE(esperar([&] { return ventana_->_hilos.empty(); }));
    }

    // isVisibleTo asks whether the notice would be seen if the window were shown, so it works here
    // without ever showing the window. The "(oculto)" text keeps a hidden notice apart from a
    // visible one with no words.
    [[nodiscard]] QString aviso() const {
        return ventana_->_aviso->isVisibleTo(ventana_.get()) ? ventana_->_aviso->texto()->text()
                                                             : QString("(oculto)");
    }

    // Registers `clave` as installed in a folder holding one program, a shell script.
    [[nodiscard]] fs::path registrar(const std::string& clave, const std::string& guion) const {
        // The helper returns the program's path, and the tests want its folder to compare with the
        // working directory the program reports.
        return pruebas::instalar_programa(equipo_.registro_ruta(), carpeta_ / "Programas" / clave,
                                          clave, guion)
            .parent_path();
    }

    pruebas::CarpetaTemporal carpeta_;
    pruebas::EquipoDePrueba equipo_;
    pruebas::VariableTemporal lanzador_{plataforma::VARIABLE_LANZADOR, VENDRASIL_INNO_SIMULADO};
    std::unique_ptr<VentanaHub> ventana_ = std::make_unique<VentanaHub>();
};

// A failed opening is told in a modal box and in the log. The notice is given a known sentence
// first, so that overwriting or hiding it would be noticed.
TEST_F(InstalarYAbrir, UnaHerramientaQueYaNoEstaDaLaAdvertenciaYNoTocaElAviso) {
    ventana_->_informar("Todo está al día.", "exito");
    QString titulo;
    QString texto;
    Qt::TextFormat formato = Qt::AutoText;
    // abrir_programa does not return while its box is open, so the handler has to close it. What
    // it reads is copied out and checked afterwards; an ASSERT in here leaves only the lambda, not
    // the test. The format starts as AutoText, so the later check for PlainText cannot pass if the
    // handler never ran.
    const pruebas::Conductor conductor([&](QWidget* modal) {
        auto* caja = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(caja, nullptr);
        titulo = caja->windowTitle();
        texto = caja->text();
        formato = caja->textFormat();
        EXPECT_EQ(caja->icon(), QMessageBox::Warning);
        EXPECT_EQ(caja->parentWidget(), ventana_.get());
        caja->accept();
    });
    ventana_->abrir_programa("quima");
    EXPECT_EQ(titulo, "Vendrasil");
    EXPECT_EQ(texto,
              "No se pudo abrir Quima. Ese programa no está instalado en este equipo, o se quitó "
              "desde Windows. Vuelva a instalarlo desde el hub.");
    EXPECT_EQ(formato, Qt::PlainText);
    EXPECT_EQ(aviso(), "Todo está al día.");
    // The log names the tool by its key, "quima", where the box uses the shown name, "Quima"; the
    // reason is the same text in both.
    EXPECT_EQ(equipo_.bitacora().back(),
              "no se pudo abrir quima: Ese programa no está instalado en este equipo, o se quitó "
              "desde Windows. Vuelva a instalarlo desde el hub.");
    // The messages compared above come without their level, so the level is looked for in the
    // log's own text.
    EXPECT_THAT(hub::nucleo::bitacora::ultimas(1), HasSubstr(" AVISO "));
}

// The script ends with code 3 after writing its report. The notice and the log line belong to the
// start alone, so they are checked right after the call, without waiting for the program.
TEST_F(InstalarYAbrir, AbrirLoAnotaYLoDiceAunqueLaHerramientaFalleDespues) {
    const fs::path informe = carpeta_ / "informe.txt";
    const fs::path carpeta =
        registrar("quima", "#!/bin/sh\npwd > '" + informe.string() + "'\nexit 3\n");
    ventana_->abrir_programa("quima");
    EXPECT_EQ(aviso(), "Abriendo Quima…");
    EXPECT_EQ(equipo_.bitacora().back(), "abre quima");
    // The shell creates the report empty before pwd writes into it, so waiting for its existence
    // alone could read it too soon.
    EXPECT_TRUE(esperar([&] { return fs::exists(informe) && fs::file_size(informe) > 0; }));
    EXPECT_EQ(pruebas::leer_archivo(informe), carpeta.string() + "\n");
}

// The key comes from the card, so the file dialog is the one dialog expected; a question in its
// place would fail the first cast. The path carries a space, an accent and an upper-case extension
// through the whole installation.
TEST_F(InstalarYAbrir, ElArchivoElegidoDesdeUnaTarjetaNoPreguntaQueHerramientaEs) {
    const fs::path archivo = carpeta_ / "Mis descargas/instalador de quimá.EXE";
    fs::create_directories(archivo.parent_path());
    fs::copy_file(fs::path(VENDRASIL_INSTALADORES_DE_PRUEBA) / "quima-correcto.exe", archivo);
    const pruebas::Conductor conductor([&](QWidget* modal) {
        auto* dialogo = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialogo, nullptr);
        EXPECT_EQ(dialogo->windowTitle(), "Instalador de Vendrasil");
        EXPECT_EQ(dialogo->nameFilters(),
                  QStringList({"Instalador (*.exe)", "Todos los archivos (*)"}));
        EXPECT_EQ(dialogo->fileMode(), QFileDialog::ExistingFile);
        dialogo->selectNameFilter("Todos los archivos (*)");
        dialogo->selectFile(QString::fromStdString(archivo.string()));
        // QFileDialog declares accept as protected, while in QDialog it is public. The cast makes
        // the call possible, and being virtual it still runs the file dialog's own version.
        static_cast<QDialog*>(dialogo)->accept();
    });
    ventana_->_instalar_desde_archivo("quima");
    // The installation runs on a background thread, so the call returns with this notice up. The
    // result can be read only once _hilos is empty, hence the ASSERT that follows.
    EXPECT_EQ(aviso(), "Instalando Quima desde " + QString::fromStdString(archivo.string()) + "…");
    ASSERT_TRUE(esperar([&] { return ventana_->_hilos.empty(); }));
    EXPECT_EQ(aviso(), "Quima instalada (3.0.2).");
    EXPECT_TRUE(ventana_->_tarjetas.at("quima")->instalada()) << "the catalogue was read again";
    EXPECT_THAT(equipo_.bitacora(),
                testing::Contains(testing::StartsWith("instalación desde archivo (quima): ")));
}

// Three answers to the same question: accepted as it stands gives the guessed key, another row
// chosen gives that row's key, and a cancelled question gives none. The file dialog is skipped by
// calling _preguntar_cual directly.
TEST_F(InstalarYAbrir, DesdeLaBandaSePreguntaConLaHerramientaAdivinada) {
    const fs::path archivo = carpeta_ / "Quima de Vendrasil.exe";
    pruebas::escribir_archivo(archivo, "MZ");
    const struct {
        bool aceptar;
        const char* elegir;  // none: the row as preselected
        std::optional<std::string> clave;
    } casos[] = {{true, nullptr, "quima"}, {true, "Miravol", "miravol"}, {false, nullptr, {}}};
    for (const auto& caso : casos) {
        // The handler lives for one turn of the loop, because it refers to that turn's case.
        const pruebas::Conductor conductor([&](QWidget* modal) {
            auto* pregunta = qobject_cast<QInputDialog*>(modal);
            ASSERT_NE(pregunta, nullptr);
            EXPECT_EQ(pregunta->windowTitle(), "Vendrasil");
            EXPECT_EQ(pregunta->labelText(), "¿Qué herramienta es «Quima de Vendrasil.exe»?");
            for (const auto* rotulo : pregunta->findChildren<QLabel*>()) {
                EXPECT_EQ(rotulo->textFormat(), Qt::PlainText) << "a file name is never markup";
            }
            EXPECT_EQ(pregunta->comboBoxItems(), hub::ui::desde_archivo::nombres());
            EXPECT_FALSE(pregunta->isComboBoxEditable());
            EXPECT_EQ(pregunta->textValue(), "Quima");
            if (caso.elegir != nullptr) {
                pregunta->findChild<QComboBox*>()->setCurrentText(caso.elegir);
            }
            caso.aceptar ? pregunta->accept() : pregunta->reject();
        });
        EXPECT_EQ(ventana_->_preguntar_cual(QString::fromStdString(archivo.string())), caso.clave);
    }
}

// Qt's own file dialog opens as much larger as the letters, within the screen: at the largest
// letters it kept the size it asks for at the smallest, and cut its names and columns short.
TEST_F(InstalarYAbrir, ElDialogoDeArchivosCreceConLaLetra) {
    // Opens the file dialog at one letter size, measures it and cancels it, so nothing is
    // installed. The letters are enlarged before the dialog is built and go back when the lambda
    // returns, which keeps the two measurements apart.
    const auto tamano_a = [&](double factor) {
        QRect visto;
        QRect area;
        const pruebas::Conductor conductor([&](QWidget* modal) {
            // The off-screen platform's frame is a pair of pixels Qt's placement does not see.
            visto = modal->geometry();
            area = modal->screen()->availableGeometry();
            qobject_cast<QDialog*>(modal)->reject();
        });
        const pruebas::LetraTemporal letra(factor);
        ventana_->_instalar_desde_archivo("quima");
        EXPECT_TRUE(area.contains(visto)) << factor;
        return std::pair(visto.size(), area.size());
    };
    const auto [pequeno, area] = tamano_a(1.0);
    const auto [grande, misma_area] = tamano_a(2.5);
    // The letters grow 2.5 times, but doubling is enough, or nine tenths of the screen when that
    // is less. With a dialog 500 wide on a screen 800 wide, the least accepted width is min(1000,
    // 720), that is 720.
    EXPECT_GE(grande.width(), std::min(pequeno.width() * 2, area.width() * 9 / 10));
    EXPECT_GE(grande.height(), std::min(pequeno.height() * 2, area.height() * 9 / 10));
}

// However long the file's name, the question and its buttons stay on the screen, at the largest
// letters too: the name keeps its start and its end, and the whole of it is in the tooltip.
TEST_F(InstalarYAbrir, UnNombreDeArchivoMuyLargoNoSacaLaPreguntaDeLaPantalla) {
    const pruebas::LetraTemporal letra(2.5);
    // The name is 314 characters long, more than common file systems take, so no file is created:
    // the question works from the path's text alone.
    const QString nombre =
        QStringLiteral("Quima_") + QString(300, QLatin1Char('x')) + QStringLiteral("_fin.exe");
    // The checks live inside the handler, and without this flag the test would pass if the
    // question never opened.
    bool preguntada = false;
    const pruebas::Conductor conductor([&](QWidget* modal) {
        auto* pregunta = qobject_cast<QInputDialog*>(modal);
        ASSERT_NE(pregunta, nullptr);
        preguntada = true;
        const QRect area = pregunta->screen()->availableGeometry();
        EXPECT_LE(pregunta->frameGeometry().width(), area.width());
        auto* botones = pregunta->findChild<QDialogButtonBox*>();
        ASSERT_NE(botones, nullptr);
        for (auto* boton : botones->buttons()) {
            // The available area is in screen coordinates and a button's position is relative to
            // its parent, so the corner is mapped before they are compared.
            const QRect donde(boton->mapToGlobal(QPoint(0, 0)), boton->size());
            EXPECT_TRUE(area.contains(donde)) << boton->text().toStdString();
        }
        EXPECT_TRUE(pregunta->labelText().startsWith("¿Qué herramienta es «Quima_xxx"));
        EXPECT_TRUE(pregunta->labelText().endsWith("xxx_fin.exe»?"));
        // U+2026 is the ellipsis standing for the part taken out of the middle.
        EXPECT_TRUE(pregunta->labelText().contains(QChar(0x2026)));
        EXPECT_EQ(pregunta->findChild<QLabel*>()->toolTip(), nombre);
        pregunta->reject();
    });
    EXPECT_EQ(ventana_->_preguntar_cual(QStringLiteral("/descargas/") + nombre), std::nullopt);
    EXPECT_TRUE(preguntada);
}

// Two dialogs open one after the other inside a single call: the file, then the question. The
// second half of the test cancels at the file dialog, and neither way installs anything.
TEST_F(InstalarYAbrir, SinClaveSeEligeElArchivoYLuegoLaHerramienta) {
    const fs::path archivo = carpeta_ / "setup.exe";
    pruebas::escribir_archivo(archivo, "MZ");
    bool preguntado = false;
    std::optional<pruebas::Conductor> conductor;
    conductor.emplace([&](QWidget* modal) {
        auto* dialogo = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialogo, nullptr);
        // The answer to the question is prepared before the file dialog is accepted, since the
        // question opens as soon as that dialog closes and no code of the test runs in between.
        pruebas::responder_a_la_siguiente([&](QWidget* segundo) {
            auto* pregunta = qobject_cast<QInputDialog*>(segundo);
            ASSERT_NE(pregunta, nullptr);
            preguntado = true;
            // Nothing guessed: nothing chosen, and Enter accepts nothing.
            auto* lista = pregunta->findChild<QComboBox*>();
            auto* aceptar = pregunta->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            EXPECT_EQ(lista->currentIndex(), -1);
            EXPECT_EQ(lista->currentText(), "");
            EXPECT_FALSE(aceptar->isEnabled());
            // Return sent to a QDialog presses its default button only if that button is enabled.
            // With no row chosen the dialog must still be open afterwards.
            QKeyEvent intro(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(pregunta, &intro);
            EXPECT_TRUE(pregunta->isVisible());
            lista->setCurrentIndex(3);
            EXPECT_TRUE(aceptar->isEnabled());
            pregunta->reject();
        });
        dialogo->selectFile(QString::fromStdString(archivo.string()));
        static_cast<QDialog*>(dialogo)->accept();
    });
    ventana_->_instalar_desde_archivo();
    EXPECT_TRUE(preguntado);
    EXPECT_EQ(aviso(), "(oculto)") << "a cancelled question installs nothing";
    EXPECT_TRUE(ventana_->_hilos.empty());

    conductor.reset();
    conductor.emplace([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    ventana_->_instalar_desde_archivo();
    EXPECT_EQ(aviso(), "(oculto)");
}

// The key is put in by hand to stand for an installation under way, so no real thread is needed.
TEST_F(InstalarYAbrir, LaMismaHerramientaNoSeInstalaDosVecesALaVez) {
    ventana_->_instalando.insert("quima");
    ventana_->instalar_archivo("quima", "/tmp/Quima.exe");
    EXPECT_EQ(aviso(), "Quima ya se está instalando.");
    EXPECT_TRUE(ventana_->_hilos.empty());
    // The refused call must leave the mark alone: removing it would let a third attempt start
    // beside the installation still running.
    EXPECT_EQ(ventana_->_instalando, (std::set<std::string>{"quima"}));
    ventana_->_instalando.clear();
}

// The file is refused on the background thread, after instalar_archivo has returned. The user gets
// a fixed sentence without the cause, and the log keeps the trace of it.
TEST_F(InstalarYAbrir, UnArchivoQueNoEsUnInstaladorTerminaConElAvisoFijo) {
    const fs::path archivo = carpeta_ / "quima.msi";
    pruebas::escribir_archivo(archivo, "no es un instalador");
    ventana_->instalar_archivo("quima", QString::fromStdString(archivo.string()));
    ASSERT_TRUE(esperar([&] { return ventana_->_hilos.empty(); }));
    EXPECT_EQ(aviso(), "No se pudo instalar Quima.");
    EXPECT_THAT(hub::nucleo::bitacora::ultimas(0), HasSubstr("hilo de fondo"));
}

}  // namespace
