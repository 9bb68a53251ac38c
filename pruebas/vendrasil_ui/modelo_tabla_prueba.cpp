/*
 * Exercises a table model that draws its cells from rows keyed by name, one key for each column.
 * The raw value travels by the sort role, while the display text may go through the caller's
 * formatter and the text colour comes from another function of the caller; an exception in either
 * falls back to the plain value or to no colour. Sorting works by giving a stock proxy the sort
 * role, so a unit added for display does not disturb the order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBrush>
#include <QSortFilterProxyModel>
#include <stdexcept>

#include "vendrasil_ui/widgets_modelo_tabla.h"

namespace {

using testing::ElementsAre;
using vendrasil_ui::widgets::Columna;
using vendrasil_ui::widgets::Fila;
using vendrasil_ui::widgets::Formatos;
using vendrasil_ui::widgets::ModeloTabla;
using vendrasil_ui::widgets::ROL_ORDEN;

std::vector<Columna> columnas() {
    return {{"Parcela", "parcela"}, {"Días", "dias"}};
}

// Builds one row for each value, numbered from 1: the first gets "P1" in "parcela".
QList<Fila> filas_de_dias(const QVariantList& dias) {
    QList<Fila> filas;
    int n = 0;
    for (const auto& valor : dias) {
        filas.append(Fila{{"parcela", QString("P%1").arg(++n)}, {"dias", valor}});
    }
    return filas;
}

// Reads the column in the order the model shows it, so a proxy passed here yields its sorted
// order.
QStringList vista(const QAbstractItemModel& modelo, int columna) {
    QStringList textos;
    for (int i = 0; i < modelo.rowCount(); ++i) {
        textos << modelo.index(i, columna).data().toString();
    }
    return textos;
}

TEST(ModeloTabla, ElRolDeOrdenEsElValorEnSuTipo) {
    // Qt::UserRole is 256, and the sort role is the one after it.
    EXPECT_EQ(ROL_ORDEN, 257);
    ModeloTabla modelo(columnas(), filas_de_dias({104, 2.5, QString("x")}));
    EXPECT_EQ(modelo.index(0, 1).data(ROL_ORDEN).typeId(), QMetaType::Int);
    EXPECT_EQ(modelo.index(1, 1).data(ROL_ORDEN).typeId(), QMetaType::Double);
    EXPECT_EQ(modelo.index(2, 1).data(ROL_ORDEN), QVariant(QString("x")));
    // Numbers are shown as numbers, not as texts.
    EXPECT_EQ(modelo.index(0, 1).data().typeId(), QMetaType::Int);
    EXPECT_EQ(modelo.index(0, 1).data(Qt::EditRole), QVariant(104));
}

// Three different answers for an absent key: empty text to display, an invalid sort value and no
// alignment.
TEST(ModeloTabla, UnaClaveQueFaltaEsUnaCeldaVaciaSinValorDeOrden) {
    ModeloTabla modelo(columnas(), {Fila{{"parcela", "P1"}}});
    EXPECT_EQ(modelo.index(0, 1).data(), QVariant(QString()));
    EXPECT_FALSE(modelo.index(0, 1).data(ROL_ORDEN).isValid());
    EXPECT_FALSE(modelo.index(0, 1).data(Qt::TextAlignmentRole).isValid());
}

// The value's type decides, not its look: the text "7" gets no alignment, while true goes right
// with the numbers. 130 is AlignRight (2) plus AlignVCenter (128).
TEST(ModeloTabla, LosNumerosYLosBooleanosSeAlineanALaDerecha) {
    ModeloTabla modelo(columnas(), filas_de_dias({7, 2.5, true, QString("7")}));
    EXPECT_EQ(modelo.index(0, 1).data(Qt::TextAlignmentRole), QVariant(130));
    EXPECT_EQ(modelo.index(1, 1).data(Qt::TextAlignmentRole), QVariant(130));
    EXPECT_EQ(modelo.index(2, 1).data(Qt::TextAlignmentRole), QVariant(130));
    EXPECT_EQ(modelo.index(2, 1).data(), QVariant(true));
    EXPECT_FALSE(modelo.index(3, 1).data(Qt::TextAlignmentRole).isValid());
}

TEST(ModeloTabla, UnFormatoQueFallaCaeEnElTextoDelValor) {
    // Throws for an absent value and for 7, so the rows 12, 7 and the one without "dias" display
    // "12 d", "7" and empty text. Alignment follows the raw value, and the fallback keeps it.
    Formatos formato{{"dias", [](const QVariant& valor) -> QString {
                          if (!valor.isValid() || valor.toInt() == 7) {
                              throw std::invalid_argument("no sé mostrarlo");
                          }
                          return valor.toString() + " d";
                      }}};
    QList<Fila> filas = filas_de_dias({12, 7});
    filas.append(Fila{{"parcela", "P3"}});
    ModeloTabla modelo(columnas(), filas, {}, formato);
    EXPECT_EQ(modelo.index(0, 1).data(), QVariant(QString("12 d")));
    EXPECT_EQ(modelo.index(1, 1).data(), QVariant(QString("7")));
    EXPECT_EQ(modelo.index(1, 1).data(Qt::TextAlignmentRole), QVariant(130));
    EXPECT_EQ(modelo.index(2, 1).data(), QVariant(QString("")));
    // The sort key stays the raw value whatever the display text.
    EXPECT_EQ(modelo.index(0, 1).data(ROL_ORDEN), QVariant(12));
}

TEST(ModeloTabla, ElColorDelTextoVieneDeLaFuncionDelLlamador) {
    QList<QPair<QString, QString>> pedidos;
    // With 104 days the row gets a colour, with 5 an empty text, and with 1 an exception; the last
    // two must leave the cell without a brush.
    auto color_de = [&](const Fila& fila, const QString& clave) -> QString {
        pedidos.append({fila.value("parcela").toString(), clave});
        const int dias = fila.value("dias").toInt();
        if (dias == 1) {
            throw std::runtime_error("sin color");
        }
        return dias > 100 ? QString("#912A24") : QString();
    };
    ModeloTabla modelo(columnas(), filas_de_dias({104, 5, 1}), color_de);
    const QVariant pincel = modelo.index(0, 1).data(Qt::ForegroundRole);
    ASSERT_TRUE(pincel.canConvert<QBrush>());
    EXPECT_EQ(pincel.value<QBrush>().color(), QColor("#912A24"));
    EXPECT_FALSE(modelo.index(1, 1).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(modelo.index(2, 0).data(Qt::ForegroundRole).isValid());
    // Looks for one pair among the requests, whatever their number: the function gets the whole
    // row and the key of the column being painted.
    EXPECT_THAT(pedidos, testing::Contains(QPair<QString, QString>{"P1", "dias"}));

    ModeloTabla sin_color(columnas(), filas_de_dias({104}));
    EXPECT_FALSE(sin_color.index(0, 1).data(Qt::ForegroundRole).isValid());
}

TEST(ModeloTabla, CabecerasRegistroYRolesSinRespuesta) {
    ModeloTabla modelo(columnas(), filas_de_dias({3}));
    EXPECT_EQ(modelo.headerData(1, Qt::Horizontal), QVariant(QString("Días")));
    EXPECT_EQ(modelo.headerData(0, Qt::Vertical), QVariant(1));
    EXPECT_FALSE(modelo.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_EQ(modelo.index(0, 0).data(Qt::UserRole).toMap(), modelo.fila(0));
    EXPECT_FALSE(modelo.index(0, 0).data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(modelo.data(QModelIndex(), ROL_ORDEN).isValid());
    EXPECT_EQ(modelo.rowCount(modelo.index(0, 0)), 0);
    EXPECT_EQ(modelo.columnCount(modelo.index(0, 0)), 0);
    EXPECT_EQ(modelo.columnCount(), 2);
}

TEST(ModeloTabla, PonerReemplazaLasFilasBajoUnReinicioYCopiaLaLista) {
    ModeloTabla modelo(columnas());
    EXPECT_EQ(modelo.rowCount(), 0);
    QList<Fila> filas = filas_de_dias({1, 2});
    int reinicios = 0;
    QObject::connect(&modelo, &QAbstractItemModel::modelReset, [&] { ++reinicios; });
    modelo.poner(filas);
    // Emptying the caller's list must not touch the model, which has its own two rows.
    filas.clear();
    EXPECT_EQ(reinicios, 1);
    EXPECT_EQ(modelo.rowCount(), 2);
    EXPECT_EQ(modelo.filas().size(), 2);
    EXPECT_EQ(modelo.fila(1).value("dias"), QVariant(2));
    // 2 is the first position past the two rows and -1 lies before them; both throw.
    EXPECT_THROW((void)modelo.fila(2), std::out_of_range);
    EXPECT_THROW((void)modelo.fila(-1), std::out_of_range);
}

TEST(ModeloTabla, UnProxyCorrienteQueLeeElRolDeOrdenOrdenaPorValor) {
    Formatos con_unidad{{"dias", [](const QVariant& v) { return v.toString() + " días"; }}};
    ModeloTabla modelo(columnas(), filas_de_dias({9, 104, 10}), {}, con_unidad);
    QSortFilterProxyModel orden;
    orden.setSourceModel(&modelo);
    orden.setSortRole(ROL_ORDEN);
    orden.sort(1, Qt::AscendingOrder);
    // As display texts, "10 días" and "104 días" would come before "9 días"; the raw 9, 10 and 104
    // give this order.
    EXPECT_THAT(vista(orden, 1), ElementsAre("9 días", "10 días", "104 días"));
}

}  // namespace
