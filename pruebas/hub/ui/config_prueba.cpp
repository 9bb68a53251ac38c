/*
 * Tests the settings dialog at three levels: the functions that decide what it shows, the dialog
 * itself over a temporary settings file and an in-memory key store, and the dialog opened from the
 * main window. The fixture points VENDRASIL_HOME at a folder of its own and hands its key store to
 * the dialog, so a test can prepare both, press the buttons and then read back what was stored.
 * Saving and importing may finish after the call that starts them, so a test waits for the
 * dialog's job before it looks at results. The last tests put a slow store behind the dialog to
 * check that it stays responsive, and change the letter size with both windows open.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "hub/nucleo/ajustes.h"
#include "hub/nucleo/llavero.h"
#include "hub/ui/config.h"
#include "hub/ui/ventana.h"
#include "plataforma/credenciales_en_memoria.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/apoyo/conductor.h"
#include "pruebas/hub/ui/apoyo_ventana.h"
#include "pruebas/vendrasil_ui/apoyo_widgets.h"
#include "vendrasil_ui/escala.h"

namespace {

namespace fs = std::filesystem;
namespace ajustes = hub::nucleo::ajustes;
namespace config = hub::ui::config;
using config::Configuracion;
using plataforma::credenciales::AlmacenEnMemoria;
using plataforma::credenciales::Operacion;

// The wording is spelled out here instead of being taken from the dialog's code, so a changed text
// makes a test fail.
constexpr const char* GUARDADA = "•••• configurada — escriba para reemplazar";
constexpr const char* YA_HAY =
    "Ya hay una clave guardada de este proveedor. Déjelo vacío para conservarla.";
constexpr const char* CIFRADA = "Se guarda cifrada en el Administrador de credenciales de Windows.";
constexpr const char* NORMAL = "Déjelo vacío para usar la dirección normal de este proveedor.";
constexpr const char* LOCAL =
    "Su IA corre en esta computadora y no sale nada a internet. Déjelo vacío si la instaló "
    "donde viene por omisión; escriba la dirección si la tiene en otra máquina de la oficina.";
constexpr const char* PROTOCOLO =
    "La dirección de su servicio, que tiene que entender el protocolo de OpenAI. Casi todos lo "
    "entienden.";
constexpr const char* OMISION = "Déjelo vacío para usar el que viene por omisión.";

// Checks the choice of fields and texts without building a dialog. A field that a row leaves out
// keeps the default of Pintura and is compared as well, so the "ollama" row also demands that the
// key field stays hidden and its texts empty.
TEST(Configuracion, CadaProveedorMuestraLoQueNecesita) {
    const struct {
        const char* elegido;
        // Matters only to providers that take a key: it swaps the "pegue aquí" placeholder for
        // GUARDADA and the note CIFRADA for YA_HAY.
        bool hay_clave;
        config::Pintura pintura;
    } casos[] = {
        {"", true, {}},
        {"anthropic",
         false,
         {.clave_visible = true,
          .clave_marcador = "pegue aquí su clave de Anthropic (Claude)",
          .clave_nota = CIFRADA}},
        {"gemini", true, {.clave_visible = true, .clave_marcador = GUARDADA, .clave_nota = YA_HAY}},
        {"openai",
         false,
         {.clave_visible = true,
          .clave_marcador = "pegue aquí su clave de OpenAI (GPT)",
          .clave_nota = CIFRADA,
          .direccion_visible = true,
          .url_marcador = "https://api.openai.com/v1",
          .url_nota = NORMAL,
          .modelo_marcador = "gpt-5.2",
          .modelo_nota = OMISION}},
        {"ollama",
         false,
         {.direccion_visible = true,
          .url_marcador = "http://127.0.0.1:11434/v1",
          .url_nota = LOCAL,
          .modelo_marcador = "llama3.1",
          .modelo_nota = OMISION}},
        {"personalizado",
         true,
         {.clave_visible = true,
          .clave_marcador = GUARDADA,
          .clave_nota = YA_HAY,
          .direccion_visible = true,
          .url_marcador = "https://…/v1",
          .url_nota = PROTOCOLO,
          .modelo_marcador = "nombre del modelo",
          .modelo_nota = OMISION}},
    };
    for (const auto& caso : casos) {
        const config::Pintura pintura = config::pintura_de(caso.elegido, caso.hay_clave);
        const auto& esperada = caso.pintura;
        EXPECT_EQ(pintura.clave_visible, esperada.clave_visible) << caso.elegido;
        EXPECT_EQ(pintura.clave_marcador, esperada.clave_marcador) << caso.elegido;
        EXPECT_EQ(pintura.clave_nota, esperada.clave_nota) << caso.elegido;
        EXPECT_EQ(pintura.direccion_visible, esperada.direccion_visible) << caso.elegido;
        EXPECT_EQ(pintura.url_marcador, esperada.url_marcador) << caso.elegido;
        EXPECT_EQ(pintura.url_nota, esperada.url_nota) << caso.elegido;
        EXPECT_EQ(pintura.modelo_marcador, esperada.modelo_marcador) << caso.elegido;
        EXPECT_EQ(pintura.modelo_nota, esperada.modelo_nota) << caso.elegido;
    }
}

// A stored value can be of the wrong type or unknown, and the lists must still get a valid row.
// Providers match by exact text, so "ANTHROPIC", the number 5 and a null value all give row 0. For
// letters the integer 2 and 2.0 both give row 3, numbers without a row of their own still land on
// one (1.6 on row 2, 2.5 on row 4), while the text "2.0" and true fall back to row 0.
TEST(Configuracion, LoGuardadoEligeLaFilaDeLasListas) {
    const struct {
        ajustes::Valor guardado;
        int fila;
    } proveedores[] =
        {{"", 0}, {"anthropic", 1},     {"ANTHROPIC", 0}, {"nadie", 0}, {"personalizado", 11},
         {5, 0},  {ajustes::Valor(), 0}},
      letras[] = {{1.0, 0}, {2, 3},     {2.0, 3},
                  {1.2, 0}, {"2.0", 0}, {true, 0},
                  {2.5, 4}, {1.6, 2},   {ajustes::Valor(), 0}};
    for (const auto& caso : proveedores) {
        EXPECT_EQ(config::posicion_del_proveedor(caso.guardado), caso.fila) << caso.guardado;
    }
    for (const auto& caso : letras) {
        EXPECT_EQ(config::posicion_de_letra(caso.guardado), caso.fila) << caso.guardado;
    }
    // Stops the test here if the size is wrong, because front() and at(9) below need those rows to
    // exist. Row 0 is both the automatic choice and the fallback for unknown values; row 11, the
    // last, is "personalizado".
    ASSERT_EQ(config::PROVEEDORES().size(), 12U);
    EXPECT_EQ(config::PROVEEDORES().front(),
              (config::ParProveedor{"", "Automático (el que tenga clave)"}));
    EXPECT_EQ(config::PROVEEDORES().at(9),
              (config::ParProveedor{"ollama", "Ollama — en esta computadora"}));
}

// The failure message joins the names of what was not saved with commas, in the order given. The
// import notice is a pair of text and kind, and a count of 0 changes both: another sentence, and
// "info" in place of "exito".
TEST(Configuracion, LosAvisosDeGuardarEImportar) {
    EXPECT_EQ(config::mensaje_de_fallo({"la configuración", "Clave de Anthropic (Claude)"}),
              "No se pudo guardar la configuración, Clave de Anthropic (Claude).\n\nWindows no "
              "dejó guardarlo en este equipo. Lo demás sí quedó guardado; vuelva a intentarlo o "
              "escríbanos.");
    EXPECT_EQ(config::aviso_de_importacion(2),
              std::make_pair(QString("Se importaron 2 clave(s) de la configuración anterior. El "
                                     "archivo original se conserva."),
                             QString("exito")));
    EXPECT_EQ(config::aviso_de_importacion(0),
              std::make_pair(QString("No se encontró ninguna clave en archivos anteriores."),
                             QString("info")));
}

// A dialog over a settings file and a key store of the test's own.
class Dialogo : public testing::Test {
  protected:
    // A failed ASSERT leaves only this helper, not the test that called it; the failure is still
    // recorded.
    void guardar(const ajustes::Ajustes& cambios) const {
        ASSERT_TRUE(ajustes::escribir_varias(cambios));
    }
    // An empty value writes nothing, so the store and its count of changes stay as they were.
    void escribir_llave(const std::string& nombre, const std::string& valor) {
        if (!valor.empty()) {
            ASSERT_TRUE(ajustes::guardar_secreto(nombre, valor, &llavero_));
        }
    }
    // Reads the store directly, without the dialog; a key that is not there comes back as an empty
    // string.
    [[nodiscard]] std::string llave(const std::string& nombre) {
        return ajustes::leer_secreto(nombre, &llavero_);
    }
    // The dialog receives the address of the fixture's store and does not own it. Tests keep the
    // dialog in a local variable, so it is destroyed before the store.
    [[nodiscard]] std::unique_ptr<Configuracion> abrir() {
        return std::make_unique<Configuracion>(nullptr,
                                               config::OpcionesConfiguracion{.llavero = &llavero_});
    }
    // The cast gives null if the inner widget is not a QLineEdit, and the callers use the result
    // without checking, so pass only single-line fields.
    static QLineEdit* linea(vendrasil_ui::widgets::CampoTexto* campo) {
        return qobject_cast<QLineEdit*>(campo->campo());
    }
    // Picks by key, relying on the combo box having its rows in the order of PROVEEDORES(). An
    // unknown key changes nothing, and choosing the row that is already current makes Qt send no
    // change signal.
    static void elegir(Configuracion& dialogo, const std::string& clave) {
        for (int i = 0; i < static_cast<int>(config::PROVEEDORES().size()); ++i) {
            if (config::PROVEEDORES().at(static_cast<std::size_t>(i)).first == clave) {
                dialogo._proveedor->setCurrentIndex(i);
            }
        }
    }
    // Until the job on the key store that the dialog started has ended.
    static void esperar(const Configuracion& dialogo) {
        // A save or an import can return while its job still runs, so result(), the notice and the
        // stored keys are read only after this wait. With no job pending the condition holds at
        // once.
        ASSERT_TRUE(pruebas::esperar_a([&] { return !dialogo.esperando(); }));
    }
    static bool visible(QWidget* widget, Configuracion& dialogo) {
        // Most tests never show the dialog, and isVisible() would then be false for every child.
        // isVisibleTo() tells whether the widget would appear if the dialog were shown.
        return widget->isVisibleTo(&dialogo);
    }

    // Has to stay above raiz_, whose initial value is built from this folder's path.
    pruebas::CarpetaTemporal carpeta_;
    pruebas::VariableTemporal raiz_{"VENDRASIL_HOME", (carpeta_ / "Vendrasil").string()};
    pruebas::AplicacionGuardada aplicacion_;
    AlmacenEnMemoria llavero_;
};

TEST_F(Dialogo, SinArchivoAbreConLoQueVienePorOmision) {
    const auto dialogo = abrir();
    EXPECT_EQ(dialogo->windowTitle(), "Vendrasil · Configuración");
    EXPECT_EQ(dialogo->_proveedor->currentIndex(), 0);
    EXPECT_EQ(dialogo->_proveedor->count(), 12);
    // Row 0, the automatic choice, has no key, address or model of its own to ask for.
    for (auto* campo : {dialogo->_clave, dialogo->_url, dialogo->_modelo}) {
        EXPECT_FALSE(visible(campo, *dialogo));
    }
    EXPECT_TRUE(dialogo->_al_abrir->isChecked());
    EXPECT_EQ(dialogo->_letra->currentText(), "Normal");
    EXPECT_EQ(dialogo->_letra->count(), 5);
    EXPECT_FALSE(visible(dialogo->_aviso, *dialogo));
    EXPECT_EQ(linea(dialogo->_clave)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialogo->_guardar_boton->isDefault());
    // In a QDialog an autoDefault button takes over Enter while it has the focus. With it off on
    // these two, Enter keeps meaning "Guardar".
    EXPECT_FALSE(dialogo->_importar_boton->autoDefault());
    EXPECT_FALSE(dialogo->_cancelar->autoDefault());
}

TEST_F(Dialogo, GuardarSinTocarNadaEscribeLosCincoYNingunaClave) {
    // Starts from values that do not fit the dialog: an address and a model under a provider that
    // offers neither, and a letter size with no row of its own. Saving untouched therefore
    // normalises them: 1.2 opens as "Normal" and is written back as 1.0.
    guardar({{"proveedor_ia", "anthropic"},
             {"buscar_actualizaciones", false},
             {"ia_url", "https://mi.servidor/v1"},
             {"ia_modelo", "el mío"},
             {"tamano_de_letra", 1.2}});
    escribir_llave("anthropic", "sk-guardada");
    // Counted after the setup has written its key, so the comparison below sees only what the
    // dialog asks for.
    const int cambios = llavero_.cambios_pedidos();
    const auto dialogo = abrir();
    EXPECT_EQ(dialogo->_letra->currentText(), "Normal");
    EXPECT_EQ(linea(dialogo->_url)->text(), "https://mi.servidor/v1")
        << "the stored address shows whatever the provider";
    dialogo->_guardar();
    esperar(*dialogo);
    EXPECT_EQ(dialogo->result(), QDialog::Accepted);
    const ajustes::Ajustes guardados = ajustes::leer();
    EXPECT_EQ(guardados.at("proveedor_ia"), "anthropic");
    EXPECT_EQ(guardados.at("buscar_actualizaciones"), false);
    EXPECT_EQ(guardados.at("ia_url"), "") << "anthropic has its own address";
    EXPECT_EQ(guardados.at("ia_modelo"), "");
    EXPECT_EQ(guardados.at("tamano_de_letra"), 1.0);
    EXPECT_EQ(llavero_.cambios_pedidos(), cambios) << "nothing written to the key store";
    EXPECT_EQ(llave("anthropic"), "sk-guardada");
}

TEST_F(Dialogo, UnaClaveGuardadaNuncaVuelveALaPantalla) {
    guardar({{"proveedor_ia", "anthropic"}});
    escribir_llave("anthropic", "sk-secreta-123");
    const auto dialogo = abrir();
    EXPECT_TRUE(visible(dialogo->_clave, *dialogo));
    EXPECT_EQ(linea(dialogo->_clave)->text(), "");
    EXPECT_EQ(linea(dialogo->_clave)->placeholderText(), GUARDADA);
    EXPECT_EQ(dialogo->_clave->nota()->text(), YA_HAY);
    // Goes through all line edits and labels under the dialog, not only the key field, so a secret
    // that leaked into another text would be found too.
    for (const auto* campo : dialogo->findChildren<QLineEdit*>()) {
        EXPECT_FALSE(campo->text().contains("sk-secreta"));
        EXPECT_FALSE(campo->placeholderText().contains("sk-secreta"));
    }
    for (const auto* rotulo : dialogo->findChildren<QLabel*>()) {
        EXPECT_FALSE(rotulo->text().contains("sk-secreta"));
    }
    // Typed text is trimmed before it is stored, so blanks count as an empty field, which means
    // "keep the stored key".
    linea(dialogo->_clave)->setText("   ");
    dialogo->_guardar();
    esperar(*dialogo);
    EXPECT_EQ(llave("anthropic"), "sk-secreta-123") << "blanks keep the stored key";
}

TEST_F(Dialogo, SoloSeGuardaLaClaveEscritaParaUnProveedorQueLaUsa) {
    const auto dialogo = abrir();
    elegir(*dialogo, "openai");
    EXPECT_EQ(linea(dialogo->_clave)->placeholderText(), "pegue aquí su clave de OpenAI (GPT)");
    linea(dialogo->_clave)->setText("sk-escrita");
    elegir(*dialogo, "ollama");
    EXPECT_FALSE(visible(dialogo->_clave, *dialogo));
    elegir(*dialogo, "openai");
    EXPECT_EQ(linea(dialogo->_clave)->text(), "") << "changing to a key-taking provider empties it";
    // Typed once more and then left behind by the move to "lmstudio", which takes no key: the save
    // must not file it under the provider chosen earlier.
    linea(dialogo->_clave)->setText("sk-escrita");
    elegir(*dialogo, "lmstudio");
    dialogo->_guardar();
    esperar(*dialogo);
    EXPECT_EQ(dialogo->result(), QDialog::Accepted);
    EXPECT_EQ(llave("openai"), "") << "a local server stores no key";
    EXPECT_EQ(ajustes::leer().at("proveedor_ia"), "lmstudio");

    const auto otro = abrir();
    elegir(*otro, "personalizado");
    // The surrounding spaces and the line break stand for a careless paste; only "sk-propia" may
    // reach the store.
    linea(otro->_clave)->setText("  sk-propia \n");
    otro->_guardar();
    esperar(*otro);
    EXPECT_EQ(llave("personalizado"), "sk-propia");
}

// The address is typed under "personalizado" and the provider changed before saving. What counts
// is the provider at the moment of saving: "anthropic" stores an empty address, "openrouter"
// stores the typed one without its outer spaces.
TEST_F(Dialogo, LaDireccionEscritaSeGuardaSoloParaUnProveedorConfigurable) {
    const struct {
        const char* despues;
        const char* url;
    } casos[] = {{"anthropic", ""}, {"openrouter", "https://mi.servidor/v1"}};
    for (const auto& caso : casos) {
        // Both turns share one settings file, so the second dialog opens with what the first one
        // saved: "anthropic" and no address.
        const auto dialogo = abrir();
        elegir(*dialogo, "personalizado");
        linea(dialogo->_url)->setText("  https://mi.servidor/v1 ");
        linea(dialogo->_modelo)->setText("mi-modelo");
        elegir(*dialogo, caso.despues);
        EXPECT_EQ(linea(dialogo->_url)->text(), "  https://mi.servidor/v1 ")
            << "painting never touches the typed address";
        dialogo->_guardar();
        esperar(*dialogo);
        EXPECT_EQ(ajustes::leer().at("ia_url"), caso.url) << caso.despues;
    }
}

TEST_F(Dialogo, UnGuardadoQueFallaLoDiceYDejaTodoComoEstaba) {
    // A folder where the settings file goes: the file system refuses the replace, also to root.
    fs::create_directories(ajustes::carpeta() / "ajustes.json");
    // Only writes to the store fail; reads still work, so the dialog opens and paints as usual.
    llavero_.fallar_cuando([](Operacion operacion, std::string_view) {
        return operacion == Operacion::escribir ? 5 : 0;
    });
    const auto dialogo = abrir();
    elegir(*dialogo, "anthropic");
    // A row other than "Normal", so that a scale applied in spite of the failed save would show in
    // the factor checked below.
    dialogo->_letra->setCurrentIndex(4);
    linea(dialogo->_clave)->setText("sk-nueva");
    dialogo->_guardar();
    esperar(*dialogo);
    // Rejected is also the result of a QDialog that has not finished, which is the state expected
    // here.
    EXPECT_EQ(dialogo->result(), QDialog::Rejected) << "the dialog stays open";
    EXPECT_TRUE(visible(dialogo->_aviso, *dialogo));
    EXPECT_EQ(dialogo->_aviso->texto()->text(),
              config::mensaje_de_fallo({"la configuración", "Clave de Anthropic (Claude)"}));
    // The failed key stays in the field, so the user can press "Guardar" again without typing it a
    // second time.
    EXPECT_EQ(linea(dialogo->_clave)->text(), "sk-nueva");
    EXPECT_EQ(vendrasil_ui::escala::factor(), 1.0) << "nothing re-applied";

    // The store now accepts writes but the folder still blocks the settings file. The second try
    // must therefore ask for exactly one more change, store the key and name only the settings in
    // its message.
    const int pedidos = llavero_.cambios_pedidos();
    llavero_.fallar_cuando({});
    dialogo->_guardar();
    esperar(*dialogo);
    EXPECT_EQ(llavero_.cambios_pedidos(), pedidos + 1) << "the key is offered again";
    EXPECT_EQ(llave("anthropic"), "sk-nueva");
    EXPECT_EQ(dialogo->_aviso->texto()->text(), config::mensaje_de_fallo({"la configuración"}));
}

TEST_F(Dialogo, GuardarReaplicaElTamanoDeLetra) {
    const auto dialogo = abrir();
    dialogo->_letra->setCurrentText("Muy grande");
    dialogo->_guardar();
    esperar(*dialogo);
    EXPECT_EQ(vendrasil_ui::escala::factor(), 2.0);
    EXPECT_EQ(ajustes::leer().at("tamano_de_letra"), 2.0);
    // A fresh dialog closes the circle: the stored 2.0 is turned back into row 3, "Muy grande".
    EXPECT_EQ(abrir()->_letra->currentText(), "Muy grande");
}

TEST_F(Dialogo, EnterEnCualquierCampoGuarda) {
    guardar({{"proveedor_ia", "personalizado"}});
    for (const bool en_la_clave : {true, false}) {
        const auto dialogo = abrir();
        // QDialog answers Enter by clicking its default button only if that button is visible, so
        // here the dialog has to be shown.
        dialogo->show();
        QWidget* campo = en_la_clave ? dialogo->_clave->campo() : dialogo->_modelo->campo();
        linea(dialogo->_clave)->setText("sk-por-enter");
        campo->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Sent to the field itself, as a real key press would be. An Enter that reached "Importar"
        // instead would leave its notice on show, which the check of _aviso below rules out.
        QApplication::sendEvent(campo, &enter);
        esperar(*dialogo);
        EXPECT_EQ(dialogo->result(), QDialog::Accepted) << en_la_clave;
        EXPECT_FALSE(visible(dialogo->_aviso, *dialogo)) << "nothing was imported";
        EXPECT_EQ(llave("personalizado"), "sk-por-enter");
    }
}

TEST_F(Dialogo, ImportarTraeLasClavesViejasSinPisarLasGuardadas) {
    const fs::path raiz = carpeta_ / "Vendrasil";
    fs::create_directories(raiz / "Quima/ajustes");
    fs::create_directories(raiz / "Brelo");
    // The old files differ in folder, in the case of the file name and in the case of the key
    // names; the import has to find them all the same.
    pruebas::escribir_archivo(raiz / "Quima/ajustes/ia.json",
                              R"({"anthropic_api_key": "sk-vieja-a", "OPENAI_API_KEY": "sk-o"})");
    pruebas::escribir_archivo(raiz / "Brelo/IA.json", R"({"GEMINI_API_KEY": "sk-g"})");
    // The files hold three keys, but this one is already stored and wins over the old "sk-o". That
    // leaves the keys of anthropic and gemini, hence the count of 2 below.
    escribir_llave("openai", "sk-ya-estaba");
    guardar({{"proveedor_ia", "anthropic"}});
    const auto dialogo = abrir();
    EXPECT_EQ(linea(dialogo->_clave)->placeholderText(),
              "pegue aquí su clave de Anthropic (Claude)");
    dialogo->_importar();
    esperar(*dialogo);
    EXPECT_EQ(dialogo->_aviso->texto()->text(), config::aviso_de_importacion(2).first);
    // The import repaints the chosen provider: its key now exists, so the placeholder changes
    // without reopening the dialog.
    EXPECT_EQ(linea(dialogo->_clave)->placeholderText(), GUARDADA);
    EXPECT_EQ(llave("openai"), "sk-ya-estaba");
    EXPECT_EQ(llave("gemini"), "sk-g");
    dialogo->reject();
    EXPECT_EQ(llave("anthropic"), "sk-vieja-a") << "cancelling keeps what was imported";

    // By now the three keys are all in the store, so a second import has nothing to add and
    // reports a count of 0.
    const auto otro = abrir();
    otro->_importar();
    esperar(*otro);
    EXPECT_EQ(otro->_aviso->texto()->text(),
              "No se encontró ninguna clave en archivos anteriores.");
}

// A key store that keeps every write waiting until it is let go (or ten seconds have passed).
class AlmacenQueTarda final : public plataforma::credenciales::Almacen {
  public:
    // Keeps a reference, so the real store must outlive this one.
    explicit AlmacenQueTarda(AlmacenEnMemoria& real) : real_(real) {}
    // Reads are not held back; only writing waits, so opening the dialog and painting a provider
    // stay quick.
    std::optional<plataforma::credenciales::Credencial> leer(std::string_view objetivo) override {
        return real_.leer(objetivo);
    }
    void escribir(std::string_view objetivo,
                  const plataforma::credenciales::Credencial& credencial) override {
        // Raised before the wait, so a test that sees it knows the write has begun and is being
        // held.
        esperando_ = true;
        // Polls 2000 times at 5 ms, which makes the ten seconds. The limit keeps a test that fails
        // before letting go from hanging, and the write then goes through anyway.
        for (int i = 0; i < 2000 && !soltar_; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        real_.escribir(objetivo, credencial);
    }
    bool borrar(std::string_view objetivo) override { return real_.borrar(objetivo); }

    // Atomic because the two sides run on different threads: the writing job sets esperando_ and
    // reads soltar_, the test does the opposite.
    std::atomic<bool> esperando_ = false;
    std::atomic<bool> soltar_ = false;

  private:
    AlmacenEnMemoria& real_;
};

// While the key store takes its time (a keyring asking the user to unlock it), the dialog keeps
// answering: it says what it waits for, "Guardar" and "Importar" wait too, "Cancelar" closes it
// at once, and the store's answer after the dialog is gone reaches nobody.
TEST_F(Dialogo, MientrasElLlaveroTardaElDialogoEsperaSinBloquearse) {
    // Must outlive the job as well as the dialog: the write is still inside this object after
    // dialogo.reset(). The wait for the stored key near the end of the test keeps it in place
    // until then.
    AlmacenQueTarda lento(llavero_);
    auto dialogo =
        std::make_unique<Configuracion>(nullptr, config::OpcionesConfiguracion{.llavero = &lento});
    dialogo->show();
    elegir(*dialogo, "gemini");
    linea(dialogo->_clave)->setText("g-nueva");
    dialogo->_guardar_boton->click();
    // Without this wait the checks below could run before the job reaches the store.
    ASSERT_TRUE(pruebas::esperar_a([&] { return lento.esperando_.load(); }));
    EXPECT_TRUE(dialogo->esperando());
    EXPECT_TRUE(visible(dialogo->_aviso, *dialogo));
    EXPECT_EQ(dialogo->_aviso->texto()->text(), config::ESPERANDO_AL_LLAVERO);
    EXPECT_FALSE(dialogo->_guardar_boton->isEnabled());
    EXPECT_FALSE(dialogo->_importar_boton->isEnabled());
    EXPECT_TRUE(dialogo->_cancelar->isEnabled());
    // Calls the method directly, past the disabled button, so the refusal has to come from the
    // method itself.
    dialogo->_importar();
    EXPECT_EQ(dialogo->_aviso->texto()->text(), config::ESPERANDO_AL_LLAVERO)
        << "no second job while one waits";

    dialogo->_cancelar->click();
    EXPECT_FALSE(dialogo->isVisible());
    EXPECT_EQ(dialogo->result(), QDialog::Rejected);
    dialogo.reset();
    // Let go only after the dialog is destroyed, so the answer arrives when there is no dialog
    // left to receive it.
    lento.soltar_ = true;
    ASSERT_TRUE(pruebas::esperar_a([&] { return llave("gemini") == "g-nueva"; }))
        << "the key the user saved is stored once the store answers";
    // "Cancelar" closes the dialog but does not take back a save already under way: the provider
    // was saved along with the key.
    EXPECT_EQ(ajustes::leer().at("proveedor_ia"), "gemini");
}

TEST_F(Dialogo, LaVentanaYElDialogoSeVistenALaLetraElegidaSinCortarNada) {
    // Used only for the environment it sets up, VENDRASIL_REGISTRO and APPDATA; declared first so
    // that both are in place when the window is built.
    const pruebas::EquipoDePrueba equipo;
    hub::ui::ventana::VentanaHub ventana;
    ventana._relector->stop();
    // Puts a notice on show before the change, so the test can see whether text already displayed
    // takes the new size.
    ventana._informar("Todo está al día.", "exito");
    ventana.show();
    const double letra = ventana._version->font().pointSizeF();
    const double letra_del_aviso = ventana._aviso->texto()->font().pointSizeF();
    double letra_del_dialogo = 0;
    double antes_en_el_dialogo = 0;
    // Set up before _configurar(), which does not return until the modal dialog closes; the work
    // on the dialog has to happen in this callback.
    const pruebas::Conductor conductor([&](QWidget* modal) {
        auto* dialogo = qobject_cast<Configuracion*>(modal);
        ASSERT_NE(dialogo, nullptr);
        antes_en_el_dialogo = dialogo->_letra->font().pointSizeF();
        dialogo->_letra->setCurrentText("Muy grande");
        dialogo->_guardar_boton->click();
        // Measured straight after the click, while the dialog still exists, and carried out
        // through the captured variables.
        letra_del_dialogo = dialogo->_letra->font().pointSizeF();
    });
    ventana._configurar();
    ASSERT_TRUE(conductor.respondio());
    EXPECT_EQ(vendrasil_ui::escala::factor(), 2.0);
    // Going from "Normal" to a factor of 2.0 should double the letters. Asking for more than 1.8
    // times leaves room for rounding and still fails if the size did not change.
    EXPECT_GT(letra_del_dialogo, 1.8 * antes_en_el_dialogo) << "the open dialog re-dressed at once";
    EXPECT_GT(ventana._version->font().pointSizeF(), 1.8 * letra);
    EXPECT_GT(ventana._aviso->texto()->font().pointSizeF(), 1.8 * letra_del_aviso)
        << "the notice line shown at the change takes the new letters too";
    EXPECT_GE(ventana.width(), ventana.minimumSizeHint().width())
        << "the bottom band's buttons keep their letters";
}

}  // namespace
