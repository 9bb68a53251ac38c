#pragma once

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <any>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hub/nucleo/catalogo.h"
#include "hub/nucleo/instalado.h"
#include "hub/nucleo/instalador.h"
#include "hub/nucleo/manifiesto.h"
#include "hub/nucleo/ofertas.h"
#include "vendrasil_ui/tema.h"
#include "vendrasil_ui/widgets.h"

// What a worker hands back through a queued signal: any value, or the error with its type intact.
Q_DECLARE_METATYPE(std::any)
Q_DECLARE_METATYPE(std::exception_ptr)

// The hub's catalogue window: one card per tool, kept current from the uninstall registry, with
// every slow job on a worker thread of its own.
namespace hub::ui::ventana {

inline const QString MODULO = QStringLiteral("Catálogo de herramientas");
inline constexpr int RELECTURA_MS = 30000;
inline constexpr int ARRANQUE_RED_MS = 1500;
inline constexpr int CICLO_RED_MS = 86400000;
// The delay of the one quiet retry when the very first read finds no tool.
inline constexpr int REINTENTO_CERO_MS = 1200;

// The key the hub's own update holds in the per-tool lock.
inline constexpr const char* CLAVE_HUB = "__hub__";

using nucleo::catalogo::Aplicacion;
using nucleo::instalado::Instalada;
using nucleo::manifiesto::Publicada;

// The installed catalogue tools by key.
using Instaladas = std::map<std::string, Instalada>;

// The keys a job holds: none, one key, or several. One text is one key, never its letters.
class Claves {
  public:
    Claves() = default;
    Claves(const char* clave);         // NOLINT(google-explicit-constructor): one key
    Claves(const std::string& clave);  // NOLINT(google-explicit-constructor): one key
    Claves(std::initializer_list<std::string> claves);
    Claves(const std::vector<std::string>& claves);  // NOLINT(google-explicit-constructor)
    Claves(const std::set<std::string>& claves);     // NOLINT(google-explicit-constructor)

    [[nodiscard]] const std::set<std::string>& conjunto() const { return conjunto_; }

  private:
    std::set<std::string> conjunto_;
};

// A job's function, run once on its worker; what it returns reaches the result handler.
using Funcion = std::function<std::any()>;
using AlTerminar = std::function<void(const std::any& resultado)>;
using AlFallar = std::function<void(const std::exception_ptr& error)>;

struct OpcionesHilo {
    // The notice shown when the job fails and no failure handler is given.
    QString mensaje_fallo{};
    // Receives the error in place of that notice.
    AlFallar al_fallar{};
    Claves claves{};
};

// Whether a failure is one that a better connection would not cure: a TLS failure (also as the
// cause of a connection error) or a manifest that is not the maker's. In doubt, false.
[[nodiscard]] bool _no_es_falta_de_conexion(const std::exception_ptr& e);

// The message of an error a worker handed back ("error desconocido" for one without a message).
[[nodiscard]] std::string mensaje_de_error(const std::exception_ptr& error);

class VentanaHub;

namespace detalle {

// A Qt thread that runs one function once and reports its value or its error by queued signals.
class Trabajo : public QThread {
    Q_OBJECT

  public:
    explicit Trabajo(Funcion funcion, QObject* padre = nullptr);

  signals:
    void listo(const std::any& resultado);
    void fallo(const std::exception_ptr& error);

  protected:
    void run() override;

  private:
    Funcion _funcion;
};

// Starts `funcion` on a worker of its own, which deletes itself once it has finished. Its value or
// its error reaches the handler on the interface thread while `contexto` lives, and is dropped
// once `contexto` is gone: the worker belongs to nobody, so closing a dialog never waits for it.
QPointer<Trabajo> lanzar(Funcion funcion, QObject* contexto, AlTerminar al_terminar,
                         AlFallar al_fallar);

// The card of one catalogue tool: what it is, whether and in which version it is installed,
// and its actions. A repaint replaces every card, so nothing that finishes later holds one.
class TarjetaApp : public vendrasil_ui::widgets::Tarjeta {
    Q_OBJECT

  public:
    static constexpr auto TOPE_NOVEDADES = nucleo::ofertas::TOPE_NOVEDADES;

    TarjetaApp(const Aplicacion& app, const std::optional<Instalada>& puesta, VentanaHub* ventana,
               QWidget* padre = nullptr);

    // Offers a newer version of an installed tool.
    void ofrecer_actualizacion(const Publicada& publicada);
    // From now on "Instalar" installs this entry from the server without asking.
    void ofrecer_instalacion(const Publicada& publicada);

    [[nodiscard]] const Aplicacion& app() const { return _app; }
    [[nodiscard]] bool instalada() const { return _instalada; }
    [[nodiscard]] const std::optional<Publicada>& pendiente() const { return _pendiente; }
    [[nodiscard]] const std::optional<Publicada>& publicada() const { return _publicada; }
    [[nodiscard]] QLabel* pie() const { return _pie; }
    [[nodiscard]] QLabel* novedades() const { return _novedades; }
    [[nodiscard]] vendrasil_ui::widgets::Boton* boton_actualizar() const {
        return _boton_actualizar;
    }
    [[nodiscard]] vendrasil_ui::widgets::Boton* boton_accion() const { return _boton_accion; }

    void _abrir();
    void _instalar();
    void _actualizar();
    void _poner(const Publicada& publicada, const QString& verbo);

