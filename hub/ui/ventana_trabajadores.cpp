// The window's workers: one thread per job, the per-tool lock, and the bounded wait on close.
#include <QCoreApplication>
#include <algorithm>
#include <utility>

#include "hub/nucleo/bitacora.h"
#include "hub/nucleo/manifiesto.h"
#include "hub/nucleo/red.h"
#include "hub/ui/ventana.h"

namespace hub::ui::ventana {

namespace bitacora = nucleo::bitacora;

Claves::Claves(const char* clave) : conjunto_{std::string(clave)} {}

Claves::Claves(const std::string& clave) : conjunto_{clave} {}

Claves::Claves(std::initializer_list<std::string> claves) : conjunto_(claves) {}

Claves::Claves(const std::vector<std::string>& claves) : conjunto_(claves.begin(), claves.end()) {}

Claves::Claves(const std::set<std::string>& claves) : conjunto_(claves) {}

bool _no_es_falta_de_conexion(const std::exception_ptr& e) {
    if (!e) {
        return false;
    }
    try {
        std::rethrow_exception(e);
    } catch (const nucleo::manifiesto::ManifiestoInvalido&) {
        return true;
    } catch (const std::exception& error) {
        // A TLS failure itself, or as the reason a connection failed.
        return nucleo::red::es_fallo_tls(error);
    } catch (...) {
        return false;
    }
}

namespace detalle {

Trabajo::Trabajo(Funcion funcion, QObject* padre) : QThread(padre), _funcion(std::move(funcion)) {
    // The values of both signals cross threads in queued calls.
    qRegisterMetaType<std::any>();
    qRegisterMetaType<std::exception_ptr>();
}

void Trabajo::run() {
    // Nothing may leave a thread's entry: every error is logged here, on this thread, and handed
    // to the window as it is.
    std::exception_ptr error;
    try {
        std::any resultado = _funcion();
        emit listo(resultado);
        return;
    } catch (...) {
        error = std::current_exception();
    }
    bitacora::anotar_error("hilo de fondo", error);
    emit fallo(error);
}

QPointer<Trabajo> lanzar(Funcion funcion, QObject* contexto, AlTerminar al_terminar,
                         AlFallar al_fallar) {
    auto* trabajo = new Trabajo(std::move(funcion));
    QObject::connect(trabajo, &Trabajo::listo, contexto,
                     [al_terminar = std::move(al_terminar)](const std::any& resultado) {
                         if (al_terminar) {
                             al_terminar(resultado);
                         }
                     });
    QObject::connect(trabajo, &Trabajo::fallo, contexto,
                     [al_fallar = std::move(al_fallar)](const std::exception_ptr& error) {
                         if (al_fallar) {
                             al_fallar(error);
                         }
                     });
    QObject::connect(trabajo, &QThread::finished, trabajo, &QObject::deleteLater);
    trabajo->start();
    return trabajo;
}

}  // namespace detalle

// One accepted job: its worker and keys, and whether its thread ended and its handler returned.
// A handler may open a modal box, whose nested loop delivers the thread's end before the handler
// returns; the keys wait for both.
struct VentanaHub::Tramite {
    QPointer<detalle::Trabajo> trabajo;
    std::set<std::string> claves;
    bool terminado = false;
    bool atendido = false;
};

bool VentanaHub::_en_hilo(Funcion funcion, AlTerminar al_terminar, OpcionesHilo opciones) {
    const std::set<std::string>& claves = opciones.claves.conjunto();
    if (std::any_of(claves.begin(), claves.end(),
                    [this](const std::string& clave) { return _instalando.contains(clave); })) {
        return false;
    }
    _instalando.insert(claves.begin(), claves.end());

    auto tramite = std::make_shared<Tramite>();
    tramite->claves = claves;
    auto* trabajo = new detalle::Trabajo(std::move(funcion), this);
    tramite->trabajo = trabajo;

    const auto atender = [this, tramite](const std::function<void()>& manejar) {
        vendrasil_ui::widgets::ejecutar_orden(manejar);
        tramite->atendido = true;
        _terminado(tramite);
    };
    connect(trabajo, &detalle::Trabajo::listo, this,
            [atender, al_terminar = std::move(al_terminar)](const std::any& resultado) {
                atender([&] {
                    if (al_terminar) {
                        al_terminar(resultado);
                    }
                });
            });
    connect(trabajo, &detalle::Trabajo::fallo, this,
            [this, atender, al_fallar = std::move(opciones.al_fallar),
             mensaje = std::move(opciones.mensaje_fallo)](const std::exception_ptr& error) {
                atender([&] {
                    if (al_fallar) {
                        al_fallar(error);
                    } else {
                        _informar(mensaje, QStringLiteral("aviso"));
                    }
                });
            });
    connect(trabajo, &QThread::finished, this, [this, tramite] {
        tramite->terminado = true;
        _terminado(tramite);
    });
    _hilos.emplace_back(trabajo);
    trabajo->start();
    return true;
}

void VentanaHub::_terminado(const std::shared_ptr<Tramite>& tramite) {
    if (!tramite->terminado || !tramite->atendido) {
        return;
    }
    std::erase_if(_hilos, [&](const QPointer<detalle::Trabajo>& hilo) {
        return hilo.isNull() || hilo == tramite->trabajo;
    });
    for (const std::string& clave : tramite->claves) {
        _instalando.erase(clave);
    }
    tramite->claves.clear();
    if (!tramite->trabajo.isNull()) {
        tramite->trabajo->deleteLater();
    }
}

int VentanaHub::hilos_vivos() const {
    return static_cast<int>(std::count_if(_hilos.begin(), _hilos.end(), [](const auto& hilo) {
        return !hilo.isNull() && hilo->isRunning();
    }));
}

void VentanaHub::closeEvent(QCloseEvent* evento) {
    // Each worker still running gets one bounded wait and is never terminated; what is still
    // running afterwards is left to the entry point, which ends the process without destroying it.
    const auto hilos = _hilos;
    for (const auto& hilo : hilos) {
        if (!hilo.isNull() && hilo->isRunning()) {
            hilo->wait(ESPERA_AL_CERRAR_MS);
        }
    }
    vendrasil_ui::tema::Ventana::closeEvent(evento);
}

}  // namespace hub::ui::ventana
