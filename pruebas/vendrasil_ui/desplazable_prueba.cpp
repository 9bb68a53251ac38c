/*
 * Checks a one pixel separator line and a scrolling column whose content can be replaced as a
 * whole. poner installs a new content widget, returns the scroll to the top and leaves the old
 * widget for deferred deletion, so code still running inside the old content can finish. cuerpo
 * follows the layout of whatever content is installed and may therefore be null. The tests run the
 * event loop by hand: once to settle geometry, and separately to carry out the pending deletions.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "vendrasil_ui/widgets_desplazable.h"

namespace {

using vendrasil_ui::widgets::Desplazable;
using vendrasil_ui::widgets::Separador;

// processEvents leaves deleteLater requests pending when no event loop is running, so they are
// delivered explicitly. This lets a test look at the old content both before and after it dies.
void borrar_pendientes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A container as the hub builds one: a vertical layout holding `n` tall labels.
QWidget* contenido_alto(int n) {
    auto* contenido = new QWidget;
    auto* caja = new QVBoxLayout(contenido);
    caja->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        auto* rotulo = new QLabel(QString("Herramienta %1").arg(i));
        // The fixed height makes overflow certain: ten labels need at least 800 pixels in a column
        // 200 high.
        rotulo->setFixedHeight(80);
        caja->addWidget(rotulo);
    }
    return contenido;
}

TEST(Separador, EsUnaLineaDeUnPixelEnElColorDelBorde) {
    Separador horizontal;
    EXPECT_EQ(horizontal.frameShape(), QFrame::HLine);
    EXPECT_EQ(horizontal.minimumHeight(), 1);
    EXPECT_EQ(horizontal.maximumHeight(), 1);
    // Only the thickness is fixed; the length stays free so that the line can fill its container.
    EXPECT_GT(horizontal.maximumWidth(), 1000);
    EXPECT_EQ(horizontal.styleSheet(), "background: #D9E8E8; border: none;");
    EXPECT_TRUE(horizontal.objectName().isEmpty());

    Separador vertical(true);
    EXPECT_EQ(vertical.frameShape(), QFrame::VLine);
    EXPECT_EQ(vertical.minimumWidth(), 1);
    EXPECT_EQ(vertical.maximumWidth(), 1);
}

TEST(Desplazable, EmpiezaConUnCuerpoVacioConLosMargenesDeLaCasa) {
    Desplazable columna;
    ASSERT_NE(columna.cuerpo(), nullptr);
    EXPECT_EQ(columna.widget(), columna.interior());
    EXPECT_EQ(columna.cuerpo(), columna.interior()->layout());
    EXPECT_EQ(columna.cuerpo()->count(), 0);
    EXPECT_EQ(columna.cuerpo()->contentsMargins(), QMargins(24, 16, 24, 32));
    EXPECT_EQ(columna.cuerpo()->spacing(), 16);
    EXPECT_TRUE(columna.widgetResizable());
    EXPECT_EQ(columna.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(columna.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

TEST(Desplazable, ElContenidoLargoSeDesplazaSoloEnVertical) {
    Desplazable columna;
    columna.resize(300, 200);
    // Six blocks of 60, five gaps of 16 and margins of 16 and 32 add up to 488 pixels, well over
    // the 200 available.
    for (int i = 0; i < 6; ++i) {
        auto* bloque = new QFrame;
        bloque->setMinimumHeight(60);
        columna.cuerpo()->addWidget(bloque);
    }
    columna.show();
    QApplication::processEvents();
    EXPECT_GT(columna.verticalScrollBar()->maximum(), 0);
    // The content takes the width of the viewport, so nothing is left to scroll sideways.
    EXPECT_EQ(columna.interior()->width(), columna.viewport()->width());
    EXPECT_FALSE(columna.horizontalScrollBar()->isVisible());
    columna.close();
}

TEST(Desplazable, PonerMuestraElNuevoContenidoDesdeArribaYDestruyeElAnterior) {
    Desplazable columna;
    columna.resize(300, 200);
    columna.poner(contenido_alto(10));
    columna.show();
    QApplication::processEvents();
    // Scrolled to the end first; otherwise the later check for 0 would pass even if poner left the
    // scroll position alone.
    columna.verticalScrollBar()->setValue(columna.verticalScrollBar()->maximum());
    ASSERT_GT(columna.verticalScrollBar()->value(), 0);

    // Guarded pointers turn null when their object is destroyed, which makes the deletion
    // observable without touching freed memory.
    QPointer<QWidget> anterior = columna.interior();
    QPointer<QLayout> cuerpo_anterior = columna.cuerpo();
    QWidget* nuevo = contenido_alto(12);
    columna.poner(nuevo);
    QApplication::processEvents();
    EXPECT_EQ(columna.verticalScrollBar()->value(), 0);
    EXPECT_EQ(columna.interior(), nuevo);
    EXPECT_EQ(columna.widget(), nuevo);
    EXPECT_EQ(columna.cuerpo(), nuevo->layout());
    EXPECT_EQ(nuevo->width(), columna.viewport()->width());
    borrar_pendientes();
    EXPECT_TRUE(anterior.isNull());
    EXPECT_TRUE(cuerpo_anterior.isNull());
    columna.close();
}

TEST(Desplazable, UnContenidoSinLayoutDejaElCuerpoVacio) {
    Desplazable columna;
    columna.poner(new QWidget);
    // The column adds no layout of its own, so a caller has to check cuerpo for null before adding
    // to it.
    EXPECT_EQ(columna.cuerpo(), nullptr);
}

// The hub repaints its catalogue from a button of a card inside the old content: the button
// whose click is running must outlive the replacement.
TEST(Desplazable, PonerDesdeUnBotonDelContenidoAnteriorNoLoDestruyeMientrasCorre) {
    Desplazable columna;
    auto* boton = new QPushButton("Reinstalar");
    columna.cuerpo()->addWidget(boton);
    QPointer<QPushButton> vigilado = boton;
    QString leido;
    QObject::connect(boton, &QPushButton::clicked, [&] {
        // The replacement happens inside the button's own signal. Immediate deletion would leave
        // both the lambda and Qt's click handling working on a destroyed object.
        columna.poner(contenido_alto(2));
        leido = boton->text();  // the sender is still alive here
    });
    boton->click();
    EXPECT_EQ(leido, "Reinstalar");
    EXPECT_FALSE(vigilado.isNull());
    EXPECT_FALSE(vigilado->isVisible());
    // Once the click has returned, the pending deletion is carried out and the button goes with
    // the old content.
    borrar_pendientes();
    EXPECT_TRUE(vigilado.isNull());
}

TEST(Desplazable, PonerElMismoContenidoLoConserva) {
    Desplazable columna;
    QPointer<QWidget> interior = columna.interior();
    // Old and new are the same widget here, so scheduling the old one for deletion would destroy
    // the content just installed.
    columna.poner(columna.interior());
    borrar_pendientes();
    ASSERT_FALSE(interior.isNull());
    EXPECT_EQ(columna.widget(), interior.data());
}

TEST(Desplazable, PonerSinContenidoFallaSinTocarLaColumna) {
    Desplazable columna;
    QWidget* interior = columna.interior();
    // The null check has to come before any change, so that after the exception the column still
    // holds its previous content.
    EXPECT_THROW(columna.poner(nullptr), std::invalid_argument);
    EXPECT_EQ(columna.widget(), interior);
}

}  // namespace