  private:
    Aplicacion _app;
    QPointer<VentanaHub> _ventana;
    bool _instalada;
    std::optional<Publicada> _pendiente;
    std::optional<Publicada> _publicada;
    QLabel* _pie;
    QLabel* _novedades;
    vendrasil_ui::widgets::Boton* _boton_actualizar;
    vendrasil_ui::widgets::Boton* _boton_accion;
};

// Starts the installation of `publicada` on a worker holding the tool's key and tells the user;
// its completion uses the tool's entry and the window only, never a card.
void poner_en_hilo(const QPointer<VentanaHub>& ventana, const Aplicacion& app,
                   const Publicada& publicada, const QString& verbo);

// What an installation job gives back.
using Instalar = std::function<nucleo::instalador::Resultado()>;

// Runs one tool's installation on a worker holding the tool's key, and talks to the user the one
// way every installation does: the refusal while another job holds the key, `inicio` when the
// job starts, the fixed failure sentence, and at the end the installed version (then a repaint)
// or the installer's own account. `linea` begins the log line of the result.
void instalar_en_hilo(const QPointer<VentanaHub>& ventana, const std::string& clave,
                      const QString& nombre, Instalar instalar, const QString& inicio,
                      const std::string& linea);

}  // namespace detalle

// The main window. Its members are shared by the window's modules (frame, workers, catalogue,
// updates, installs); the state is public so that its tests can read it.
class VentanaHub : public vendrasil_ui::tema::Ventana {
    Q_OBJECT

  public:
    static constexpr int ESPERA_AL_CERRAR_MS = 1000;

    VentanaHub();
    ~VentanaHub() override;
    VentanaHub(const VentanaHub&) = delete;
    VentanaHub& operator=(const VentanaHub&) = delete;
    VentanaHub(VentanaHub&&) = delete;
    VentanaHub& operator=(VentanaHub&&) = delete;

    [[nodiscard]] Instaladas _leer_instaladas();
    [[nodiscard]] static QString texto_de_actualizacion(const Aplicacion& app,
                                                        const Publicada& publicada);
    [[nodiscard]] static QString texto_de_varias(const std::vector<Publicada>& pendientes);
    bool confirmar_varias(const std::vector<Publicada>& pendientes);
    void actualizar_todas();
    void actualizar_el_hub();
    bool confirmar_actualizacion(const Aplicacion& app, const Publicada& publicada);
    void recordar_publicadas(const std::vector<Publicada>& publicadas);
    void _aplicar_publicadas();
    void _pintar_catalogo();
    void releer_catalogo();
    void _releer_si_cambio();
    void _explicar_cero();
    // Whether the file was written.
    bool _guardar_diagnostico(const nlohmann::ordered_json& informe);
    void _ensanchar_si_hace_falta();
    void _configurar();
    void _vuelta_de_red();
    // With `y_poner`, a tool's key: once the check has read the manifest, that tool is installed
    // from the server when the manifest publishes it, or the user learns that it does not.
    void _buscar_actualizaciones(bool silencioso = false, const std::string& y_poner = {});
    void _instalar_desde_archivo(const std::optional<std::string>& clave = std::nullopt);
    [[nodiscard]] std::optional<std::string> _preguntar_cual(const QString& ruta);
    void instalar_archivo(const std::string& clave, const QString& ruta);
    void abrir_programa(const std::string& clave);
    bool _en_hilo(Funcion funcion, AlTerminar al_terminar, OpcionesHilo opciones = {});
    void _informar(const QString& texto, const QString& tono);
    [[nodiscard]] int hilos_vivos() const;

    // Shared state, in the order the constructor sets it.
    std::vector<QPointer<detalle::Trabajo>> _hilos;
    std::set<std::string> _instalando;
    std::map<std::string, QPointer<detalle::TarjetaApp>> _tarjetas;
    int _lecturas = 0;
    std::vector<Publicada> _publicadas;
    std::optional<Publicada> _hub_pendiente;
    std::vector<Publicada> _pendientes;
    int _ultima_cuenta = -1;

    // Widgets and timers, owned by the window.
    QWidget* _tablero = nullptr;
    vendrasil_ui::widgets::Cifra* _c_instaladas = nullptr;
    vendrasil_ui::widgets::Cifra* _c_novedades = nullptr;
    vendrasil_ui::widgets::Aviso* _aviso = nullptr;
    vendrasil_ui::widgets::Desplazable* _lista = nullptr;
    vendrasil_ui::widgets::Boton* _boton_todas = nullptr;
    vendrasil_ui::widgets::Boton* _boton_hub = nullptr;
    QTimer* _relector = nullptr;
    QTimer* _ciclo_red = nullptr;
    QLabel* _version = nullptr;

  protected:
    void changeEvent(QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

  private:
    // Releases a job's keys once its thread has ended and its handler has returned.
    struct Tramite;
    void _terminado(const std::shared_ptr<Tramite>& tramite);
    void _construir_marco();
    void _construir_banda();
    // After a successful check: takes back the "?" and the tooltip of a failed one.
    void _ya_consultado(bool sin_entradas);
    // The install that "Instalar" asked the check for.
    void _poner_lo_consultado(const std::string& clave, const std::vector<Publicada>& publicadas);
    // The count the offers last put on the updates figure; none before the first.
    std::optional<std::size_t> _cuenta_ofrecida;
};

// The application of the window and picture modes, made as the hub starts: the system's fonts
// are read on a thread while it connects to the display.
[[nodiscard]] std::unique_ptr<QApplication> nueva_aplicacion(int& argc, char** argv);

// Punto de entrada de la ventana. Devuelve el código de salida.
int abrir(int& argc, char** argv);

// Builds the window without putting it on the screen, saves a picture of it to `destino` after
// 2.5 seconds of normal running and closes it: 0, or 1 with a line on the standard error when
// the picture could not be saved.
int foto(const QString& destino);

}  // namespace hub::ui::ventana
