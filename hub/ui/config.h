#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QString>
#include <QWidget>
#include <any>
#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "hub/nucleo/ajustes.h"
#include "vendrasil_ui/tema.h"
#include "vendrasil_ui/widgets.h"

// The settings dialog: the AI provider and its key, the address and model of a provider that
// needs them, the automatic update check and the letter size, set once for every tool. A stored
// key never comes back out: the dialog only asks whether one is there.
namespace hub::ui::config {

// What the provider list shows, in order: the automatic choice (empty key), then every provider
// of the settings core's table.
using ParProveedor = std::pair<std::string, std::string>;  // key, display name
[[nodiscard]] const std::vector<ParProveedor>& PROVEEDORES();

struct NivelDeLetra {
    const char* etiqueta;
    double factor;
};

inline constexpr std::array<NivelDeLetra, 5> NIVELES_DE_LETRA{{
    {"Normal", 1.0},
    {"Grande", 1.3},
    {"Más grande", 1.6},
    {"Muy grande", 2.0},
    {"Máxima", 2.5},
}};

// Where the lists open: the stored provider key's row (exact text), and the row whose factor is
// numerically the stored one; row 0 for anything else.
[[nodiscard]] int posicion_del_proveedor(const nlohmann::json& guardado);
[[nodiscard]] int posicion_de_letra(const nlohmann::json& guardado);

// Whether the user types the address and model of this provider.
[[nodiscard]] bool configurable(const std::string& clave);

// How the fields look for the chosen provider.
struct Pintura {
    bool clave_visible = false;
    QString clave_marcador{};
    QString clave_nota{};
    bool direccion_visible = false;
    QString url_marcador{};
    QString url_nota{};
    QString modelo_marcador{};
    QString modelo_nota{};
};

// `hay_clave`: whether a key of the chosen provider is stored (asked only for a provider that
// takes one).
[[nodiscard]] Pintura pintura_de(const std::string& elegido, bool hay_clave);

// The five settings one save writes, in the file's order.
[[nodiscard]] nucleo::ajustes::Ajustes a_guardar(const std::string& elegido, bool al_abrir,
                                                 const QString& url, const QString& modelo,
                                                 double factor);

// The notice after a save that failed in part; `fallaron` in the order things failed.
[[nodiscard]] QString mensaje_de_fallo(const std::vector<std::string>& fallaron);

// The notice after an import: its text and tone.
[[nodiscard]] std::pair<QString, QString> aviso_de_importacion(std::size_t importadas);

// Runs a job off the interface thread and hands its value, or its error, to a handler on the
// interface thread.
using EnHilo = std::function<void(std::function<std::any()> funcion,
                                  std::function<void(const std::any& resultado)> al_terminar,
                                  std::function<void(const std::exception_ptr& error)> al_fallar)>;

// What the dialog says while a job on the key store waits; the store may be asking the user to
// unlock it in a window of its own.
inline const QString ESPERANDO_AL_LLAVERO = QStringLiteral(
    "Esperando al almacén de credenciales… Si el sistema le pide la contraseña de su llavero, "
    "escríbala en esa ventana.");

struct OpcionesConfiguracion {
    // The key store the dialog asks and writes; none: the user's own store, opened for the
    // dialog's life, so a silent store makes the user wait once rather than at every question.
    // One given here must outlive the jobs the dialog starts on it.
    nucleo::ajustes::Llavero* llavero = nullptr;
    // Where saving and importing keys run; none: a worker of the dialog's own that outlives it.
    EnHilo en_hilo{};
};

class Configuracion : public vendrasil_ui::tema::Dialogo {
    Q_OBJECT

    // Shared with the jobs on it, which may end after the dialog closed.
    std::shared_ptr<nucleo::ajustes::Llavero> _propio;
    nucleo::ajustes::Llavero* _llavero;
    EnHilo _en_hilo;
    bool _esperando = false;

  public:
    explicit Configuracion(QWidget* padre = nullptr, OpcionesConfiguracion opciones = {});

    [[nodiscard]] std::string _elegido() const;
    void _pintar_proveedor();
    static void _nota(vendrasil_ui::widgets::CampoTexto* campo, const QString& texto);
    void _guardar();
    void _importar();
    void _avisar(const QString& texto, const QString& tono);
    // Whether a job on the key store is still running: "Guardar" and "Importar" wait for it,
    // "Cancelar" does not.
    [[nodiscard]] bool esperando() const { return _esperando; }

    QComboBox* _proveedor;
    vendrasil_ui::widgets::CampoTexto* _clave;
    vendrasil_ui::widgets::CampoTexto* _url;
    vendrasil_ui::widgets::CampoTexto* _modelo;
    QCheckBox* _al_abrir;
    QComboBox* _letra;
    vendrasil_ui::widgets::Aviso* _aviso;
    vendrasil_ui::widgets::Boton* _importar_boton;
    vendrasil_ui::widgets::Boton* _cancelar;
    vendrasil_ui::widgets::Boton* _guardar_boton;

  private:
    void _construir_bloques(const nucleo::ajustes::Ajustes& guardados);
    void _construir_botones();
    // Runs a job on the key store off the interface thread; `al_terminar` gets its value, or an
    // empty value when it failed, and is dropped when the dialog is gone by then.
    void _con_el_llavero(std::function<std::any(nucleo::ajustes::Llavero*)> trabajo,
                         std::function<void(const std::any& resultado)> al_terminar);
    void _terminar_guardado(const std::vector<std::string>& fallaron, double factor);
};

namespace detalle {

// What the key field reads back when the user left it untouched.
inline const QString SIN_TOCAR{};

}  // namespace detalle
}  // namespace hub::ui::config
