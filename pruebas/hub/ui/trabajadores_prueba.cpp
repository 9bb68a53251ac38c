// The window's workers: the per-tool lock, the handlers on the UI thread, the bounded close.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <memory>
#include <stdexcept>

#include "hub/nucleo/manifiesto.h"
#include "hub/ui/ventana.h"
#include "pruebas/apoyo/conductor.h"
#include "pruebas/hub/ui/apoyo_ventana.h"
#include "vendrasil_comun/https.h"

namespace {

using hub::ui::ventana::Claves;
using hub::ui::ventana::VentanaHub;

// Tests the window's background jobs: when a key refuses a job, where its handlers run, when its
// worker is deleted and how long closing waits. Jobs from `retenido` spin on one shared flag, so a
// test can look at the window while they run and then end them all at once through `soltar_todo`.
// That flag stays raised afterwards, so holding more jobs means lowering it first. The last test
// needs no window and checks how connection errors are classified, including their nested causes.
class Trabajadores : public testing::Test {
  protected:
    Trabajadores() { equipo_.instalar("brelo", "Brelo", "2.1.0"); }

    // A job that runs until it is let go.
    hub::ui::ventana::Funcion retenido() {
        // The lambda copies the shared pointer and not `this`, so the flag stays alive for a job
        // that is still polling after the fixture is gone.
        return [soltar = soltar_] {
            while (!*soltar) {
                QThread::msleep(5);
            }
            return std::any();
        };
    }

    // Returns whether `_en_hilo` accepted the job; false means that one of its keys was already
    // taken.
    bool empezar(const Claves& claves) {
        return ventana_->_en_hilo(retenido(), {}, {.mensaje_fallo = "falló", .claves = claves});
    }

    void soltar_todo() {
        *soltar_ = true;
        // The workers leave `_hilos` through the window's event loop, so this has to keep events
        // running and cannot simply block.
        ASSERT_TRUE(pruebas::esperar_a([&] { return ventana_->_hilos.empty(); }));
    }

    // Runs before any member is destroyed, so a test that stopped early still lets its jobs end
    // before the window goes.
    ~Trabajadores() override { *soltar_ = true; }
    Trabajadores(const Trabajadores&) = delete;
    Trabajadores& operator=(const Trabajadores&) = delete;

