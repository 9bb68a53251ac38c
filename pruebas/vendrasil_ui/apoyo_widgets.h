#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>
#include <array>

#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/tema.h"

namespace pruebas {

// Sets the letter-size factor for the object's lifetime and puts the smallest one back.
class FactorTemporal {
  public:
    explicit FactorTemporal(double valor) { vendrasil_ui::escala::fijar_factor(valor); }
    ~FactorTemporal() { vendrasil_ui::escala::fijar_factor(vendrasil_ui::escala::FACTOR_MINIMO); }
    FactorTemporal(const FactorTemporal&) = delete;
    FactorTemporal& operator=(const FactorTemporal&) = delete;
};

// Keeps what a test may change of the running application (font, sheet and letter-size factor)
// and puts it back when it goes, so that no test hands its letter size on to the next.
class AplicacionGuardada {
  public:
    AplicacionGuardada()
        : fuente_(QApplication::font()),
          hoja_(qApp->styleSheet()),
          factor_(vendrasil_ui::escala::factor()) {}
    ~AplicacionGuardada() {
        vendrasil_ui::escala::fijar_factor(factor_);
        QApplication::setFont(fuente_);
        qApp->setStyleSheet(hoja_);
    }
    AplicacionGuardada(const AplicacionGuardada&) = delete;
    AplicacionGuardada& operator=(const AplicacionGuardada&) = delete;

  private:
    QFont fuente_;
    QString hoja_;
    double factor_;
};

// Changes the letter size of the running application as the settings dialog does (new font, new
// sheet, reestilar on every widget that offers it), and puts font, sheet and factor back after.
class LetraTemporal {
  public:
    explicit LetraTemporal(double valor) { vendrasil_ui::tema::reaplicar(*qApp, valor); }

  private:
    AplicacionGuardada antes_;
};

inline constexpr std::array<Qt::MouseButton, 3> BOTONES_DEL_RATON{Qt::LeftButton, Qt::RightButton,
                                                                  Qt::MiddleButton};

// Delivers a press or release of one mouse button to `widget` as Qt would, letting an ignored
// event travel up to the parents.
inline bool enviar_raton(QWidget* widget, QEvent::Type tipo, Qt::MouseButton boton) {
    const QPointF dentro(2, 2);
    QMouseEvent evento(tipo, dentro, widget->mapToGlobal(dentro), boton,
                       tipo == QEvent::MouseButtonRelease ? Qt::NoButton : boton, Qt::NoModifier);
    QApplication::sendEvent(widget, &evento);
    return evento.isAccepted();
}

// A parent that counts the mouse releases that reach it.
class PadreQueEscucha : public QWidget {
  public:
    int soltadas = 0;

  protected:
    void mouseReleaseEvent(QMouseEvent* /*evento*/) override { ++soltadas; }
};

}  // namespace pruebas
