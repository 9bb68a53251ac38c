/*
 * Builds the labelled fields of a form as one column: a label, the input and a help line. The text
 * field and the list field share the three helpers below: one starts the column, one appends the
 * help line and one rewrites it. Each constructor calls them in that order, so the order of the
 * calls is the order on screen. The help given at construction is kept in ayuda_base_, which is
 * what avisar falls back to when it gets an empty text. Reading trims the ends of the text,
 * writing stores it as given.
 */
#include "vendrasil_ui/widgets_campos.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/widgets.h"

namespace vendrasil_ui::widgets {
namespace {

using escala::Color;
using escala::Espacio;
using escala::Fuente;

// Pixels, and fixed: the multi-line field scrolls inside this height instead of growing with its
// text.
constexpr int ALTO_MULTILINEA = 72;

// The match is exact and case-sensitive; an empty or unknown tone falls through to the dim text
// colour.
QString color_de_aviso(const QString& tono) {
    if (tono == QLatin1String("aviso")) {
        return Color::AVISO;
    }
    if (tono == QLatin1String("error")) {
        return Color::ERROR;
    }
    if (tono == QLatin1String("exito")) {
        return Color::EXITO;
    }
    return Color::TEXTO_TENUE;
}

// The layout is installed on `campo` itself, so widgets added to it later become children of the
// field and are destroyed with it.
QVBoxLayout* caja_con_etiqueta(QWidget* campo, const QString& etiqueta_texto) {
    auto* caja = new QVBoxLayout(campo);
    caja->setContentsMargins(0, 0, 0, 0);
    caja->setSpacing(2);
    caja->addWidget(etiqueta(etiqueta_texto, QStringLiteral("ayuda")));
    return caja;
}

QLabel* nota_de_ayuda(QVBoxLayout* caja, const QString& ayuda) {
    QLabel* nota = etiqueta(ayuda, QStringLiteral("mini"));
    // Added before it is made visible, because showing a label that still has no parent would open
    // it as a window.
    caja->addWidget(nota);
    // The label exists even without help, so a later message has a place to appear.
    nota->setVisible(!ayuda.isEmpty());
    return nota;
}

// An empty `texto` selects the base help, but `tono` still colours it; only when both texts are
// empty does the line hide.
void avisar_en(QLabel* nota, const QString& ayuda_base, const QString& texto, const QString& tono) {
    const QString mostrado = texto.isEmpty() ? ayuda_base : texto;
    nota->setText(mostrado);
    nota->setVisible(!mostrado.isEmpty());
    // One point smaller than the mini size: a mini size of 9 gives 8pt.
    nota->setStyleSheet(QStringLiteral("color: %1; font-size: %2pt;")
                            .arg(color_de_aviso(tono))
                            .arg(Fuente::tam_mini() - 1));
}

}  // namespace

// The drop-down is a plain strip as wide as the letters are tall, and the style's arrow is given
// no room: this widget draws its own.
ListaDesplegable::ListaDesplegable() {
    setStyleSheet(
        QStringLiteral("QComboBox::drop-down { subcontrol-origin: padding; "
                       "subcontrol-position: center right; width: 1.5em; border: none; "
                       "background: transparent; } "
                       "QComboBox::down-arrow { width: 0px; height: 0px; }"));
}

// The base class paints the whole box first and the arrow goes on top, centred in the strip
// reserved by the style sheet. With a letter height of 20 the arrow is 10 wide and 5 tall with a
// 2-pixel pen; below a height of 15 the pen stays at 1.5.
void ListaDesplegable::paintEvent(QPaintEvent* evento) {
    QComboBox::paintEvent(evento);
    QStyleOptionComboBox opciones;
    initStyleOption(&opciones);
    const QRectF caja =
        style()->subControlRect(QStyle::CC_ComboBox, &opciones, QStyle::SC_ComboBoxArrow, this);
    const qreal alto = fontMetrics().height();
    const qreal ancho_flecha = alto * 0.5;
    const QPointF centro = caja.center();
    QPainter pintor(this);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(QPen(QColor(isEnabled() ? Color::ACENTO : Color::DESACTIVADO),
                       std::max(1.5, alto / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    pintor.drawPolyline(QPolygonF{{centro.x() - ancho_flecha / 2, centro.y() - ancho_flecha / 4},
                                  {centro.x(), centro.y() + ancho_flecha / 4},
                                  {centro.x() + ancho_flecha / 2, centro.y() - ancho_flecha / 4}});
}

CampoTexto::CampoTexto(const QString& etiqueta_texto, OpcionesCampoTexto opciones)
    : QWidget(opciones.padre), ayuda_base_(opciones.ayuda) {
    QVBoxLayout* caja = caja_con_etiqueta(this, etiqueta_texto);
    auto* fila = new QHBoxLayout;
    fila->setSpacing(Espacio::SM);
    if (opciones.multilinea) {
        auto* texto = new QTextEdit;
        texto->setFixedHeight(ALTO_MULTILINEA);
        campo_ = texto;
    } else {
        campo_ = new QLineEdit;
    }
    // The stretch of 1 gives the input the spare width, while a button beside it keeps its own.
    fila->addWidget(campo_, 1);
    if (opciones.accion) {
        // Bound by reference so that the callable is moved out of `opciones`, which is this
        // constructor's own copy.
        auto& [rotulo, orden] = *opciones.accion;
        fila->addWidget(
            new Boton(rotulo, std::move(orden), {.variante = QStringLiteral("fantasma")}));
    }
    caja->addLayout(fila);
    nota_ = nota_de_ayuda(caja, opciones.ayuda);
}

// The type of campo_ tells the two modes apart. The constructor creates one of these two classes
// and nothing replaces it, so when the first cast gives null the second one holds.
QString CampoTexto::leer() const {
    if (const auto* texto = qobject_cast<const QTextEdit*>(campo_)) {
        return texto->toPlainText().trimmed();
    }
    return qobject_cast<const QLineEdit*>(campo_)->text().trimmed();
}

void CampoTexto::escribir(const QString& valor) {
    if (auto* texto = qobject_cast<QTextEdit*>(campo_)) {
        texto->setPlainText(valor);
        return;
    }
    qobject_cast<QLineEdit*>(campo_)->setText(valor);
}

void CampoTexto::avisar(const QString& texto, const QString& tono) {
    avisar_en(nota_, ayuda_base_, texto, tono);
}

// ayuda_base_ is left as it was, so a later avisar with an empty text shows the construction help
// again in place of this note.
void CampoTexto::anotar(const QString& texto) {
    // A tone left by avisar goes, so the note looks like the help line.
    nota_->setStyleSheet(QString());
    nota_->setText(texto);
    nota_->setVisible(!texto.isEmpty());
}

CampoLista::CampoLista(const QString& etiqueta_texto, const QStringList& opciones,
                       OpcionesCampoLista otras)
    : QWidget(otras.padre),
      campo_(new ListaDesplegable),
      ayuda_base_(otras.ayuda),
      todas_(opciones),
      sugerir_(std::move(otras.sugerir)) {
    QVBoxLayout* caja = caja_con_etiqueta(this, etiqueta_texto);
    // Must come before setEditText, which has no effect on a combo box without a line edit.
    // Filling an empty combo box also selects its first entry, hence the reset after addItems.
    campo_->setEditable(true);
    campo_->addItems(todas_);
    // Starts empty although it has options.
    campo_->setCurrentIndex(-1);
    campo_->setEditText(QString());
    caja->addWidget(campo_);
    nota_ = nota_de_ayuda(caja, otras.ayuda);
    // Connected last, so that building the field never calls it.
    if (otras.al_cambiar) {
        // With `this` as context the connection ends with the field. The signal fires for typed
        // and for chosen text alike.
        connect(campo_, &QComboBox::currentTextChanged, this,
                [al_cambiar = std::move(otras.al_cambiar)](const QString& texto) {
                    ejecutar_orden([&] { al_cambiar(texto); });
                });
    }
}

void CampoLista::opciones(const QStringList& nuevas) {
    todas_ = nuevas;
    const QString mostrado = campo_->currentText();
    // Covers clear, addItems and setEditText, each of which can change the text. With "Norte"
    // shown and new options "Sur" and "Este", the box goes empty, then to "Sur", then back to
    // "Norte", and listeners hear none of it.
    const QSignalBlocker bloqueo(campo_);
    campo_->clear();
    campo_->addItems(todas_);
    campo_->setEditText(mostrado);
}

QString CampoLista::leer() const {
    return campo_->currentText().trimmed();
}

void CampoLista::escribir(const QString& valor) {
    // Signals are not blocked here, unlike in opciones, so a text different from the one shown
    // reaches al_cambiar.
    campo_->setEditText(valor);
}

void CampoLista::avisar(const QString& texto, const QString& tono) {
    avisar_en(nota_, ayuda_base_, texto, tono);
}

}  // namespace vendrasil_ui::widgets
