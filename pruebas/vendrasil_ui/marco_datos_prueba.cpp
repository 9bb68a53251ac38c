/*
 * Checks a table of labelled rows and columns addressed by position, and the conversion of a
 * QVariant into one of its cells. The two table tests start from the same two-by-two frame, built
 * anew by sectores() so that writes in one do not reach the other.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <stdexcept>

#include "vendrasil_ui/marco_datos.h"

namespace {

using vendrasil_ui::marco_datos::Celda;
using vendrasil_ui::marco_datos::celda_de;
using vendrasil_ui::marco_datos::MarcoDatos;

MarcoDatos sectores() {
    MarcoDatos marco({QString("nombre"), 3});
    marco.anadir_fila(205, {QString("Norte"), std::int64_t{12}});
    marco.anadir_fila(QString("b"), {QString("Sur"), 3.5});
    return marco;
}

TEST(MarcoDatos, GuardaEtiquetasYCeldasPorPosicion) {
    MarcoDatos marco = sectores();
    EXPECT_EQ(marco.filas(), 2);
    EXPECT_EQ(marco.columnas(), 2);
    EXPECT_EQ(marco.columna(1), QVariant(3));
    EXPECT_EQ(marco.etiqueta_de_fila(0), QVariant(205));
    EXPECT_EQ(marco.valor(1, 1), Celda(3.5));
    marco.poner(1, 0, QString("Este"));
    EXPECT_EQ(marco.valor(1, 0), Celda(QString("Este")));
}

TEST(MarcoDatos, FueraDelMarcoFallaSinEscribir) {
    MarcoDatos marco = sectores();
    // One position before the start and one past the end in each direction of the two-by-two
    // frame.
    const int fuera[][2] = {{-1, 0}, {2, 0}, {0, -1}, {0, 2}};
    for (const auto& [fila, columna] : fuera) {
        EXPECT_THROW(marco.poner(fila, columna, std::int64_t{1}), std::out_of_range);
        EXPECT_THROW((void)marco.valor(fila, columna), std::out_of_range);
    }
    EXPECT_THROW((void)marco.columna(2), std::out_of_range);
    EXPECT_THROW((void)marco.etiqueta_de_fila(-1), std::out_of_range);
    EXPECT_EQ(marco.valor(1, 1), Celda(3.5));
    EXPECT_EQ(marco.valor(0, 1), Celda(std::int64_t{12}));
    // One cell for two columns: the row is refused whole and the count stays at 2.
    EXPECT_THROW(marco.anadir_fila(7, {std::int64_t{1}}), std::invalid_argument);
    EXPECT_EQ(marco.filas(), 2);
}

// Signed and unsigned integers become 64-bit signed cells while they fit; 18446744073709551615
// does not and becomes a real, about 1.8446744073709552e19. A date turns into ISO text.
TEST(MarcoDatos, UnValorSeGuardaComoLaCeldaDeSuClase) {
    const struct {
        QVariant valor;
        Celda celda;
    } casos[] = {
        {QVariant(), Celda()},
        {true, Celda(true)},
        {7, Celda(std::int64_t{7})},
        {QVariant(uint(7)), Celda(std::int64_t{7})},
        {QVariant(qulonglong(18446744073709551615ULL)), Celda(1.8446744073709552e19)},
        {2.5, Celda(2.5)},
        {QString("x"), Celda(QString("x"))},
        {QDate(2024, 5, 1), Celda(QString("2024-05-01"))},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(celda_de(caso.valor), caso.celda) << caso.valor.toString().toStdString();
    }
}

}  // namespace
