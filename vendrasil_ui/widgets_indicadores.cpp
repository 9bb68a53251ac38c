/*
 * Implements a badge, a dashboard figure and a notice strip, which take their colours in different
 * ways. The badge looks its tone up in a table and writes the pair into its own style sheet. The
 * figure takes a colour directly and rewrites its labels' rules in reestilar. The notice uses its
 * table only to check the tone, then marks itself, its band and its text with properties that the
 * application's sheet selects on. Constructors end with the call that applies the style, because
 * it needs the members set before it.
 */
#include "vendrasil_ui/widgets_indicadores.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <utility>

#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/widgets.h"

namespace vendrasil_ui::widgets {

using escala::Color;
using escala::Espacio;
using escala::Fuente;

// Built on the first call and shared from then on, so references into it stay valid for the rest
// of the run.
const detalle::TablaDeTonos& Insignia::TONOS() {
    static const detalle::TablaDeTonos tonos{
        {QStringLiteral("exito"), {Color::EXITO_SUAVE, Color::EXITO}},
        {QStringLiteral("aviso"), {Color::AVISO_SUAVE, Color::AVISO}},
        {QStringLiteral("error"), {Color::ERROR_SUAVE, Color::ERROR}},
        {QStringLiteral("info"), {Color::ACENTO_SUAVE, Color::ACENTO}},
        {QStringLiteral("neutro"), {Color::SUPERFICIE_ALT, Color::TEXTO_SUAVE}},
    };
    return tonos;
}

Insignia::Insignia(const QString& texto, const QString& tono, QWidget* padre) : QLabel(padre) {
    // Makes the size hint the upper limit, so a layout cannot stretch the badge into a bar.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    actualizar(texto, tono);
}

void Insignia::actualizar(const QString& texto, const QString& tono) {
    // Looked up before setText, so that a failed lookup leaves both the old text and the old
    // colours.
    const detalle::ParDeTono& par = detalle::tono_exigido(TONOS(), tono);
    setText(QStringLiteral("\u25CF  ") + texto);
    // The first arg call fills %1 and %2 together; each later one fills the lowest number left, so
    // their order must follow the numbering.
    setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 3px; padding: %3px "
                                 "%4px; font-size: %5pt; font-weight: 600;")
                      .arg(par.suave, par.fuerte)
                      .arg(Espacio::XS)
                      .arg(Espacio::SM)
                      .arg(Fuente::tam_mini()));
}

// Shared by all figures and passed to nombre_con_numero for the object name.
int Cifra::n_ = 0;

Cifra::Cifra(const QVariant& valor_inicial, const QString& texto_leyenda, OpcionesCifra opciones)
    : QFrame(opciones.padre), al_pulsar_(std::move(opciones.al_pulsar)) {
    // Named before the style sheet is written, because the selector contains the name.
    setObjectName(detalle::nombre_con_numero("cifra", n_));
    // Scoped to the figure's own name so that the border does not reach its two labels.
    setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
            .arg(objectName(), Color::SUPERFICIE, Color::BORDE)
            .arg(escala::RADIO));
    // Tests the member, since the callable in `opciones` has already been moved from.
    if (al_pulsar_) {
        setCursor(Qt::PointingHandCursor);
    }
    auto* caja = new QVBoxLayout(this);
    caja->setContentsMargins(Espacio::MD, Espacio::SM, Espacio::MD, Espacio::SM);
    caja->setSpacing(0);
    // Has to be set before reestilar, which reads it.
    tono_ = opciones.tono.isEmpty() ? QString(Color::ACENTO) : opciones.tono;
    valor_ = new QLabel(valor_inicial.toString());
    caja->addWidget(valor_);
    leyenda_ = etiqueta(texto_leyenda, QStringLiteral("mini"));
    caja->addWidget(leyenda_);
    reestilar();
}

// Reads the font sizes anew at each call. A figure does not notice a new letter size by itself: it
// keeps the old rules until this is called.
void Cifra::reestilar() {
    valor_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none; "
                                         "font-family: %2; font-size: %3pt; font-weight: 700;")
                              .arg(tono_, Fuente::pila_css(QStringLiteral("display")))
                              .arg(Fuente::tam_subtitulo()));
    leyenda_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none; font-size: %2pt;")
            .arg(Color::TEXTO_SUAVE)
            .arg(Fuente::tam_mini()));
}

void Cifra::poner(const QVariant& nuevo) {
    valor_->setText(nuevo.toString());
}

void Cifra::mouseReleaseEvent(QMouseEvent* evento) {
    // Any button, anywhere on the figure: a figure on a dashboard means "show me those".
    if (al_pulsar_) {
        // Accepted before the callback runs, since neither the event handling nor the figure is
        // touched after it.
        evento->accept();
        // Run from a copy: the owner may destroy the figure from the callback.
        const auto al_pulsar = al_pulsar_;
        ejecutar_orden(al_pulsar);
        return;
    }
    // Without a callback the release gets the base class's normal handling.
    QFrame::mouseReleaseEvent(evento);
}

const detalle::TablaDeTonos& Aviso::TONOS() {
    static const detalle::TablaDeTonos tonos{
        {QStringLiteral("info"), {Color::ACENTO_SUAVE, Color::ACENTO}},
        {QStringLiteral("exito"), {Color::EXITO_SUAVE, Color::EXITO}},
        {QStringLiteral("aviso"), {Color::AVISO_SUAVE, Color::AVISO}},
        {QStringLiteral("error"), {Color::ERROR_SUAVE, Color::ERROR}},
    };
    return tonos;
}

Aviso::Aviso(const QString& texto, const QString& tono, QWidget* padre)
    : QFrame(padre), banda_(new QFrame), texto_(etiqueta()) {
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);
    banda_->setFixedWidth(3);
    fila->addWidget(banda_);
    // Long messages grow downwards instead of widening the window.
    texto_->setWordWrap(true);
    texto_->setContentsMargins(Espacio::MD, Espacio::SM, Espacio::MD, Espacio::SM);
    fila->addWidget(texto_, 1);
    // On this first call the property is still unset and reads as an empty text, which differs
    // from any tone in the table, so the three widgets do get marked.
    actualizar(texto, tono);
}

void Aviso::actualizar(const QString& texto, const QString& tono) {
    // An unknown tone fails before anything changes.
    (void)detalle::tono_exigido(TONOS(), tono);
    texto_->setText(texto);
    // The property on the strip stands for the tone of all three widgets, so they must be marked
    // together. With the same tone only the text changes.
    if (property("tono_aviso").toString() == tono) {
        return;
    }
    // The application's sheet picks the colours by these properties: polishing three widgets
    // again costs far less than parsing three sheets of their own at every notice, and a new
    // letter size reaches the notice with the rest of the sheet.
    detalle::marcar_propiedades(this, {{"tono_aviso", tono}});
    // The band and the text have property names of their own, so a rule can address each part
    // separately.
    detalle::marcar_propiedades(banda_, {{"tono_banda", tono}});
    detalle::marcar_propiedades(texto_, {{"tono_texto", tono}});
}

// The format stays on the label, so it applies to the message already shown and to those
// actualizar sets later.
void Aviso::poner_texto_plano() {
    texto_->setTextFormat(Qt::PlainText);
}

}  // namespace vendrasil_ui::widgets
