#include "vendrasil_ui/widgets_pasos.h"

#include <QFontMetrics>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/widgets.h"

namespace vendrasil_ui::widgets {
namespace {

using escala::Color;
using escala::Espacio;

QString marca_de_hecho() {
    return QStringLiteral("\u2713");
}
QString separacion() {
    return QStringLiteral("   ");
}

struct Estado {
    bool hecho;
    QString color;
    const char* peso;
};

Estado estado_de(int i, int actual, int alcanzado) {
    if (i < actual) {
        return {true, Color::TEXTO, "600"};
    }
    if (i == actual) {
        return {false, Color::ACENTO, "700"};
    }
    if (i <= alcanzado) {
        return {false, Color::TEXTO_SUAVE, "400"};
    }
    return {false, Color::DESACTIVADO, "400"};
}

}  // namespace

namespace detalle {

FilaDePaso::FilaDePaso(int indice, std::function<void(int)> al_pulsar)
    : indice_(indice), al_pulsar_(std::move(al_pulsar)) {
    setCursor(Qt::PointingHandCursor);
    // The row's padding makes Qt see a frame and indent the text by the width of an "x", which
    // the column's width, measured from the titles alone, does not leave room for.
    setIndent(0);
}

void FilaDePaso::mousePressEvent(QMouseEvent* evento) {
    evento->accept();
    if (al_pulsar_) {
        // Run from copies: the owner may destroy the column, this row with it, from the callback.
        const auto al_pulsar = al_pulsar_;
        const int indice = indice_;
        ejecutar_orden([&al_pulsar, indice] { al_pulsar(indice); });
    }
}

}  // namespace detalle

Pasos::Pasos(const QStringList& titulos, std::function<void(int)> al_pulsar, QWidget* padre)
    : QWidget(padre), al_pulsar_(std::move(al_pulsar)), titulos_(titulos) {
    setStyleSheet(QStringLiteral("background: %1;").arg(Color::SUPERFICIE_ALT));
    // A plain widget paints no background of its own, sheet or not, unless told to.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* columna = new QVBoxLayout(this);
    columna->setContentsMargins(Espacio::LG, Espacio::LG, Espacio::LG, Espacio::LG);
    columna->setSpacing(Espacio::XS);
    for (int i = 0; i < titulos_.size(); ++i) {
        auto* fila = new detalle::FilaDePaso(i, al_pulsar_);
        columna->addWidget(fila);
        filas_.append(fila);
    }
    columna->addStretch();
    marcar(0, 0);
    reestilar();
}

void Pasos::marcar(int actual, int alcanzado) {
    for (int i = 0; i < filas_.size(); ++i) {
        const Estado estado = estado_de(i, actual, alcanzado);
        const QString senal = estado.hecho ? marca_de_hecho() : QString::number(i + 1);
        filas_[i]->setText(senal + separacion() + titulos_.at(i));
        filas_[i]->setStyleSheet(
            QStringLiteral("color: %1; font-weight: %2; background: transparent; padding: %3px "
                           "%4px;")
                .arg(estado.color, QLatin1String(estado.peso))
                .arg(Espacio::SM)
                .arg(Espacio::XS));
    }
}

void Pasos::reestilar() {
    if (filas_.isEmpty()) {
        return;
    }
    // Polished first, so that the font measured is the one the sheet gives the row, not the
    // application font it has before it is first shown.
    filas_.first()->ensurePolished();
    QFont negrita = filas_.first()->font();
    negrita.setWeight(QFont::Bold);
    const QFontMetrics medidas(negrita);
    int mas_ancho = 0;
    // The digit 8 stands for any step number; the bold weight is the current step's.
    for (const QString& titulo : std::as_const(titulos_)) {
        mas_ancho = std::max({mas_ancho, medidas.horizontalAdvance("8" + separacion() + titulo),
                              medidas.horizontalAdvance(marca_de_hecho() + separacion() + titulo)});
    }
    setFixedWidth(mas_ancho + 2 * Espacio::LG + 2 * Espacio::SM);
}

}  // namespace vendrasil_ui::widgets
