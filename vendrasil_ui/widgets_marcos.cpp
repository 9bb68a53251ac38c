#include "vendrasil_ui/widgets_marcos.h"

#include "vendrasil_marca/manual.h"
#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/widgets.h"

namespace vendrasil_ui::widgets {
namespace {

using detalle::nombre_con_numero;
using escala::Color;
using escala::Espacio;

}  // namespace

int Cabecera::n_ = 0;
int Banda::n_ = 0;
int Tarjeta::n_ = 0;

Cabecera::Cabecera(const QString& texto_titulo, const QString& texto_contexto, QWidget* padre)
    : QFrame(padre) {
    setObjectName(nombre_con_numero("cabecera", n_));
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; }").arg(objectName(), Color::ACENTO));
    // Fixed height: the window's vertical distribution would otherwise stretch the header.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* caja = new QVBoxLayout(this);
    caja->setContentsMargins(Espacio::XL, Espacio::LG, Espacio::XL, Espacio::LG);
    caja->setSpacing(2);
    titulo_ = etiqueta(vendrasil_marca::manual::titulo_espanol(texto_titulo),
                       QStringLiteral("titulo-sobre-acento"));
    caja->addWidget(titulo_);
    contexto_ = etiqueta(texto_contexto, QStringLiteral("sobre-acento-tenue"));
    contexto_->setWordWrap(false);
    contexto_->setTextFormat(Qt::PlainText);
    caja->addWidget(contexto_);
    contexto_->setVisible(!texto_contexto.isEmpty());
}

Banda::Banda(const OpcionesBanda& opciones) : QFrame(opciones.padre) {
    setObjectName(nombre_con_numero("banda", n_));
    const QString borde = opciones.borde_arriba
                              ? QStringLiteral(" border-top: 1px solid %1;").arg(Color::BORDE)
                              : QString();
    setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2;%3 }").arg(objectName(), opciones.fondo, borde));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cuerpo_ = new QHBoxLayout(this);
    cuerpo_->setContentsMargins(Espacio::XL, Espacio::MD, Espacio::XL, Espacio::MD);
    cuerpo_->setSpacing(Espacio::SM);
}

Tarjeta::Tarjeta(const QString& titulo, QWidget* padre) : QFrame(padre) {
    setObjectName(nombre_con_numero("tarjeta", n_));
    // White like the page: a card is set apart by its border alone.
    setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 4px; }")
            .arg(objectName(), Color::SUPERFICIE, Color::BORDE));
    auto* caja = new QVBoxLayout(this);
    caja->setContentsMargins(Espacio::LG, Espacio::MD, Espacio::LG, Espacio::LG);
    caja->setSpacing(Espacio::SM);
    if (!titulo.isEmpty()) {
        auto* encabezado = etiqueta(titulo.toUpper(), QStringLiteral("seccion"));
        // The room the section role keeps above accented capitals makes Qt see a frame and
        // indent the text, which would then not line up with the card's other labels.
        encabezado->setIndent(0);
        caja->addWidget(encabezado);
    }
    cuerpo_ = new QVBoxLayout;
    cuerpo_->setContentsMargins(0, 0, 0, 0);
    cuerpo_->setSpacing(Espacio::SM);
    caja->addLayout(cuerpo_);
}

}  // namespace vendrasil_ui::widgets
