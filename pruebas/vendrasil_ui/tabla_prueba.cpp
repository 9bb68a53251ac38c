/*
 * Drives the table widget from outside: rows go in through poner, a sorting proxy stands between
 * the source model and the view, and the tests read back what the view shows. Parcel names carry
 * their order of arrival, so any reordering appears as a permutation of P1, P2 and so on. The last
 * tests change the application's letter size and expect the row height to follow.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QItemSelectionModel>

#include "apoyo_widgets.h"
#include "vendrasil_ui/widgets_tabla.h"

namespace {

using testing::ElementsAre;
using vendrasil_ui::widgets::Columna;
using vendrasil_ui::widgets::Fila;
using vendrasil_ui::widgets::ROL_ORDEN;
using vendrasil_ui::widgets::Tabla;

std::vector<Columna> columnas() {
    return {{"Parcela", "parcela"}, {"Área", "area"}};
}

QList<Fila> parcelas(const QVariantList& areas) {
    QList<Fila> filas;
    int n = 0;
    // Names count up from P1 in the order given, so the first column still tells where a row came
    // from once the view is sorted.
    for (const auto& area : areas) {
        filas.append(Fila{{"parcela", QString("P%1").arg(++n)}, {"area", area}});
    }
    return filas;
}

QStringList columna_vista(const Tabla& tabla, int columna) {
    QStringList textos;
    // Goes through tabla.model(), which is the proxy, so the texts come out in the order on screen
    // and not in that of the source model.
    for (int i = 0; i < tabla.model()->rowCount(); ++i) {
        textos << tabla.model()->index(i, columna).data().toString();
    }
    return textos;
}

TEST(Tabla, SeMontaSobreSuModeloYUnProxyQueOrdenaPorValor) {
    Tabla tabla(columnas());
    EXPECT_EQ(tabla.modelo()->parent(), &tabla);
    EXPECT_EQ(tabla.orden()->parent(), &tabla);
    EXPECT_EQ(tabla.orden()->sourceModel(), tabla.modelo());
    EXPECT_EQ(tabla.model(), tabla.orden());
    EXPECT_EQ(tabla.orden()->sortRole(), ROL_ORDEN);
    EXPECT_EQ(tabla.orden()->sortCaseSensitivity(), Qt::CaseInsensitive);
    EXPECT_FALSE(tabla.orden()->isSortLocaleAware());
    EXPECT_TRUE(tabla.orden()->dynamicSortFilter());
    EXPECT_TRUE(tabla.isSortingEnabled());
    // Section -1 means no column is sorted yet, although sorting is enabled.
    EXPECT_EQ(tabla.horizontalHeader()->sortIndicatorSection(), -1);
    EXPECT_TRUE(tabla.alternatingRowColors());
    EXPECT_EQ(tabla.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(tabla.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(tabla.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(tabla.verticalHeader()->isHidden());
    EXPECT_TRUE(tabla.horizontalHeader()->stretchLastSection());
    EXPECT_FALSE(tabla.showGrid());
}

TEST(Tabla, AbreSinOrdenYMuestraLasFilasComoLlegan) {
    Tabla tabla(columnas());
    tabla.poner(parcelas({104, 9, 10}));
    EXPECT_THAT(columna_vista(tabla, 0), ElementsAre("P1", "P2", "P3"));
}

TEST(Tabla, OrdenaPorValorTipado) {
    Tabla tabla(columnas());
    // By value the order is 9, 10, 10.7, 104 and then the row without an area. Compared as text,
    // 104 would come before 9.
    tabla.poner(parcelas({104, 9, 10.7, 10, QVariant()}));
    tabla.sortByColumn(1, Qt::AscendingOrder);
    EXPECT_THAT(columna_vista(tabla, 0), ElementsAre("P2", "P4", "P3", "P1", "P5"));

    Tabla nombres(std::vector<Columna>{{"Nombre", "nombre"}});
    // A case-sensitive comparison would put Beta first, since capitals have lower codes than small
    // letters.
    nombres.poner({Fila{{"nombre", "gamma"}}, Fila{{"nombre", "Beta"}}, Fila{{"nombre", "alfa"}}});
    nombres.sortByColumn(0, Qt::AscendingOrder);
    EXPECT_THAT(columna_vista(nombres, 0), ElementsAre("alfa", "Beta", "gamma"));
}

TEST(Tabla, ElOrdenDelUsuarioDuraEntrePonerYNoQuedaFilaElegida) {
    Tabla tabla(columnas());
    tabla.poner(parcelas({3, 1, 2}));
    tabla.sortByColumn(1, Qt::DescendingOrder);
    tabla.selectRow(0);
    ASSERT_TRUE(tabla.fila_seleccionada().has_value());
    // The new areas sorted downwards are 50, 7 and 5, hence P2, P3, P1. The sort survives the
    // change of rows, but the selection does not.
    tabla.poner(parcelas({5, 50, 7}));
    EXPECT_THAT(columna_vista(tabla, 0), ElementsAre("P2", "P3", "P1"));
    EXPECT_FALSE(tabla.fila_seleccionada().has_value());
}

TEST(Tabla, LaFilaElegidaEsLaQueElUsuarioVe) {
    Tabla tabla(columnas());
    EXPECT_FALSE(tabla.fila_seleccionada().has_value());
    tabla.poner(parcelas({30, 10, 20}));
    tabla.sortByColumn(1, Qt::AscendingOrder);
    // Row 0 of the view is the second source row, area 10. Reading the source model with the
    // view's row number would return P1 and 30 instead.
    tabla.selectRow(0);
    const auto elegida = tabla.fila_seleccionada();
    ASSERT_TRUE(elegida.has_value());
    EXPECT_EQ(elegida->value("parcela"), QVariant("P2"));
    EXPECT_EQ(elegida->value("area"), QVariant(10));
}

TEST(Tabla, LaAlturaDeFilaSigueAlTamanoDeLetra) {
    const struct {
        double factor;
        int alto;
    } casos[] = {{1.0, 28}, {1.3, 31}, {1.6, 38}, {2.0, 48}, {2.5, 60}};
    Tabla tabla(columnas());
    for (const auto& caso : casos) {
        const pruebas::LetraTemporal letra(caso.factor);
        EXPECT_EQ(tabla.verticalHeader()->defaultSectionSize(), caso.alto) << caso.factor;
        // The first table was built before the size changed and this one after it, so both the
        // update of a live table and the starting height are checked.
        Tabla nueva(columnas());
        EXPECT_EQ(nueva.verticalHeader()->defaultSectionSize(), caso.alto) << caso.factor;
    }
}

// The user goes back from the largest letter size to the smallest on a table already on screen.
TEST(Tabla, LaAlturaDeFilaVuelveAlBajarLaLetra) {
    const pruebas::LetraTemporal grande(2.5);
    Tabla tabla(columnas());
    tabla.poner(parcelas({1, 2}));
    tabla.show();
    QApplication::processEvents();
    EXPECT_EQ(tabla.verticalHeader()->defaultSectionSize(), 60);
    vendrasil_ui::tema::reaplicar(*qApp, 1.0);
    EXPECT_EQ(tabla.verticalHeader()->defaultSectionSize(), 28);
    tabla.close();
    // This table is never shown, yet its height must follow the letters in both directions.
    Tabla oculta(columnas());
    vendrasil_ui::tema::reaplicar(*qApp, 2.5);
    EXPECT_EQ(oculta.verticalHeader()->defaultSectionSize(), 60);
    vendrasil_ui::tema::reaplicar(*qApp, 1.0);
    EXPECT_EQ(oculta.verticalHeader()->defaultSectionSize(), 28);
}

TEST(Tabla, AlturaDeFilaPorPuntos) {
    // The pairs fit 2.4 times the point size, truncated, with a floor of 28: 12 points give 28.8
    // and so 28, 13 give 31.2 and so 31, 14 give 33.6 and so 33.
    const int puntos[][2] = {{10, 28}, {11, 28}, {12, 28}, {13, 31},
                             {14, 33}, {15, 36}, {20, 48}, {25, 60}};
    for (const auto& [tam, alto] : puntos) {
        EXPECT_EQ(vendrasil_ui::widgets::detalle::altura_de_fila(tam), alto) << tam;
    }
}

}  // namespace