    // Declared before `ventana_` so that it is set up before the window is built and torn down
    // after it.
    pruebas::EquipoDePrueba equipo_;
    std::shared_ptr<std::atomic<bool>> soltar_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<VentanaHub> ventana_ = std::make_unique<VentanaHub>();
};

struct Caso {
    const char* nombre;
    // Started in order and held together; each must be accepted for the case to mean anything.
    std::vector<Claves> corriendo;
    Claves nuevo;
    bool aceptado;
};

// Two jobs clash when their key sets share an element. With {brelo, quima} running, quima is
// refused and tesmo accepted; "b" does not clash with "brelo", because a text is one whole key and
// not a set of letters.
TEST_F(Trabajadores, ElCerrojoPorClaveComoTabla) {
    const std::vector<Caso> casos{
        {"sin claves nunca se rechaza", {Claves("brelo")}, Claves(), true},
        {"sin claves no retiene a nadie", {Claves()}, Claves("brelo"), true},
        {"un texto es una clave", {Claves("brelo")}, Claves("b"), true},
        {"la misma clave se rechaza", {Claves("brelo")}, Claves("brelo"), false},
        {"una tanda con una clave ocupada", {Claves("quima")}, Claves({"brelo", "quima"}), false},
        {"una herramienta de una tanda en curso",
         {Claves({"brelo", "quima"})},
         Claves("quima"),
         false},
        {"una herramienta fuera de la tanda", {Claves({"brelo", "quima"})}, Claves("tesmo"), true},
        {"el hub y una herramienta", {Claves("__hub__")}, Claves("brelo"), true},
        {"dos veces el hub", {Claves("__hub__")}, Claves("__hub__"), false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        for (const auto& claves : caso.corriendo) {
            ASSERT_TRUE(empezar(claves));
        }
        // Taken after the running jobs have started, so a refused start can be compared with the
        // state just before it.
        const auto hilos = ventana_->_hilos.size();
        const auto instalando = ventana_->_instalando;
        EXPECT_EQ(empezar(caso.nuevo), caso.aceptado);
        if (!caso.aceptado) {
            // A refusal changes nothing.
            EXPECT_EQ(ventana_->_hilos.size(), hilos);
            EXPECT_EQ(ventana_->_instalando, instalando);
        }
        // Also ends the new job if it was accepted, so the next case starts with no keys taken.
        soltar_todo();
        EXPECT_TRUE(ventana_->_instalando.empty());
        *soltar_ = false;
    }
    EXPECT_EQ(Claves("brelo").conjunto(), std::set<std::string>{"brelo"});
}

TEST_F(Trabajadores, UnFalloLlegaConSuTipoYLiberaLaClave) {
    std::exception_ptr recibido;
    ASSERT_TRUE(ventana_->_en_hilo(
        []() -> std::any { throw hub::nucleo::manifiesto::ManifiestoInvalido("no es de aquí"); },
        {}, {.al_fallar = [&](const std::exception_ptr& e) { recibido = e; }, .claves = "brelo"}));
    // The key is released only after the failure handler has run, so once this wait ends
    // `recibido` must already be set.
    ASSERT_TRUE(pruebas::esperar_a([&] { return ventana_->_instalando.empty(); }));
    ASSERT_TRUE(recibido);
    // Rethrowing shows that the exception kept its concrete type on its way from the worker to the
    // handler.
    EXPECT_THROW(std::rethrow_exception(recibido), hub::nucleo::manifiesto::ManifiestoInvalido);
    const auto bitacora = equipo_.bitacora();
    EXPECT_TRUE(std::any_of(bitacora.begin(), bitacora.end(), [](const std::string& linea) {
        return linea.starts_with("hilo de fondo: ManifiestoInvalido: no es de aquí");
    }));

    // Without a failure handler the notice says the caller's sentence.
    ASSERT_TRUE(
        ventana_->_en_hilo([]() -> std::any { throw std::runtime_error("x"); }, {},
                           {.mensaje_fallo = "No se pudo instalar Brelo.", .claves = "brelo"}));
    ASSERT_TRUE(pruebas::esperar_a([&] { return ventana_->_hilos.empty(); }));
    EXPECT_EQ(ventana_->_aviso->texto()->text(), "No se pudo instalar Brelo.");
}

TEST_F(Trabajadores, LaClaveSigueTomadaMientrasCorreElManejador) {
    // Empty until the handler has run, which tells "not yet called" apart from "called and
    // refused".
    std::optional<bool> segundo;
    bool en_el_hilo_de_la_ventana = false;
    ASSERT_TRUE(ventana_->_en_hilo([] { return std::any(7); },
                                   [&](const std::any& valor) {
                                       en_el_hilo_de_la_ventana =
                                           QThread::currentThread() == ventana_->thread() &&
                                           std::any_cast<int>(valor) == 7;
                                       // Asks for the same key from inside the handler: the job's
                                       // work is over, but its key is held until the handler
                                       // returns.
                                       segundo = empezar("brelo");
                                   },
                                   {.mensaje_fallo = "x", .claves = "brelo"}));
    ASSERT_TRUE(pruebas::esperar_a([&] { return segundo.has_value(); }));
    EXPECT_TRUE(en_el_hilo_de_la_ventana);
    EXPECT_FALSE(*segundo);
    ASSERT_TRUE(pruebas::esperar_a([&] { return ventana_->_instalando.empty(); }));
    // The same request that was refused inside the handler is now accepted.
    EXPECT_TRUE(empezar("brelo"));
    soltar_todo();
}

// Once a job has ended and its handler has returned, its worker goes: a window that runs a job
// every few minutes for days holds no dead threads.
TEST_F(Trabajadores, UnTrabajoTerminadoSeBorra) {
    ASSERT_TRUE(ventana_->_en_hilo([] { return std::any(1); }, [](const std::any&) {}));
    ASSERT_TRUE(ventana_->_en_hilo([]() -> std::any { throw std::runtime_error("x"); }, {},
                                   {.al_fallar = [](const std::exception_ptr&) {}}));
    // A copy of the guarded pointers, since the window empties its own list; each one turns null
    // when its worker is destroyed.
    const std::vector<QPointer<hub::ui::ventana::detalle::Trabajo>> hilos = ventana_->_hilos;
    ASSERT_TRUE(pruebas::esperar_a([&] { return ventana_->_hilos.empty(); }));
    // Qt holds deferred deletions until control returns to a suitable event loop, so they are
    // delivered here explicitly before the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& hilo : hilos) {
        EXPECT_TRUE(hilo.isNull());
    }
}

// A job started for a dialog belongs to nobody: it outlives the dialog, whose handler it then
// skips, and deletes itself once it has ended.
TEST_F(Trabajadores, UnTrabajoSueltoSobreviveASuDialogoYSeBorra) {
    auto dialogo = std::make_unique<QObject>();
    bool atendido = false;
    const QPointer<hub::ui::ventana::detalle::Trabajo> hilo = hub::ui::ventana::detalle::lanzar(
        retenido(), dialogo.get(), [&](const std::any&) { atendido = true; }, {});
    ASSERT_FALSE(hilo.isNull());
    EXPECT_TRUE(hilo->isRunning());
    // The receiver must go before the flag is raised; otherwise the job could finish in time to
    // call the handler.
    dialogo.reset();
    *soltar_ = true;
    ASSERT_TRUE(pruebas::esperar_a([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return hilo.isNull();
    }));
    EXPECT_FALSE(atendido);
}

TEST_F(Trabajadores, HilosVivosCuentaSoloLosQueCorren) {
    ASSERT_TRUE(empezar(Claves()));
    EXPECT_EQ(ventana_->hilos_vivos(), 1);
    *soltar_ = true;
    // Ended but not yet cleaned up: not counted.
    ASSERT_TRUE(ventana_->_hilos.front()->wait(5000));
    EXPECT_EQ(ventana_->hilos_vivos(), 0);
    EXPECT_EQ(ventana_->_hilos.size(), 1U);
}

TEST_F(Trabajadores, CerrarEsperaUnSegundoPorTrabajoYNoTerminaNinguno) {
    QElapsedTimer reloj;
    reloj.start();
    ventana_->close();
    // With no jobs running there is nothing to wait for.
    EXPECT_LT(reloj.elapsed(), 500);

    ASSERT_TRUE(empezar(Claves()));
    ASSERT_TRUE(empezar(Claves()));
    reloj.restart();
    ventana_->close();
    const auto tardo = reloj.elapsed();
    // Two held jobs at one second each give about 2000 ms; the lower bound leaves 100 ms for timer
    // slack and the upper one allows for a slow machine.
    EXPECT_GE(tardo, 1900);
    EXPECT_LT(tardo, 6000);
    // Both are still running after the close: the wait ran out and neither thread was killed.
    EXPECT_EQ(ventana_->hilos_vivos(), 2);
    soltar_todo();
}

TEST(FaltaDeConexion, SoloLaConfianzaYElManifiestoCuentan) {
    namespace https = vendrasil_comun::https;
    const auto con_causa = [](auto causa) {
        try {
            try {
                throw causa;
            } catch (...) {
                // Must be thrown inside the catch block, because it stores the exception being
                // handled as the nested cause of the connection error.
                std::throw_with_nested(https::ErrorDeConexion("https://x/", "sin conexión"));
            }
        } catch (...) {
            return std::current_exception();
        }
    };
    using hub::ui::ventana::_no_es_falta_de_conexion;
    EXPECT_TRUE(_no_es_falta_de_conexion(std::make_exception_ptr(https::ErrorTls("certificado"))));
    // The outer error is an ordinary connection failure; the TLS error nested in it decides the
    // answer.
    EXPECT_TRUE(_no_es_falta_de_conexion(con_causa(https::ErrorTls("certificado"))));
    EXPECT_TRUE(_no_es_falta_de_conexion(
        std::make_exception_ptr(hub::nucleo::manifiesto::ManifiestoInvalido("firma"))));
    EXPECT_FALSE(_no_es_falta_de_conexion(std::make_exception_ptr(https::TiempoAgotado("8 s"))));
    EXPECT_FALSE(_no_es_falta_de_conexion(
        std::make_exception_ptr(https::ErrorDeConexion("https://x/", "rechazada"))));
    EXPECT_FALSE(_no_es_falta_de_conexion(con_causa(std::runtime_error("texto"))));
    // A thrown int has no `std::exception` base, so it must be handled without one.
    EXPECT_FALSE(_no_es_falta_de_conexion(std::make_exception_ptr(42)));
    // Rethrowing a null `exception_ptr` is undefined, so null needs an answer of its own.
    EXPECT_FALSE(_no_es_falta_de_conexion(nullptr));
}

}  // namespace
