#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <optional>

// The house theme of a Qt application: its style sheet, the dressing of the application, and the
// base window and dialog.
namespace vendrasil_ui::tema {

namespace detalle {

// Where a top-level window goes: the minimum it may ask for, its size and its position. Without
// a screen the window keeps the wanted sizes and no position.
struct Encaje {
    QSize minimo;
    QSize tamano;
    std::optional<QPoint> posicion;

    friend bool operator==(const Encaje&, const Encaje&) = default;
};

// Fits a window of the wanted size and minimum into the available area of a screen: the minimum
// is clipped to the area, the size clamped between it and the area, and the window centred
// horizontally a third of the free height from the top.
[[nodiscard]] Encaje encaje_en(const std::optional<QRect>& disponible, QSize deseado, QSize minimo);

// Sets the minimum size, the size and the position of a top-level widget, in that order, on the
// screen it reports as its own, else on the primary screen.
void encajar(QWidget* ventana, QSize deseado, QSize minimo);

}  // namespace detalle

}  // namespace vendrasil_ui::tema
