#include "vendrasil_ui/tema.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace vendrasil_ui::tema {
namespace detalle {

Encaje encaje_en(const std::optional<QRect>& disponible, QSize deseado, QSize minimo) {
    if (!disponible) {
        return {.minimo = minimo,
                .tamano = {std::max(minimo.width(), deseado.width()),
                           std::max(minimo.height(), deseado.height())},
                .posicion = std::nullopt};
    }
    const int ancho_util = disponible->width();
    const int alto_util = disponible->height();
    const QSize minimo_posible{std::min(minimo.width(), ancho_util),
                               std::min(minimo.height(), alto_util)};
    const QSize tamano{std::max(minimo_posible.width(), std::min(deseado.width(), ancho_util)),
                       std::max(minimo_posible.height(), std::min(deseado.height(), alto_util))};
    // Both differences are never negative: the size never exceeds the area.
    const QPoint posicion{disponible->x() + (ancho_util - tamano.width()) / 2,
                          disponible->y() + std::max(0, alto_util - tamano.height()) / 3};
    return {.minimo = minimo_posible, .tamano = tamano, .posicion = posicion};
}

void encajar(QWidget* ventana, QSize deseado, QSize minimo) {
    const QScreen* pantalla = ventana->screen();
    if (pantalla == nullptr) {
        pantalla = QGuiApplication::primaryScreen();
    }
    const auto disponible =
        pantalla != nullptr ? std::optional<QRect>(pantalla->availableGeometry()) : std::nullopt;
    const Encaje encaje = encaje_en(disponible, deseado, minimo);
    ventana->setMinimumSize(encaje.minimo);
    ventana->resize(encaje.tamano);
    if (encaje.posicion) {
        ventana->move(*encaje.posicion);
    }
}

}  // namespace detalle
}  // namespace vendrasil_ui::tema
