// Saving a key while the keyring is locked, on a desktop with a real gnome-keyring and gcr's
// prompter (pruebas/e2e/con_escritorio_y_llavero.sh): the user unlocks, dismisses the prompt, or
// leaves it open and closes the dialog. In every case the keyring daemon lives on, the hub keeps
// answering, the key lands in no file, and it is stored only after an unlock.
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <signal.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hub/nucleo/ajustes.h"
#include "hub/ui/config.h"
#include "hub/ui/ventana.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/apoyo/conductor.h"
#include "pruebas/vendrasil_ui/apoyo_widgets.h"
#include "vendrasil_ui/tema.h"

namespace {

namespace fs = std::filesystem;
namespace ajustes = hub::nucleo::ajustes;
using hub::ui::config::Configuracion;
using hub::ui::ventana::VentanaHub;

constexpr const char* CLAVE = "g-e2e-llavero-cerrado-0123456789";
constexpr auto HASTA_EL_AVISO = std::chrono::seconds(20);

// The output of a short command, or nothing when it failed.
std::optional<QString> orden(const QString& programa, const QStringList& argumentos) {
    QProcess proceso;
    proceso.start(programa, argumentos);
    if (!proceso.waitForFinished(10000) || proceso.exitStatus() != QProcess::NormalExit ||
        proceso.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(proceso.readAllStandardOutput()).trimmed();
}

// The window of gcr's prompter on the display, when one shows.
std::optional<QString> ventana_del_aviso() {
    const auto ventanas =
        orden(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--class", "gcr-prompter"});
    if (!ventanas || ventanas->isEmpty()) {
        return std::nullopt;
    }
    return ventanas->split(u'\n').first();
}

// What a user does at the prompt: bring it to the front and press keys there.
void en_el_aviso(const QString& ventana, const QStringList& teclas) {
    ASSERT_TRUE(orden(QStringLiteral("xdotool"), {"windowactivate", "--sync", ventana}));
    ASSERT_TRUE(orden(QStringLiteral("xdotool"), teclas));
}

// The process that serves the Secret Service on the session bus, or 0.
guint32 proceso_del_llavero() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return 0;
    }
    GVariant* respuesta = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.secrets"),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, &error);
    guint32 pid = 0;
    if (respuesta != nullptr) {
        g_variant_get(respuesta, "(u)", &pid);
        g_variant_unref(respuesta);
    }
    g_clear_error(&error);
    g_object_unref(bus);
    return pid;
}

// Locks the default collection, as the session does when the user locks the keyring.
void cerrar_el_llavero() {
    GError* error = nullptr;
    SecretService* servicio = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_NE(servicio, nullptr);
    SecretCollection* coleccion = secret_collection_for_alias_sync(
        servicio, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_NE(coleccion, nullptr);
    GList* objetos = g_list_append(nullptr, coleccion);
    EXPECT_GT(secret_service_lock_sync(servicio, objetos, nullptr, nullptr, &error), 0);
    g_list_free(objetos);
    g_object_unref(coleccion);
    g_object_unref(servicio);
}

// How many items, locked or not, the keyring holds for the secret's target; asking never unlocks
// anything, so a locked keyring shows its items too.
int entradas_de(const std::string& nombre) {
    const std::string objetivo = ajustes::servicio_de(nombre);
    GHashTable* atributos = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(atributos, const_cast<char*>("objetivo"),
                        const_cast<char*>(objetivo.c_str()));
    GError* error = nullptr;
    GList* items =
        secret_service_search_sync(nullptr, nullptr, atributos, SECRET_SEARCH_ALL, nullptr, &error);
    g_hash_table_unref(atributos);
    EXPECT_EQ(error, nullptr) << (error != nullptr ? error->message : "");
    g_clear_error(&error);
    const int cuantas = static_cast<int>(g_list_length(items));
    g_list_free_full(items, g_object_unref);
    return cuantas;
}

// Every regular file below the folders that holds the key, in UTF-8 or UTF-16.
std::vector<fs::path> archivos_con_la_clave(const std::vector<fs::path>& carpetas) {
    std::string en_utf16;
    for (const char letra : std::string(CLAVE)) {
        en_utf16 += letra;
        en_utf16 += '\0';
    }
    return pruebas::archivos_que_contienen(carpetas, {std::string(CLAVE), en_utf16});
}

class LlaveroCerrado : public testing::Test {
  protected:
    LlaveroCerrado() {
        vendrasil_ui::tema::aplicar(*qApp);
        EXPECT_TRUE(ajustes::escribir(ajustes::BUSCAR_ACTUALIZACIONES, false));
    }

    void SetUp() override {
        llavero_ = proceso_del_llavero();
        ASSERT_NE(llavero_, 0U) << "no keyring on the session bus";
        cerrar_el_llavero();
    }

    // Whatever happened, the keyring daemon that served the session still does, the key lies in
    // no file, and the keyring still answers.
    void TearDown() override {
        EXPECT_EQ(::kill(static_cast<pid_t>(llavero_), 0), 0) << "the keyring daemon died";
        EXPECT_EQ(proceso_del_llavero(), llavero_) << "another process serves the keyring";
        const char* casa = std::getenv("HOME");
        EXPECT_EQ(archivos_con_la_clave({carpeta_.ruta(), fs::path(casa != nullptr ? casa : "."),
                                         fs::temp_directory_path()}),
                  std::vector<fs::path>{});
    }

    // Chooses Google's provider, types the key and presses "Guardar": the keyring asks for its
    // password, while the dialog says that it waits and keeps "Cancelar" at hand.
    static QString guardar_y_esperar_el_aviso(Configuracion& dialogo) {
        const auto& pares = hub::ui::config::PROVEEDORES();
        for (std::size_t i = 0; i < pares.size(); ++i) {
            if (pares[i].first == "gemini") {
                dialogo._proveedor->setCurrentIndex(static_cast<int>(i));
            }
        }
        qobject_cast<QLineEdit*>(dialogo._clave->campo())->setText(CLAVE);
        dialogo._guardar_boton->click();
        std::optional<QString> aviso;
        EXPECT_TRUE(pruebas::esperar_a([&] { return (aviso = ventana_del_aviso()).has_value(); },
                                       HASTA_EL_AVISO))
            << "the keyring's prompt never showed";
        EXPECT_TRUE(dialogo.esperando());
        EXPECT_TRUE(dialogo._aviso->isVisible());
        EXPECT_EQ(dialogo._aviso->texto()->text(), hub::ui::config::ESPERANDO_AL_LLAVERO);
        EXPECT_TRUE(dialogo._cancelar->isEnabled());
        EXPECT_FALSE(dialogo._guardar_boton->isEnabled());
        // Longer than the store's limit for a silent keyring: a prompt is not silence.
        pausa(2500);
        EXPECT_TRUE(ventana_del_aviso().has_value()) << "the prompt was taken away from the user";
        EXPECT_TRUE(dialogo.esperando());
        return aviso.value_or(QString());
    }

    // Lets the event loop run for a while; it returns on time only while the hub answers.
    static void pausa(int milisegundos) {
        QElapsedTimer reloj;
        reloj.start();
        bool disparado = false;
        QTimer::singleShot(milisegundos, [&] { disparado = true; });
        ASSERT_TRUE(pruebas::esperar_a([&] { return disparado; }));
        EXPECT_LT(reloj.elapsed(), milisegundos + 1000) << "the interface thread was held";
    }

    static QString contrasena() {
        const char* clave = std::getenv("VENDRASIL_CLAVE_DEL_LLAVERO");
        return QString::fromUtf8(clave != nullptr ? clave : "");
    }

    pruebas::CarpetaTemporal carpeta_;
    pruebas::VariableTemporal raiz_{"VENDRASIL_HOME", (carpeta_ / "Vendrasil").string()};
    pruebas::VariableTemporal appdata_{"APPDATA", (carpeta_ / "AppData").string()};
    pruebas::VariableTemporal registro_{"VENDRASIL_REGISTRO", (carpeta_ / "registro").string()};
    pruebas::AplicacionGuardada aplicacion_;
    guint32 llavero_ = 0;
};

TEST_F(LlaveroCerrado, QuienDesbloqueaGuardaLaClave) {
    Configuracion dialogo;
    dialogo.show();
    const QString aviso = guardar_y_esperar_el_aviso(dialogo);
    ASSERT_FALSE(aviso.isEmpty());
    EXPECT_EQ(entradas_de("gemini"), 0) << "stored before the unlock";
    en_el_aviso(aviso, {"type", "--delay", "20", contrasena()});
    en_el_aviso(aviso, {"key", "Return"});
    ASSERT_TRUE(pruebas::esperar_a([&] { return !dialogo.esperando(); }, std::chrono::seconds(20)));
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_FALSE(dialogo.isVisible());
    EXPECT_EQ(ajustes::leer_secreto("gemini"), CLAVE);
    EXPECT_EQ(ajustes::leer().at("proveedor_ia"), "gemini");
}

TEST_F(LlaveroCerrado, QuienCancelaElAvisoNoGuardaNadaHastaQueDesbloquea) {
    Configuracion dialogo;
    dialogo.show();
    const QString aviso = guardar_y_esperar_el_aviso(dialogo);
    ASSERT_FALSE(aviso.isEmpty());
    en_el_aviso(aviso, {"key", "Escape"});
    ASSERT_TRUE(pruebas::esperar_a([&] { return !dialogo.esperando(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(dialogo.isVisible()) << "the dialog stays open after a failed save";
    EXPECT_NE(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(dialogo._aviso->texto()->text(),
              hub::ui::config::mensaje_de_fallo({"Clave de Google (Gemini)"}));
    EXPECT_TRUE(dialogo._guardar_boton->isEnabled()) << "the user may try again";
    EXPECT_EQ(entradas_de("gemini"), 0);

    // A dismissed prompt is the user's answer, not a silent keyring: the next save asks again,
    // and the key goes in once the user unlocks.
    const QString otra_vez = guardar_y_esperar_el_aviso(dialogo);
    ASSERT_FALSE(otra_vez.isEmpty());
    en_el_aviso(otra_vez, {"type", "--delay", "20", contrasena()});
    en_el_aviso(otra_vez, {"key", "Return"});
    ASSERT_TRUE(pruebas::esperar_a([&] { return !dialogo.esperando(); }, std::chrono::seconds(20)));
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(ajustes::leer_secreto("gemini"), CLAVE);
}

// The user closes the dialog and leaves the prompt for later: the window lets the dialog go at
// once and keeps working; the job waits for the prompt on its worker, which goes once the user
// dismisses the prompt.
TEST_F(LlaveroCerrado, CerrarElDialogoConElAvisoAbiertoNoEsperaNiLoCancela) {
    VentanaHub ventana;
    ventana.show();
    QString aviso;
    const pruebas::Conductor conductor(
        [&](QWidget* modal) {
            auto* dialogo = qobject_cast<Configuracion*>(modal);
            ASSERT_NE(dialogo, nullptr);
            aviso = guardar_y_esperar_el_aviso(*dialogo);
            dialogo->_cancelar->click();
        },
        std::chrono::seconds(10));
    QElapsedTimer reloj;
    reloj.start();
    ventana._configurar();
    ASSERT_TRUE(conductor.respondio());
    ASSERT_FALSE(aviso.isEmpty());
    EXPECT_EQ(ventana.hilos_vivos(), 1) << "the job still waits for the prompt";
    pausa(500);
    EXPECT_TRUE(ventana_del_aviso().has_value()) << "closing the dialog cancelled the prompt";
    EXPECT_EQ(entradas_de("gemini"), 0);

    en_el_aviso(aviso, {"key", "Escape"});
    ASSERT_TRUE(
        pruebas::esperar_a([&] { return ventana._hilos.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(entradas_de("gemini"), 0);
}

}  // namespace
