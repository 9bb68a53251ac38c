// The credential store against a real Secret Service. Each case runs in a D-Bus session of its
// own (pruebas/e2e/con_llavero.sh): gnome-keyring for the real keyring, nothing for an absent
// service, and a name owner that never answers for a silent one.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "hub/nucleo/ajustes.h"
#include "hub/nucleo/bitacora.h"
#include "hub/nucleo/llavero.h"
#include "plataforma/credenciales.h"
#include "plataforma/entorno.h"
#include "plataforma/procesos.h"
#include "pruebas/apoyo/apoyo.h"
#include "vendrasil_comun/registro.h"

namespace {

namespace fs = std::filesystem;
namespace ajustes = hub::nucleo::ajustes;
namespace credenciales = plataforma::credenciales;
using credenciales::Credencial;

// The current key sits under PROPIO; the value it replaced is looked for under COPIA, which is the
// same target with the user in front.
constexpr const char* PROPIO = "Vendrasil - anthropic";
constexpr const char* COPIA = "anthropic@Vendrasil - anthropic";

// The result of a_blob is dereferenced unchecked, so pass only text that it can convert.
std::string blob(std::string_view texto) {
    return *hub::nucleo::llavero::detalle::a_blob(texto);
}

// A key nobody could find by chance.
std::string clave_unica() {
    // Two random numbers rule out a match by accident. The ñ makes the encodings differ in more
    // than zero bytes: C3 B1 in UTF-8, the one unit 00F1 in UTF-16.
    std::random_device azar;
    return "sk-prueba-" + std::to_string(azar()) + std::to_string(azar()) + "-ñ";
}

TEST(LlaveroReal, IdaYVueltaDeUnaClaveConSuCopiaYSuBorrado) {
    const auto almacen = credenciales::del_sistema();
    // Blanks and line ends around the key are dropped before it is stored, and the ñ survives the
    // round trip.
    ASSERT_TRUE(ajustes::guardar_secreto("anthropic", "  sk-uno-ñ\n"));
    EXPECT_EQ(ajustes::leer_secreto("anthropic"), "sk-uno-ñ");
    EXPECT_TRUE(ajustes::hay_secreto("anthropic"));
    const auto propia = almacen->leer(PROPIO);
    ASSERT_TRUE(propia);
    EXPECT_EQ(propia->usuario, "anthropic");
    EXPECT_EQ(propia->blob, blob("sk-uno-ñ"));
    EXPECT_EQ(propia->comentario, hub::nucleo::llavero::COMENTARIO);

    ASSERT_TRUE(ajustes::guardar_secreto("anthropic", "sk-dos"));
    EXPECT_EQ(ajustes::leer_secreto("anthropic"), "sk-dos");
    // The second save leaves the earlier value in the copy: PROPIO now gives sk-dos while COPIA
    // holds the blob of sk-uno-ñ.
    ASSERT_TRUE(almacen->leer(COPIA));
    EXPECT_EQ(almacen->leer(COPIA)->blob, blob("sk-uno-ñ"));
    EXPECT_FALSE(ajustes::hay_secreto("gemini"));

    // A key of blanks trims to nothing, which means removal. Both targets must go, or the old key
    // would live on in the copy.
    ASSERT_TRUE(ajustes::guardar_secreto("anthropic", " "));
    EXPECT_FALSE(almacen->leer(PROPIO));
    EXPECT_FALSE(almacen->leer(COPIA));
    EXPECT_EQ(ajustes::leer_secreto("anthropic"), "");
}

TEST(LlaveroReal, UnDestinoGuardaUnaSolaEntradaAunqueCambieElUsuario) {
    const auto almacen = credenciales::del_sistema();
    // The length is given because the first byte is zero: without it the string would end there
    // and be empty. FF and FE are not valid UTF-8, so text handling in the store would show.
    const std::string bytes("\x00\xFF\xFE k\x01", 6);
    almacen->escribir("Vendrasil - prueba", {.usuario = "uno", .blob = "1", .comentario = "c"});
    almacen->escribir("Vendrasil - prueba", {.usuario = "dos", .blob = bytes, .comentario = "c"});
    EXPECT_EQ(almacen->leer("Vendrasil - prueba"),
              (Credencial{.usuario = "dos", .blob = bytes, .comentario = "c"}));
    EXPECT_TRUE(almacen->borrar("Vendrasil - prueba"));
    EXPECT_FALSE(almacen->leer("Vendrasil - prueba"));
    // Deleting reports whether there was something to delete, so a second call gives false and
    // does not throw.
    EXPECT_FALSE(almacen->borrar("Vendrasil - prueba"));
    EXPECT_FALSE(almacen->leer("Vendrasil - nunca"));
}

// Locks the default collection, as the session does when the user locks the keyring.
void cerrar_el_llavero() {
    GError* error = nullptr;
    SecretService* servicio = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_NE(servicio, nullptr);
    SecretCollection* coleccion = secret_collection_for_alias_sync(
        servicio, "default", SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_NE(coleccion, nullptr);
    // This list borrows the collection, so g_list_free drops only its nodes and the collection is
    // released separately. `cerrados` comes back owning a reference to its element, hence
    // g_list_free_full.
    GList* objetos = g_list_append(nullptr, coleccion);
    GList* cerrados = nullptr;
    EXPECT_GT(secret_service_lock_sync(servicio, objetos, nullptr, &cerrados, &error), 0);
    EXPECT_EQ(g_list_length(cerrados), 1U);
    g_list_free_full(cerrados, g_object_unref);
    g_list_free(objetos);
    g_object_unref(coleccion);
    g_object_unref(servicio);
}

TEST(LlaveroReal, CerradoNoEntregaNiGuardaClaves) {
    // Saving while the keyring is open proves that the store works and the key exists, so the
    // empty answers below come from the lock.
    ASSERT_TRUE(ajustes::guardar_secreto("gemini", "g-antes"));
    cerrar_el_llavero();
    EXPECT_EQ(ajustes::leer_secreto("gemini"), "");
    EXPECT_FALSE(ajustes::hay_secreto("gemini"));
    EXPECT_FALSE(ajustes::guardar_secreto("gemini", "g-despues"));
}

// Every regular file below the folders, searched for the key in UTF-8 and in UTF-16.
std::vector<fs::path> donde_aparece(const std::vector<fs::path>& carpetas,
                                    const std::string& clave) {
    return pruebas::archivos_que_contienen(carpetas, {clave, blob(clave)});
}

TEST(LlaveroReal, LaClaveSoloLlegaAlEntornoDelProgramaLanzado) {
    const std::string clave = clave_unica();
    ASSERT_TRUE(ajustes::guardar_secreto("anthropic", clave));
    ASSERT_TRUE(ajustes::escribir("proveedor_ia", "anthropic"));
    hub::nucleo::bitacora::anotar("se abre una herramienta con las claves compartidas");
    vendrasil_comun::registro::configurar("Prueba", "1.0");

    const plataforma::Entorno entorno = ajustes::entorno_para_lanzar();
    EXPECT_EQ(entorno.at("ANTHROPIC_API_KEY"), clave);
    // env prints the environment it was given, so the captured output is what a launched tool
    // would see.
    const auto lanzado = plataforma::ejecutar(
        {"/usr/bin/env"},
        {.limite = std::chrono::seconds(20), .entorno = entorno, .capturar = true});
    EXPECT_NE(lanzado.salida.find("\nVENDRASIL_IA_CLAVE=" + clave + "\n"), std::string::npos);
    EXPECT_NE(lanzado.salida.find("\nVENDRASIL_IA=anthropic\n"), std::string::npos);

    const std::string propio = pruebas::leer_archivo("/proc/self/environ");
    EXPECT_EQ(propio.find(clave), std::string::npos);
    std::vector<fs::path> carpetas{plataforma::carpeta_personal(), plataforma::carpeta_temporal()};
    for (const char* variable : {"VENDRASIL_HOME", "APPDATA"}) {
        carpetas.emplace_back(*plataforma::variable(variable));
    }
    const auto bitacora = hub::nucleo::bitacora::ruta();
    ASSERT_TRUE(bitacora);
    carpetas.push_back(bitacora->parent_path());
    carpetas.push_back(vendrasil_comun::registro::archivo().parent_path());
    EXPECT_EQ(donde_aparece(carpetas, clave), std::vector<fs::path>{});
    // The search itself finds what is there.
    pruebas::escribir_archivo(plataforma::carpeta_temporal() / "control", "x" + clave + "x");
    // The control file is written only after the real search, which covers the temporary folder
    // too and would have found it. The x on both sides shows that a key inside other text counts.
    EXPECT_EQ(donde_aparece({plataforma::carpeta_temporal()}, clave).size(), 1U);
}

TEST(SinServicio, CadaLlamadaTerminaSinClaveYSinEscribir) {
    const pruebas::VariableTemporal bus("DBUS_SESSION_BUS_ADDRESS",
                                        "unix:path=/nonexistent/vendrasil-sin-bus");
    EXPECT_FALSE(ajustes::guardar_secreto("gemini", "g"));
    // Saving an empty key asks for a removal, and with no store that counts as done, unlike the
    // save of "g" above.
    EXPECT_TRUE(ajustes::guardar_secreto("gemini", ""));
    EXPECT_EQ(ajustes::leer_secreto("gemini"), "");
    EXPECT_FALSE(ajustes::hay_secreto("gemini"));
    EXPECT_TRUE(ajustes::migrar_secretos().empty());
    pruebas::escribir_archivo(fs::path(*plataforma::variable("VENDRASIL_HOME")) / "ia.json",
                              R"({"GEMINI_API_KEY": "g"})");
    EXPECT_TRUE(ajustes::importar_lo_viejo().empty());
    const plataforma::Entorno propio{{"PATH", "/usr/bin"}};
    EXPECT_EQ(ajustes::entorno_para_lanzar(propio, credenciales::del_sistema().get()), propio);
    // Each operation fails at once as "no store", never by running out of its time limit.
    const auto almacen = credenciales::del_sistema({.plazo = std::chrono::minutes(1)});
    // The store throws, where the calls of ajustes above turned the same failure into an empty
    // string or false. Each operation gets a try of its own, so one that misbehaves does not hide
    // the rest.
    const std::function<void()> operaciones[] = {
        [&] { (void)almacen->leer(PROPIO); },
        [&] { almacen->escribir(PROPIO, {.usuario = "anthropic", .blob = blob("k")}); },
        [&] { (void)almacen->borrar(PROPIO); },
    };
    for (const auto& operacion : operaciones) {
        try {
            operacion();
            ADD_FAILURE() << "un almacén sin servicio respondió";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), credenciales::SIN_ALMACEN) << e.what();
        }
    }
}

