#include "vendrasil_ui/widgets_texto_medido.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRectF>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace vendrasil_ui::widgets {

TextoMedido::TextoMedido(const QString& texto, const QFont& fuente)
    : disposicion_(texto, fuente), interlineado_(QFontMetricsF(fuente).leading()) {
    QTextOption opcion;
    opcion.setWrapMode(QTextOption::WordWrap);
    opcion.setTextDirection(QGuiApplication::layoutDirection());
    disposicion_.setTextOption(opcion);
    // The layout stays open: clearing its lines keeps the shaped text, and beginning a new
    // layout would throw it away.
    disposicion_.beginLayout();
}

QSize TextoMedido::en(int ancho) {
    const qreal ancho_de_linea = std::max(0, ancho);
    disposicion_.clearLayout();
    // Lines stack at whole pixels, one leading apart, as Qt stacks a wrapped text it draws.
    qreal alto = -interlineado_;
    qreal ancho_usado = 0;
    for (QTextLine linea = disposicion_.createLine(); linea.isValid();
         linea = disposicion_.createLine()) {
        linea.setLineWidth(ancho_de_linea);
        alto = std::ceil(alto + interlineado_) + linea.ascent() + linea.descent();
        ancho_usado = std::max(ancho_usado, linea.naturalTextWidth());
    }
    return QRectF(0, 0, ancho_usado, alto).toAlignedRect().size();
}

bool TextoMedido::sabe_medir(const QString& texto) {
    if (texto.isEmpty() || texto.isRightToLeft()) {
        return false;
    }
    return std::none_of(texto.cbegin(), texto.cend(), [](QChar letra) {
        return letra.unicode() < u' ' || letra == u'&' || letra.unicode() == 0x9c ||
               letra == QChar::LineSeparator || letra == QChar::ParagraphSeparator;
    });
}

}  // namespace vendrasil_ui::widgets
