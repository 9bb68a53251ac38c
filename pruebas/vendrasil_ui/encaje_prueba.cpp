/*
 * Pins down how a requested window size and minimum are fitted into the available area of a
 * screen. Most of the work is a table run through encaje_en, which takes plain rectangles and so
 * needs no window; one further test sends a real widget through encajar and reads its geometry
 * back.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "vendrasil_ui/tema.h"

namespace vendrasil_ui::tema::detalle {

// Lives in the namespace of Encaje because GoogleTest finds PrintTo by argument-dependent lookup;
// elsewhere a failed comparison would print raw bytes.
void PrintTo(const Encaje& encaje, std::ostream* salida);
void PrintTo(const Encaje& encaje, std::ostream* salida) {
    *salida << "mínimo " << encaje.minimo.width() << "×" << encaje.minimo.height() << ", tamaño "
            << encaje.tamano.width() << "×" << encaje.tamano.height() << ", posición ";
    if (encaje.posicion) {
        *salida << "(" << encaje.posicion->x() << ", " << encaje.posicion->y() << ")";
    } else {
        *salida << "ninguna";
    }
}

}  // namespace vendrasil_ui::tema::detalle

namespace {

using vendrasil_ui::tema::detalle::Encaje;
using vendrasil_ui::tema::detalle::encaje_en;

struct Caso {
    std::string nombre;
    std::optional<QRect> disponible;
    QSize deseado;
    QSize minimo;
    Encaje esperado;
};

TEST(Encaje, ColocaLaVentanaDentroDelAreaDisponible) {
    const QSize ventana{1180, 800};
    const QSize minimo{900, 620};
    // Spare width is halved and spare height is cut in three, both rounded down, then the area's
    // origin is added. In the second-screen case, x is 1920 + (1280 - 1060) / 2 = 2030 and y is
    // (984 - 740) / 3 = 81. A minimum larger than the area shrinks to it, and without a screen no
    // position is given.
    const std::vector<Caso> casos = {
        {"pantalla holgada",
         QRect(0, 0, 1920, 1040),
         ventana,
         minimo,
         {minimo, ventana, QPoint(370, 80)}},
        {"alto recortado",
         QRect(0, 0, 1366, 728),
         ventana,
         minimo,
         {minimo, {1180, 728}, QPoint(93, 0)}},
        {"mínimo mayor que la pantalla",
         QRect(0, 0, 800, 600),
         ventana,
         minimo,
         {{800, 600}, {800, 600}, QPoint(0, 0)}},
        {"pantalla estrecha",
         QRect(0, 0, 617, 400),
         ventana,
         minimo,
         {{617, 400}, {617, 400}, QPoint(0, 0)}},
        {"pedida menor que el mínimo",
         QRect(0, 0, 1920, 1040),
         {800, 500},
         minimo,
         {minimo, minimo, QPoint(510, 140)}},
        {"diálogo bajo una barra superior",
         QRect(0, 40, 1920, 1000),
         {760, 520},
         {420, 280},
         {{420, 280}, {760, 520}, QPoint(580, 200)}},
        {"segunda pantalla",
         QRect(1920, 0, 1280, 984),
         {1060, 740},
         {820, 560},
         {{820, 560}, {1060, 740}, QPoint(2030, 81)}},
        {"holgura impar",
         QRect(0, 0, 1365, 1040),
         ventana,
         minimo,
         {minimo, ventana, QPoint(92, 80)}},
        {"sin pantalla", std::nullopt, ventana, minimo, {minimo, ventana, std::nullopt}},
        {"sin pantalla y pedida menor",
         std::nullopt,
         {800, 500},
         minimo,
         {minimo, minimo, std::nullopt}},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(encaje_en(caso.disponible, caso.deseado, caso.minimo), caso.esperado)
            << caso.nombre;
    }
}

TEST(Encaje, EncajarUsaLaPantallaDelWidget) {
    QWidget ventana;
    // The request must exceed the screen in both directions, so that the result is exactly the
    // available area and its top left corner.
    vendrasil_ui::tema::detalle::encajar(&ventana, {5000, 5000}, {100, 80});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(ventana.minimumSize(), QSize(100, 80));
    EXPECT_EQ(ventana.size(), area.size());
    EXPECT_EQ(ventana.pos(), area.topLeft());
}

}  // namespace
