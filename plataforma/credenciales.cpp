/*
 * Keeps credentials as items of the desktop's Secret Service, calling libsecret through a table of
 * function pointers filled on first use. An operation checks its texts, gets the shared connection
 * from servicio() and runs the calls that wait for the service inside con_plazo, where a watching
 * thread cancels a call that stays silent too long. The connection has a derived type whose prompt
 * hooks stop that clock while the user is being asked; they find the running call through a
 * pointer kept per thread. Library errors leave as ErrorWindows, and after one timeout the store
 * refuses further calls.
 */
#include "plataforma/credenciales.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "plataforma/biblioteca_dinamica.h"
#include "plataforma/error_windows.h"

namespace plataforma::credenciales {
namespace {

namespace biblioteca_dinamica = plataforma::biblioteca_dinamica;

// These names are stored in the keyring with each item and used again to search for it, so
// changing one leaves the items already written unmatched.
constexpr const char* OBJETIVO = "objetivo";
constexpr const char* USUARIO = "usuario";
constexpr const char* COMENTARIO = "comentario";
constexpr int PARAMETRO_INCORRECTO = 87;  // ERROR_INVALID_PARAMETER

// libsecret and the GObject and GIO libraries under it, loaded by the first use of the keyring
// rather than with the program: the window of the hub paints without them. GLib itself comes
// with Qt.
struct Secreto {
    // Each pointer takes its type from the library's own declaration, so calls through the table
    // are checked like direct ones. decltype does not evaluate its operand and therefore creates
    // no link-time dependency.
    decltype(&secret_service_get_type) service_get_type;
    decltype(&secret_service_open_sync) service_open_sync;
    decltype(&secret_service_search_sync) service_search_sync;
    decltype(&secret_service_store_sync) service_store_sync;
    decltype(&secret_service_clear_sync) service_clear_sync;
    decltype(&secret_item_get_secret) item_get_secret;
    decltype(&secret_item_get_attributes) item_get_attributes;
    decltype(&secret_item_get_modified) item_get_modified;
    decltype(&secret_item_delete_sync) item_delete_sync;
    decltype(&secret_value_new) value_new;
    decltype(&secret_value_get) value_get;
    decltype(&secret_value_unref) value_unref;
    decltype(&secret_error_get_quark) error_get_quark;
    decltype(&g_object_unref) object_unref;
    decltype(&g_type_register_static_simple) type_register_static_simple;
    decltype(&g_cancellable_new) cancellable_new;
    decltype(&g_cancellable_cancel) cancellable_cancel;
    decltype(&g_cancellable_is_cancelled) cancellable_is_cancelled;
    decltype(&g_io_error_quark) io_error_quark;
    decltype(&g_dbus_error_quark) dbus_error_quark;
};

Secreto cargar_secreto() {
    // A missing library or function is reported as SIN_ALMACEN, the same code fallar gives for a
    // D-Bus error. The throw also means that a partly filled table is never returned.
    biblioteca_dinamica::Carga biblioteca(
        "libsecret-1.so.0", "libsecret",
        [](const std::string& mensaje) { throw ErrorWindows(SIN_ALMACEN, mensaje); });
    Secreto s{};
    biblioteca.tomar("secret_service_get_type", s.service_get_type);
    biblioteca.tomar("secret_service_open_sync", s.service_open_sync);
    biblioteca.tomar("secret_service_search_sync", s.service_search_sync);
    biblioteca.tomar("secret_service_store_sync", s.service_store_sync);
    biblioteca.tomar("secret_service_clear_sync", s.service_clear_sync);
    biblioteca.tomar("secret_item_get_secret", s.item_get_secret);
    biblioteca.tomar("secret_item_get_attributes", s.item_get_attributes);
    biblioteca.tomar("secret_item_get_modified", s.item_get_modified);
    biblioteca.tomar("secret_item_delete_sync", s.item_delete_sync);
    biblioteca.tomar("secret_value_new", s.value_new);
    biblioteca.tomar("secret_value_get", s.value_get);
    biblioteca.tomar("secret_value_unref", s.value_unref);
    biblioteca.tomar("secret_error_get_quark", s.error_get_quark);
    biblioteca.tomar("g_object_unref", s.object_unref);
    biblioteca.tomar("g_type_register_static_simple", s.type_register_static_simple);
    biblioteca.tomar("g_cancellable_new", s.cancellable_new);
    biblioteca.tomar("g_cancellable_cancel", s.cancellable_cancel);
    biblioteca.tomar("g_cancellable_is_cancelled", s.cancellable_is_cancelled);
    biblioteca.tomar("g_io_error_quark", s.io_error_quark);
    biblioteca.tomar("g_dbus_error_quark", s.dbus_error_quark);
    return s;
}

// The library's functions, loaded by the first call of the process; a load that fails is tried
// again by the next call.
const Secreto& secreto() {
    static const Secreto cargado = cargar_secreto();
    return cargado;
}

// The schema of the items this store writes: the target, the user name and the comment as
// attributes; the schema's name is matched too, so items of other programs are never touched.
const SecretSchema* esquema() {
    static const SecretSchema unico = [] {
        // Zero initialisation matters: libsecret reads the attributes up to the first one with a
        // null name, which here is the fourth.
        SecretSchema s{};
        s.name = "com.vendrasil.CredencialGenerica";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {OBJETIVO, SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {USUARIO, SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {COMENTARIO, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &unico;
}

struct LiberarError {
    void operator()(GError* e) const { g_error_free(e); }
};
// Deleters that go through secreto() do not trigger a first load, because the object they release
// came from a function of that table.
struct LiberarObjeto {
    void operator()(gpointer o) const { secreto().object_unref(o); }
};
struct LiberarTabla {
    void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct LiberarValor {
    void operator()(SecretValue* v) const { secreto().value_unref(v); }
};
// The list owns one reference to each item. A SecretItem pointer taken from it is borrowed and is
// valid only while the Items object lives.
struct LiberarItems {
    void operator()(GList* l) const { g_list_free_full(l, secreto().object_unref); }
};
using Cancelable = std::unique_ptr<GCancellable, LiberarObjeto>;
using Tabla = std::unique_ptr<GHashTable, LiberarTabla>;
using Valor = std::unique_ptr<SecretValue, LiberarValor>;
using Items = std::unique_ptr<GList, LiberarItems>;

// The time an operation may wait for the Secret Service, which does not run while the service is
// prompting the user (to unlock the keyring): the limit is for a service that does not answer,
// not for a person who has not answered yet. A prompt is never cancelled either, since the
// keyring daemon does not survive a prompt dismissed from outside.
class Espera {
  public:
    // cancelable is borrowed by the watching thread until the destructor has joined it, so it must
    // outlive this object.
    Espera(GCancellable* cancelable, std::chrono::milliseconds plazo)
        : plazo_(plazo), hilo_([this, cancelable] { vigilar(cancelable); }) {}
    // The flag changes under the mutex so that the watcher cannot miss it between testing its
    // condition and going to sleep. After the join no cancellation can come from this object any
    // more, which con_plazo depends on.
    ~Espera() {
        {
            const std::scoped_lock cerrojo(mutex_);
            listo_ = true;
        }
        cambio_.notify_all();
        hilo_.join();
    }
    Espera(const Espera&) = delete;
    Espera& operator=(const Espera&) = delete;
    Espera(Espera&&) = delete;
    Espera& operator=(Espera&&) = delete;

    // Besides switching the flag this restarts the clock, so the time before and during a prompt
    // is not charged to the wait that follows it.
    void pidiendo(bool ahora) {
        {
            const std::scoped_lock cerrojo(mutex_);
            pidiendo_ = ahora;
            desde_ = std::chrono::steady_clock::now();
        }
        cambio_.notify_all();
    }

    // The operation of this thread, for the prompt hooks, which run on the thread that waits.
    static Espera*& en_curso() {
        thread_local Espera* espera = nullptr;
        return espera;
    }

  private:
    // Waits for the end of the operation, the end of a prompt or the deadline, whichever applies.
    // With a limit of 1500 ms, a prompt that opens at 400 ms ends the timed wait; if the user
    // answers at 60000 ms, desde_ has moved there and the new deadline is 61500 ms.
    void vigilar(GCancellable* cancelable) {
        std::unique_lock cerrojo(mutex_);
        while (!listo_) {
            if (pidiendo_) {
                cambio_.wait(cerrojo, [this] { return listo_ || !pidiendo_; });
            } else if (!cambio_.wait_until(cerrojo, desde_ + plazo_,
                                           [this] { return listo_ || pidiendo_; })) {
                // The timed wait gave false, so the deadline passed with the operation unfinished
                // and no prompt open. One cancellation is enough, and the thread ends.
                secreto().cancellable_cancel(cancelable);
                return;
            }
        }
    }

    std::chrono::milliseconds plazo_;
    std::mutex mutex_;
    std::condition_variable cambio_;
    bool listo_ = false;
    bool pidiendo_ = false;
    std::chrono::steady_clock::time_point desde_ = std::chrono::steady_clock::now();
    // Must stay the last member: members are initialised in order of declaration, and vigilar uses
    // the ones above as soon as the thread starts.
    std::thread hilo_;
};

// Marks the operation of this thread as in (or out of) a prompt while it lives.
class EnPregunta {
  public:
    EnPregunta() { marcar(true); }
    ~EnPregunta() { marcar(false); }
    EnPregunta(const EnPregunta&) = delete;
    EnPregunta& operator=(const EnPregunta&) = delete;
    EnPregunta(EnPregunta&&) = delete;
    EnPregunta& operator=(EnPregunta&&) = delete;

  private:
    static void marcar(bool ahora) {
        // A prompt that opens outside con_plazo has no clock to stop, so the mark then does
        // nothing.
        if (Espera* espera = Espera::en_curso()) {
            espera->pidiendo(ahora);
        }
    }
};

// The library's own prompt handling, kept when the service type below replaces it.
struct Preguntas {
    decltype(SecretServiceClass::prompt_sync) sincrona = nullptr;
    decltype(SecretServiceClass::prompt_async) asincrona = nullptr;
};

// Filled when GObject initialises the class registered by servicio_paciente. That happens before
// an instance exists, so the hooks find both pointers set.
Preguntas& de_la_biblioteca() {
    static Preguntas preguntas;
    return preguntas;
}

// A prompt that the library runs and waits for: never cancelled, and out of the time limit.
GVariant* preguntar_y_esperar(SecretService* servicio, SecretPrompt* pregunta,
                              GCancellable* /*cancelable*/, const GVariantType* tipo,
                              GError** error) {
    // Destroyed after the library's call has returned, so the clock stands still for exactly as
    // long as the prompt runs.
    const EnPregunta marca;
    return de_la_biblioteca().sincrona(servicio, pregunta, nullptr, tipo, error);
}

// Carries the library's callback and its data across an asynchronous prompt, with a mark that
// holds the clock stopped meanwhile. preguntar allocates it and al_responder takes ownership and
// frees it.
struct Respuesta {
    GAsyncReadyCallback llamar;
    gpointer datos;
    std::unique_ptr<EnPregunta> marca;
};

void al_responder(GObject* fuente, GAsyncResult* resultado, gpointer datos) {
    std::unique_ptr<Respuesta> respuesta(static_cast<Respuesta*>(datos));
    // The mark ends before the callback runs. If it ended afterwards, the callback's own work
    // would go untimed, and a prompt opened by it would lose its mark when this one was destroyed.
    respuesta->marca.reset();
    respuesta->llamar(fuente, resultado, respuesta->datos);
}

void preguntar(SecretService* servicio, SecretPrompt* pregunta, const GVariantType* tipo,
               GCancellable* /*cancelable*/, GAsyncReadyCallback llamar, gpointer datos) {
    auto* respuesta = new Respuesta{llamar, datos, std::make_unique<EnPregunta>()};
    de_la_biblioteca().asincrona(servicio, pregunta, tipo, nullptr, &al_responder, respuesta);
}

// The Secret Service with the prompt handling above.
GType servicio_paciente() {
    // The static makes the registration happen once per process, as GObject does not accept a
    // second type under the same name. The sizes are those of the parent because the type adds no
    // fields.
    static const GType tipo = secreto().type_register_static_simple(
        secreto().service_get_type(), "VendrasilServicioPaciente", sizeof(SecretServiceClass),
        [](gpointer clase, gpointer /*datos*/) {
            auto* propia = static_cast<SecretServiceClass*>(clase);
            // GObject hands over a class structure that starts as a copy of the parent's, so it
            // still holds the library's functions here. They must be saved before being replaced,
            // or the hooks would end up calling themselves.
            de_la_biblioteca() = {.sincrona = propia->prompt_sync,
                                  .asincrona = propia->prompt_async};
            propia->prompt_sync = &preguntar_y_esperar;
            propia->prompt_async = &preguntar;
        },
        sizeof(SecretService), nullptr, static_cast<GTypeFlags>(0));
    return tipo;
}

// A text handed to D-Bus must be UTF-8, or the library refuses it with a critical warning.
std::string utf8_o_fallar(std::string_view texto, const char* que) {
    // Given an explicit length, GLib also refuses a zero byte inside the text. The copy returned
    // can therefore be passed on with c_str() without being cut short.
    if (g_utf8_validate(texto.data(), static_cast<gssize>(texto.size()), nullptr) == FALSE) {
        throw ErrorWindows(
            PARAMETRO_INCORRECTO,
            std::string("el almacén de credenciales no acepta ") + que + " que no sea UTF-8");
    }
    return std::string(texto);
}

// The table copies neither names nor values and frees neither. The strings behind the pointers
// must outlive it and stay unmodified, which is why the callers keep them in locals declared
// before the table.
Tabla atributos(const std::vector<std::pair<const char*, const std::string*>>& pares) {
    Tabla tabla(g_hash_table_new(g_str_hash, g_str_equal));
    for (const auto& [nombre, valor] : pares) {
        g_hash_table_insert(tabla.get(), const_cast<char*>(nombre),
                            const_cast<char*>(valor->c_str()));
    }
    return tabla;
}

// A missing attribute and an empty one both give an empty string. The value belongs to the table,
// so it is copied into the result before the table is released.
std::string atributo(SecretItem* item, const char* nombre) {
    const Tabla tabla(secreto().item_get_attributes(item));
    const auto* valor = static_cast<const char*>(g_hash_table_lookup(tabla.get(), nombre));
    return valor != nullptr ? valor : "";
}

class AlmacenSecretService final : public Almacen {
  public:
    explicit AlmacenSecretService(OpcionesDelSistema opciones) : plazo_(opciones.plazo) {}

  private:
    // Runs one blocking library call under the time limit and returns its result, or throws if the
    // call set an error. Each use has its own clock, so opening, storing, searching and deleting
    // within one operation are timed separately.
    template <typename Operacion>
    auto con_plazo(Operacion&& operacion) {
        if (rendido_) {
            throw ErrorWindows(TIEMPO_AGOTADO, "el almacén de credenciales no respondió a tiempo");
        }
        const Cancelable cancelable(secreto().cancellable_new());
        GError* crudo = nullptr;
        // The inner lambda bounds the life of espera: its watcher has been joined before the error
        // is examined, so the cancelled state read below can no longer change. A call that
        // succeeded just as the limit expired keeps its result, since only an error leads to
        // fallar.
        auto resultado = [&] {
            Espera espera(cancelable.get(), plazo_);
            Espera* const anterior = std::exchange(Espera::en_curso(), &espera);
            auto valor = operacion(cancelable.get(), &crudo);
            Espera::en_curso() = anterior;
            return valor;
        }();
        if (crudo != nullptr) {
            const std::unique_ptr<GError, LiberarError> error(crudo);
            fallar(*error, secreto().cancellable_is_cancelled(cancelable.get()) != FALSE);
        }
        return resultado;
    }

    [[noreturn]] void fallar(const GError& error, bool sin_respuesta) {
        // This test comes first because a cancellation by the watcher and a prompt closed by the
        // user can arrive as the same library error; only the state of our own cancellable tells
        // them apart. rendido_ is not reset afterwards.
        if (sin_respuesta) {
            rendido_ = true;
            throw ErrorWindows(TIEMPO_AGOTADO, "el almacén de credenciales no respondió a tiempo");
        }
        // Must precede the test of domains below, since this error belongs to the GIO domain and
        // would otherwise be reported as SIN_ALMACEN.
        if (g_error_matches(&error, secreto().io_error_quark(), G_IO_ERROR_CANCELLED) != FALSE) {
            throw ErrorWindows(CANCELADA, "no se abrió el almacén de credenciales");
        }
        // Errors of D-Bus or GIO and a missing object mean that the service could not be reached
        // or used, giving 1312. Other errors, such as libsecret's own for a locked item, give
        // 1610.
        const bool sin_servicio = error.domain == secreto().dbus_error_quark() ||
                                  error.domain == secreto().io_error_quark() ||
                                  g_error_matches(&error, secreto().error_get_quark(),
                                                  SECRET_ERROR_NO_SUCH_OBJECT) != FALSE;
        throw ErrorWindows(sin_servicio ? SIN_ALMACEN : FALLO_DEL_ALMACEN,
                           std::string("no se pudo usar el almacén de credenciales: ") +
                               (error.message != nullptr ? error.message : ""));
    }

  public:
    std::optional<Credencial> leer(std::string_view objetivo) override {
        const std::string clave = utf8_o_fallar(objetivo, "un destino");
        const Items items(buscar(clave, SECRET_SEARCH_LOAD_SECRETS));
        SecretItem* elegido = mas_reciente(items.get());
        if (elegido == nullptr) {
            return std::nullopt;
        }
        // A search can return an item whose secret it did not load. The entry exists, so this is a
        // failure and not the empty answer given for an unknown target.
        const Valor valor(secreto().item_get_secret(elegido));
        if (!valor) {
            throw ErrorWindows(FALLO_DEL_ALMACEN,
                               "el llavero está cerrado y no entrega la credencial");
        }
        gsize largo = 0;
        const gchar* bytes = secreto().value_get(valor.get(), &largo);
        // The blob is built from its length, so zero bytes inside it survive.
        return Credencial{.usuario = atributo(elegido, USUARIO),
                          .blob = std::string(bytes, largo),
                          .comentario = atributo(elegido, COMENTARIO)};
    }

    // The new item goes in first and the other items of the target go afterwards: a failure in
    // between leaves the old entry or both, never none.
    void escribir(std::string_view objetivo, const Credencial& credencial) override {
        const std::string clave = utf8_o_fallar(objetivo, "un destino");
        const std::string usuario = utf8_o_fallar(credencial.usuario, "un usuario");
        const std::string comentario = utf8_o_fallar(credencial.comentario, "un comentario");
        const Tabla tabla =
            atributos({{OBJETIVO, &clave}, {USUARIO, &usuario}, {COMENTARIO, &comentario}});
        // The explicit size stores the blob whole, including zero bytes, and allows an empty one.
        const Valor valor(secreto().value_new(credencial.blob.data(),
                                              static_cast<gssize>(credencial.blob.size()),
                                              "application/octet-stream"));
        SecretService* const de_servicio = servicio();
        // libsecret updates an item whose attributes are all equal and otherwise adds a new one,
        // so a changed user name or comment leaves the old item beside the new.
        con_plazo([&](GCancellable* cancelable, GError** error) {
            return secreto().service_store_sync(de_servicio, esquema(), tabla.get(),
                                                SECRET_COLLECTION_DEFAULT, clave.c_str(),
                                                valor.get(), cancelable, error);
        });
        const Items items(buscar(clave, SECRET_SEARCH_NONE));
        for (GList* nodo = items.get(); nodo != nullptr; nodo = nodo->next) {
            auto* item = static_cast<SecretItem*>(nodo->data);
            // The item just stored is recognised by its attributes and kept. If the target held
            // user "a" and "b" is written, the search finds both and "a" is deleted; writing "b"
            // again with another blob updates that item and leaves nothing to delete.
            if (atributo(item, USUARIO) != usuario || atributo(item, COMENTARIO) != comentario) {
                con_plazo([&](GCancellable* cancelable, GError** error) {
                    return secreto().item_delete_sync(item, cancelable, error);
                });
            }
        }
    }

    bool borrar(std::string_view objetivo) override {
        const std::string clave = utf8_o_fallar(objetivo, "un destino");
        // Only the target is given, so items match whatever their user name or comment.
        const Tabla tabla = atributos({{OBJETIVO, &clave}});
        SecretService* const de_servicio = servicio();
        return con_plazo([&](GCancellable* cancelable, GError** error) {
                   return secreto().service_clear_sync(de_servicio, esquema(), tabla.get(),
                                                       cancelable, error);
               }) != FALSE;
    }

  private:
    // Returns a list that the caller must own through Items. SECRET_SEARCH_ALL is needed because
    // libsecret otherwise stops at one match, and both the choice of the newest item and the
    // clean-up after a write need them all.
    GList* buscar(const std::string& clave, SecretSearchFlags carga) {
        const Tabla tabla = atributos({{OBJETIVO, &clave}});
        SecretService* const de_servicio = servicio();
        return con_plazo([&](GCancellable* cancelable, GError** error) {
            return secreto().service_search_sync(
                de_servicio, esquema(), tabla.get(),
                static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | carga), cancelable, error);
        });
    }

    // Another program may have left two items under one target; the newest one stands.
    static SecretItem* mas_reciente(GList* items) {
        SecretItem* elegido = nullptr;
        for (GList* nodo = items; nodo != nullptr; nodo = nodo->next) {
            auto* item = static_cast<SecretItem*>(nodo->data);
            // The comparison is strict, so among items with equal times the first in the list
            // stays. An empty list gives null.
            if (elegido == nullptr ||
                secreto().item_get_modified(item) > secreto().item_get_modified(elegido)) {
                elegido = item;
            }
        }
        return elegido;
    }

    // The service, opened by the first operation; every later one, on any thread, uses it.
    SecretService* servicio() {
        // The lock is held during the whole opening, so threads that start together share one
        // connection. If opening throws, servicio_ stays empty and the next operation tries again,
        // except after a timeout, when con_plazo refuses at once.
        const std::scoped_lock cerrojo(abriendo_);
        if (!servicio_) {
            servicio_.reset(con_plazo([](GCancellable* cancelable, GError** error) {
                return secreto().service_open_sync(servicio_paciente(), nullptr,
                                                   SECRET_SERVICE_NONE, cancelable, error);
            }));
        }
        return servicio_.get();
    }

    std::chrono::milliseconds plazo_;
    // Operations run on the dialog's workers and on the interface thread at once.
    std::atomic<bool> rendido_ = false;
    std::mutex abriendo_;
    std::unique_ptr<SecretService, LiberarObjeto> servicio_;
};

}  // namespace

std::unique_ptr<Almacen> del_sistema(OpcionesDelSistema opciones) {
    return std::make_unique<AlmacenSecretService>(opciones);
}

}  // namespace plataforma::credenciales
