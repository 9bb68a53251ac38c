// The window's frame: header, figures, notice line, card column, bottom band, and the timers.
#include <QHBoxLayout>
#include <QLayout>
#include <QVBoxLayout>

#include "hub/nucleo/bitacora.h"
#include "hub/nucleo/texto.h"
#include "hub/nucleo/version.h"
#include "hub/ui/ventana.h"
#include "vendrasil_ui/escala.h"

namespace hub::ui::ventana {

namespace bitacora = nucleo::bitacora;
using nucleo::texto::como_qstring;
using vendrasil_ui::escala::Color;
using vendrasil_ui::escala::Espacio;
namespace widgets = vendrasil_ui::widgets;

VentanaHub::VentanaHub()
    : vendrasil_ui::tema::Ventana(MODULO, como_qstring(hub::VERSION),
                                  {.ancho = 1060, .alto = 740, .minimo = QSize(820, 560)}) {
    bitacora::anotar("hub " + std::string(hub::VERSION) + " abre");
    _construir_marco();
    _construir_banda();
    _ensanchar_si_hace_falta();
    _pintar_catalogo();

    _relector = new QTimer(this);
    _relector->setInterval(RELECTURA_MS);
    connect(_relector, &QTimer::timeout, this, [this] { _releer_si_cambio(); });
    _relector->start();
    QTimer::singleShot(ARRANQUE_RED_MS, this, [this] { _vuelta_de_red(); });
    _ciclo_red = new QTimer(this);
    // A coarse timer drifts by minutes over a day.
    _ciclo_red->setTimerType(Qt::PreciseTimer);
    _ciclo_red->setInterval(CICLO_RED_MS);
    connect(_ciclo_red, &QTimer::timeout, this, [this] { _vuelta_de_red(); });
    _ciclo_red->start();
}

VentanaHub::~VentanaHub() {
    // The entry point ends the process before this runs while a worker is alive; here (tests, a
    // second window) a running thread object must not be destroyed, so it is waited for.
    for (const auto& hilo : _hilos) {
        if (!hilo.isNull()) {
            hilo->wait();
        }
    }
}

void VentanaHub::_construir_marco() {
    // Every widget is built into its parent: reparenting a styled widget re-polishes it.
    cuerpo()->addWidget(new widgets::Cabecera(
        QStringLiteral("Vendrasil"),
        QStringLiteral("Sus herramientas de agrimensura, en un solo sitio"), centro()));

    _tablero = new QWidget(centro());
    auto* cifras = new QHBoxLayout(_tablero);
    cifras->setContentsMargins(Espacio::XL, Espacio::LG, Espacio::XL, 0);
    cifras->setSpacing(Espacio::MD);
    _c_instaladas =
        new widgets::Cifra(QStringLiteral("—"), QStringLiteral("instaladas · pulse para releer"),
                           {.al_pulsar = [this] { releer_catalogo(); }, .padre = _tablero});
    _c_novedades = new widgets::Cifra(QStringLiteral("—"), QStringLiteral("actualizaciones"),
                                      {.tono = Color::ACENTO, .padre = _tablero});
    cifras->addWidget(_c_instaladas);
    cifras->addWidget(_c_novedades);
    cifras->addStretch(1);
    cuerpo()->addWidget(_tablero);

    auto* fila_aviso = new QVBoxLayout;
    fila_aviso->setContentsMargins(Espacio::XL, Espacio::MD, Espacio::XL, 0);
    _aviso = new widgets::Aviso(QString(), QStringLiteral("info"), centro());
    // Notices carry error messages and file names: never read as markup.
    _aviso->poner_texto_plano();
    _aviso->hide();
    fila_aviso->addWidget(_aviso);
    cuerpo()->addLayout(fila_aviso);

    _lista = new widgets::Desplazable(centro());
    cuerpo()->addWidget(_lista, 1);
}

void VentanaHub::_construir_banda() {
    auto* banda = new widgets::Banda({.borde_arriba = true, .padre = centro()});
    // As tall as its lines need at the window's width; the card column takes what is left.
    banda->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The buttons flow onto a second line when large letters leave no room for them on one.
    auto* fila = new widgets::Flujo;
    fila->setSpacing(Espacio::SM);
    banda->cuerpo()->addLayout(fila, 1);
    const auto neutro =
        widgets::OpcionesBoton{.variante = QStringLiteral("neutro"), .padre = banda};
    fila->anadir(new widgets::Boton(
        QStringLiteral("Configuración"), [this] { _configurar(); }, neutro));
    fila->anadir(new widgets::Boton(
        QStringLiteral("Buscar actualizaciones"), [this] { _buscar_actualizaciones(false); },
        neutro));
    fila->anadir(new widgets::Boton(
        QStringLiteral("Instalar desde archivo…"), [this] { _instalar_desde_archivo(); }, neutro));
    _boton_todas =
        new widgets::Boton(QStringLiteral("Actualizar todas"), [this] { actualizar_todas(); },
                           {.variante = QStringLiteral("primario"), .padre = banda});
    _boton_todas->hide();
    fila->anadir(_boton_todas);
    _boton_hub = new widgets::Boton(
        QStringLiteral("Actualizar el hub"), [this] { actualizar_el_hub(); }, neutro);
    _boton_hub->hide();
    fila->anadir(_boton_hub);
    _version = widgets::etiqueta(QStringLiteral("Vendrasil · hub ") + como_qstring(hub::VERSION),
                                 QStringLiteral("mini"), banda);
    // One short line: a wrapping label would yield its width to the stretch and break in two.
    _version->setWordWrap(false);
    // The house sheet paints every widget in the page colour; on the band that shows as a box.
    _version->setStyleSheet(QStringLiteral("background: transparent;"));
    // It takes what its line leaves over and stands at the right end of it.
    _version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fila->anadir(_version, true);
    cuerpo()->addWidget(banda);
}

void VentanaHub::_ensanchar_si_hace_falta() {
    // The hint is only true once the sheet has polished every widget and the layout has run.
    ensurePolished();
    if (layout() != nullptr) {
        layout()->activate();
    }
    ensanchar_hasta(minimumSizeHint().width());
}

void VentanaHub::_informar(const QString& texto, const QString& tono) {
    _aviso->actualizar(texto, tono);
    _aviso->show();
}

}  // namespace hub::ui::ventana