// Owns the Secret Service's name on the session bus and drops every call to it unanswered.
class ServicioMudo {
  public:
    ServicioMudo() {
        GError* error = nullptr;
        gchar* direccion = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        EXPECT_NE(direccion, nullptr);
        // A private connection, not the one the process shares, so that the filter and the later
        // close touch no other user of the bus.
        conexion_ = g_dbus_connection_new_for_address_sync(
            direccion,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(direccion);
        EXPECT_NE(conexion_, nullptr);
        // Installed before the name is requested, so no call can arrive unfiltered. Without the
        // filter GDBus would answer calls to unknown objects with an error, and the service would
        // not be silent.
        g_dbus_connection_add_filter(conexion_, &ServicioMudo::callar, nullptr, nullptr);
        GVariant* respuesta = g_dbus_connection_call_sync(
            conexion_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4U),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        EXPECT_NE(respuesta, nullptr);
        guint32 resultado = 0;
        g_variant_get(respuesta, "(u)", &resultado);
        // In the D-Bus specification a reply of 1 means that this connection now owns the name;
        // otherwise calls would reach another owner.
        EXPECT_EQ(resultado, 1U) << "el nombre ya tenía dueño";
        g_variant_unref(respuesta);
    }
    ~ServicioMudo() {
        // Closing the connection makes the bus release the name; the unref alone only drops this
        // reference.
        g_dbus_connection_close_sync(conexion_, nullptr, nullptr);
        g_object_unref(conexion_);
    }
    // The destructor closes and releases a raw pointer, which a copy would do a second time.
    ServicioMudo(const ServicioMudo&) = delete;
    ServicioMudo& operator=(const ServicioMudo&) = delete;

  private:
    // GDBus hands the filter ownership of the message. Returning it lets it continue; returning
    // null drops it, so it must be released first. Only incoming method calls are dropped: replies
    // have to pass, or the constructor's own RequestName would never get its answer.
    static GDBusMessage* callar(GDBusConnection*, GDBusMessage* mensaje, gboolean entrante,
                                gpointer) {
        if (entrante != FALSE &&
            g_dbus_message_get_message_type(mensaje) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            g_object_unref(mensaje);
            return nullptr;
        }
        return mensaje;
    }

    GDBusConnection* conexion_ = nullptr;
};

// A keyring that never answers costs one time limit, after which the store gives up at once;
// the test's own time limit (in CTest) catches a call that waits for the bus's 25 seconds.
TEST(ServicioMudo, SeRindeTrasUnPlazoYNoVuelveAEsperar) {
    // Declared before the store, so the name already has its silent owner when the first read goes
    // out.
    const ServicioMudo mudo;
    const auto almacen = credenciales::del_sistema({.plazo = std::chrono::milliseconds(300)});
    try {
        (void)almacen->leer(PROPIO);
        ADD_FAILURE() << "leyó de un servicio que no contesta";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), credenciales::TIEMPO_AGOTADO);
    }
    const plataforma::Entorno propio{{"ANTHROPIC_API_KEY", "heredada"}};
    // The same store has already timed out once. The launch keeps the inherited environment as it
    // was, key included, and does not fail for want of a keyring.
    EXPECT_EQ(ajustes::entorno_para_lanzar(propio, almacen.get()), propio);
    EXPECT_FALSE(ajustes::guardar_secreto("anthropic", "k", almacen.get()));
    // The hub's own calls, each with a store of its own and the usual time limit.
    EXPECT_EQ(ajustes::leer_secreto("anthropic"), "");
    EXPECT_FALSE(ajustes::guardar_secreto("anthropic", "k"));
}

}  // namespace
