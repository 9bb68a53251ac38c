// The update questions and the batch update.
#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "hub/nucleo/bitacora.h"
#include "hub/nucleo/confirmaciones.h"
#include "hub/nucleo/instalador.h"
#include "hub/nucleo/novedades.h"
#include "hub/nucleo/texto.h"
#include "hub/ui/ventana.h"

namespace hub::ui::ventana {

namespace bitacora = nucleo::bitacora;
namespace confirmaciones = nucleo::confirmaciones;
namespace instalador = nucleo::instalador;
using nucleo::texto::como_qstring;

namespace {

// Qt sizes a message box to its whole text and fixes that size, so long release notes at a
// large letter size would push the buttons below the screen. Such a text goes into a scrolling
// area of at most half the screen's height; the box stays Qt's own, with its own buttons.
void caber_en_pantalla(QMessageBox& caja) {
    auto* etiqueta = caja.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* rejilla = qobject_cast<QGridLayout*>(caja.layout());
    const QScreen* pantalla = caja.parentWidget() != nullptr ? caja.parentWidget()->screen()
                                                             : QGuiApplication::primaryScreen();
    if (etiqueta == nullptr || rejilla == nullptr || pantalla == nullptr) {
        return;
    }
    const QRect area = pantalla->availableGeometry();
    // Wider than the width below which Qt stops wrapping the text (half the screen, at most
    // 420 px), so the text keeps wrapping inside the area.
    const int ancho = std::max(area.width() * 3 / 5, std::min(area.width() / 2, 420) + 1);
    etiqueta->setWordWrap(true);
    const int tope = area.height() / 2;
    if (etiqueta->heightForWidth(ancho) <= tope) {
        return;
    }
    auto* rollo = new QScrollArea(&caja);
    rollo->setObjectName(QStringLiteral("rollo_de_notas"));
    rollo->setFrameShape(QFrame::NoFrame);
    rollo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rollo->setWidgetResizable(true);
    delete rejilla->replaceWidget(etiqueta, rollo);
    rollo->setWidget(etiqueta);
    rollo->setMinimumSize(ancho + rollo->verticalScrollBar()->sizeHint().width(), tope);
}

bool preguntar(QWidget* padre, const QString& titulo, const QString& texto) {
    QMessageBox caja(QMessageBox::Question, titulo, texto, QMessageBox::Yes | QMessageBox::No,
                     padre);
    // Release notes and names come from the manifest: shown as the characters they are.
    caja.setTextFormat(Qt::PlainText);
    caber_en_pantalla(caja);
    return caja.exec() == QMessageBox::Yes;
}

}  // namespace

QString VentanaHub::texto_de_actualizacion(const Aplicacion& app, const Publicada& publicada) {
    return como_qstring(confirmaciones::texto_de_actualizacion(
        app.nombre, publicada, nucleo::novedades::a_prosa(publicada.novedades)));
}

QString VentanaHub::texto_de_varias(const std::vector<Publicada>& pendientes) {
    return como_qstring(confirmaciones::texto_de_varias(pendientes));
}

bool VentanaHub::confirmar_actualizacion(const Aplicacion& app, const Publicada& publicada) {
    return preguntar(this, QStringLiteral("Actualizar ") + como_qstring(app.nombre),
                     texto_de_actualizacion(app, publicada));
}

bool VentanaHub::confirmar_varias(const std::vector<Publicada>& pendientes) {
    return preguntar(this, QStringLiteral("Actualizar todas"), texto_de_varias(pendientes));
}

void VentanaHub::actualizar_todas() {
    // The batch works on this copy: a repaint while it runs may change what is pending.
    const std::vector<Publicada> tanda = _pendientes;
    if (tanda.empty() || !confirmar_varias(tanda)) {
        return;
    }
    std::vector<std::string> claves;
    claves.reserve(tanda.size());
    for (const auto& publicada : tanda) {
        claves.push_back(publicada.clave);
    }
    const auto instalar = [tanda] {
        return std::any(instalador::poner_varias(
            tanda, [](std::size_t i, std::size_t total, const Publicada& publicada) {
                bitacora::anotar(confirmaciones::linea_de_tanda(i, total, publicada));
            }));
    };
    const auto listo = [this](const std::any& valor) {
        const auto& resultados = std::any_cast<const std::vector<instalador::Resultado>&>(valor);
        for (const auto& resultado : resultados) {
            bitacora::anotar(confirmaciones::linea_de_resultado(resultado));
        }
        const auto resumen = confirmaciones::resumen_de_tanda(resultados);
        _informar(como_qstring(resumen.texto),
                  resumen.todas ? QStringLiteral("exito") : QStringLiteral("aviso"));
        releer_catalogo();
    };
    if (!_en_hilo(instalar, listo,
                  {.mensaje_fallo = QStringLiteral("La tanda de actualizaciones falló."),
                   .claves = claves})) {
        _informar(QStringLiteral("Ya hay una instalación en curso; espere a que termine."),
                  QStringLiteral("aviso"));
        return;
    }
    _informar(QStringLiteral("Actualizando ") + QString::number(tanda.size()) +
                  QStringLiteral(" programas, uno tras otro…"),
              QStringLiteral("info"));
}

}  // namespace hub::ui::ventana
