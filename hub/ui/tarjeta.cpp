// The catalogue card: what a tool is, whether it is installed, and its actions.
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

#include "hub/nucleo/bitacora.h"
#include "hub/nucleo/instalador.h"
#include "hub/nucleo/texto.h"
#include "hub/ui/textos.h"
#include "hub/ui/ventana.h"
#include "vendrasil_marca/manual.h"
#include "vendrasil_ui/escala.h"

namespace hub::ui::ventana::detalle {

namespace bitacora = nucleo::bitacora;
namespace instalador = nucleo::instalador;
using nucleo::texto::como_qstring;
using vendrasil_ui::escala::Espacio;
using vendrasil_ui::widgets::Boton;
using vendrasil_ui::widgets::etiqueta;

TarjetaApp::TarjetaApp(const Aplicacion& app, const std::optional<Instalada>& puesta,
                       VentanaHub* ventana, QWidget* padre)
    : Tarjeta(QString(), padre),
      _app(app),
      _ventana(ventana),
      _instalada(puesta.has_value()),
      _pie(etiqueta(textos::pie_de_tarjeta(app, puesta), QStringLiteral("mini"), this)),
      _novedades(etiqueta(QString(), QStringLiteral("mini"), this)),
      _boton_actualizar(new Boton(QStringLiteral("Actualizar"), [this] { _actualizar(); },
                                  {.variante = QStringLiteral("exito"), .padre = this})),
      _boton_accion(_instalada ? new Boton(QStringLiteral("Abrir"), [this] { _abrir(); },
                                           {.variante = QStringLiteral("primario"), .padre = this})
                               : new Boton(QStringLiteral("Instalar"), [this] { _instalar(); },
                                           {.variante = QStringLiteral("neutro"), .padre = this})) {
    // On a narrow card the buttons go below the text instead of pushing the card wider.
    auto* fila = new vendrasil_ui::widgets::Flujo;
    fila->setSpacing(Espacio::MD);
    cuerpo()->addLayout(fila);

    auto* textos_ = new QVBoxLayout;
    textos_->setSpacing(2);
    textos_->addWidget(etiqueta(como_qstring(app.nombre), QStringLiteral("seccion"), this));
    textos_->addWidget(etiqueta(como_qstring(app.que_hace), QStringLiteral("ayuda"), this));
    // The version comes from the registry: shown as the characters it holds.
    _pie->setTextFormat(Qt::PlainText);
    textos_->addWidget(_pie);
    // Release notes come from outside: shown as the characters they are.
    _novedades->setTextFormat(Qt::PlainText);
    _novedades->setWordWrap(true);
    _novedades->hide();
    textos_->addWidget(_novedades);
    fila->anadir(textos_, true);

    auto* acciones = new QVBoxLayout;
    acciones->setSpacing(Espacio::XS);
    acciones->setAlignment(Qt::AlignRight | Qt::AlignTop);
    auto* botones = new QHBoxLayout;
    botones->setSpacing(Espacio::XS);
    _boton_actualizar->hide();
    botones->addWidget(_boton_actualizar);
    botones->addWidget(_boton_accion);
    acciones->addLayout(botones);
    fila->anadir(acciones);
}

void TarjetaApp::ofrecer_instalacion(const Publicada& publicada) {
    _publicada = publicada;
}

void TarjetaApp::_abrir() {
    if (_ventana) {
        _ventana->abrir_programa(_app.clave);
    }
}

void TarjetaApp::_instalar() {
    if (_publicada) {
        _poner(*_publicada, QStringLiteral("Instalando"));
        return;
    }
    // The box runs a nested event loop in which a repaint may destroy this card: what the
    // answer needs is copied first, and the card is not touched after it.
    const QPointer<VentanaHub> ventana = _ventana;
    const std::string clave = _app.clave;
    if (!ventana) {
        return;
    }
    const QString texto = QStringLiteral("¿Cómo quiere instalar ") + como_qstring(_app.nombre) +
                          QStringLiteral(
                              "?\n\n«Sí» consulta el servidor de Vendrasil (hace falta "
                              "internet).\n«No» instala desde un archivo de instalador "
                              "que ya tenga.");
    const auto respuesta =
        QMessageBox::question(ventana, como_qstring(vendrasil_marca::manual::APP_NOMBRE), texto,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (!ventana) {
        return;
    }
    if (respuesta == QMessageBox::Yes) {
        ventana->_buscar_actualizaciones(false, clave);
    } else if (respuesta == QMessageBox::No) {
        ventana->_instalar_desde_archivo(clave);
    }
}

void TarjetaApp::_actualizar() {
    if (!_pendiente || !_ventana) {
        return;
    }
    // The confirmation is modal: the card may be gone when it returns.
    const QPointer<VentanaHub> ventana = _ventana;
    const Aplicacion app = _app;
    const Publicada publicada = *_pendiente;
    if (!ventana->confirmar_actualizacion(app, publicada) || !ventana) {
        return;
    }
    poner_en_hilo(ventana, app, publicada, QStringLiteral("Descargando"));
}

void TarjetaApp::_poner(const Publicada& publicada, const QString& verbo) {
    poner_en_hilo(_ventana, _app, publicada, verbo);
}

void poner_en_hilo(const QPointer<VentanaHub>& ventana, const Aplicacion& app,
                   const Publicada& publicada, const QString& verbo) {
    if (!ventana) {
        return;
    }
    const QString nombre = como_qstring(app.nombre);
    instalar_en_hilo(
        ventana, app.clave, nombre, [publicada] { return instalador::poner(publicada); },
        verbo + QLatin1Char(' ') + nombre + QLatin1Char(' ') + como_qstring(publicada.version) +
            QStringLiteral("…"),
        "instalación (");
}

}  // namespace hub::ui::ventana::detalle
