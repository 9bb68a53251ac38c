/*
 * Provides a thin separator line and a column that scrolls vertically. The column starts with an
 * empty content widget whose vertical layout callers fill, and poner swaps in another one.
 * interior_ and cuerpo_ are updated together there, so they describe the same content.
 */
#include "vendrasil_ui/widgets_desplazable.h"

#include <QScrollBar>
#include <stdexcept>

#include "vendrasil_ui/escala.h"

namespace vendrasil_ui::widgets {

Separador::Separador(bool vertical, QWidget* padre) : QFrame(padre) {
    if (vertical) {
        setFrameShape(QFrame::VLine);
        setFixedWidth(1);
    } else {
        setFrameShape(QFrame::HLine);
        setFixedHeight(1);
    }
    setStyleSheet(QStringLiteral("background: %1; border: none;").arg(escala::Color::BORDE));
}

Desplazable::Desplazable(QWidget* padre)
    : QScrollArea(padre), interior_(new QWidget), cuerpo_(nullptr) {
    using escala::Espacio;
    // Makes the content follow the width of the viewport, which matters because there is no
    // horizontal bar to reach what sticks out.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* columna = new QVBoxLayout(interior_);
    columna->setContentsMargins(Espacio::XL, Espacio::LG, Espacio::XL, Espacio::XXL);
    columna->setSpacing(Espacio::LG);
    cuerpo_ = columna;
    setWidget(interior_);
}

void Desplazable::poner(QWidget* contenido) {
    // Checked first, so a null leaves the current content in place.
    if (contenido == nullptr) {
        throw std::invalid_argument("La columna desplazable necesita un contenido que mostrar.");
    }
    // Taken out before setWidget, which would delete the old content at once. It also lets the
    // current content be passed again.
    QWidget* anterior = takeWidget();
    interior_ = contenido;
    cuerpo_ = contenido->layout();
    setWidget(contenido);
    verticalScrollBar()->setValue(0);
    if (anterior != nullptr && anterior != contenido) {
        // Kept as a hidden child until deleted, so it cannot outlive the column.
        anterior->setParent(this);
        anterior->hide();
        anterior->deleteLater();
    }
}

}  // namespace vendrasil_ui::widgets
