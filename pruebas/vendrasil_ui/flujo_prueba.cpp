#include <gtest/gtest.h>

#include <QWidget>
#include <vector>

#include "vendrasil_ui/widgets_flujo.h"

namespace {

using vendrasil_ui::widgets::Flujo;

// A widget that asks for a fixed size and may be given more.
QWidget* pieza(QWidget* padre, int ancho, int alto) {
    auto* widget = new QWidget(padre);
    widget->setMinimumSize(ancho / 2, alto);
    widget->resize(ancho, alto);
    widget->setFixedHeight(alto);
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    widget->setProperty("deseado", ancho);
    return widget;
}

class Caja : public QWidget {
  public:
    Caja() : flujo_(new Flujo(this)) {
        flujo_->setContentsMargins(0, 0, 0, 0);
        flujo_->setSpacing(10);
    }
    Flujo* flujo_;
};

// What fits on a line stays on it; what does not goes to the next; the stretching item takes
// what its line leaves; a line without one keeps its items at the left.
TEST(Flujo, PasaALaLineaSiguienteLoQueNoCabe) {
    struct Caso {
        int ancho;
        std::vector<QPoint> esquinas;
        int ancho_del_ultimo;
        int alto;
    };
    // Three pieces 100, 100 and 60 wide (the last one stretches), each 20 high.
    const std::vector<Caso> casos{
        {400, {{0, 0}, {110, 0}, {220, 0}}, 180, 20},
        {250, {{0, 0}, {110, 0}, {0, 30}}, 250, 50},
        {150, {{0, 0}, {0, 30}, {0, 60}}, 150, 80},
    };
    for (const auto& caso : casos) {
        Caja caja;
        std::vector<QWidget*> piezas{pieza(&caja, 100, 20), pieza(&caja, 100, 20),
                                     pieza(&caja, 60, 20)};
        for (QWidget* p : piezas) {
            p->setFixedWidth(p->property("deseado").toInt());
        }
        piezas[2]->setMinimumWidth(60);
        piezas[2]->setMaximumWidth(QWIDGETSIZE_MAX);
        caja.flujo_->anadir(piezas[0]);
        caja.flujo_->anadir(piezas[1]);
        caja.flujo_->anadir(piezas[2], true);
        EXPECT_EQ(caja.flujo_->heightForWidth(caso.ancho), caso.alto) << caso.ancho;
        caja.flujo_->setGeometry(QRect(0, 0, caso.ancho, caso.alto));
        for (std::size_t i = 0; i < piezas.size(); ++i) {
            EXPECT_EQ(piezas[i]->pos(), caso.esquinas[i]) << caso.ancho << " pieza " << i;
        }
        EXPECT_EQ(piezas[2]->width(), caso.ancho_del_ultimo) << caso.ancho;
    }
}

// Its minimum is the widest piece, not the sum: the window it sits in never has to widen for it.
TEST(Flujo, SuMinimoEsLaPiezaMasAnchaYUnaOcultaNoCuenta) {
    Caja caja;
    auto* ancha = pieza(&caja, 100, 20);
    ancha->setMinimumWidth(100);
    caja.flujo_->anadir(ancha);
    caja.flujo_->anadir(pieza(&caja, 80, 30));
    auto* oculta = pieza(&caja, 500, 90);
    oculta->setMinimumWidth(500);
    oculta->hide();
    caja.flujo_->anadir(oculta);
    EXPECT_EQ(caja.flujo_->minimumSize(), QSize(100, 30));
    EXPECT_EQ(caja.flujo_->heightForWidth(1000), 30);
    oculta->show();
    caja.flujo_->invalidate();
    EXPECT_EQ(caja.flujo_->minimumSize().width(), 500);
}

}  // namespace
