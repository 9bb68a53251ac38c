/*
 * Exercises an item model that shows a shared MarcoDatos and writes edits back into it. Reading
 * goes through data(), whose type and value depend on the role; writing goes through setData(),
 * which changes the frame and emits dataChanged for the one cell. Changes made directly on the
 * frame stay unannounced until refrescar(), and poner() swaps the frame under a reset. Several
 * tests put a plain QSortFilterProxyModel on top, so the values given for display also decide the
 * sort order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QBrush>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/widgets_modelo_data_frame.h"

namespace {

using testing::ElementsAre;
using vendrasil_ui::escala::Color;
using vendrasil_ui::marco_datos::Celda;
using vendrasil_ui::marco_datos::MarcoDatos;
using vendrasil_ui::widgets::ModeloDataFrame;

// Sectors of a property, indexed by their code; the column labels are of mixed kinds.
std::shared_ptr<MarcoDatos> sectores() {
    // Labels differ from positions (row 0 is 205, row 2 is 9), so mixing them up shows. Row 2
    // holds an empty cell and a not-a-number, and the last column mixes booleans with integers.
    auto marco = std::make_shared<MarcoDatos>(QVariantList{QString("nombre"), QString("area"), 3});
    marco->anadir_fila(205, {QString("Norte"), 3.5, true});
    marco->anadir_fila(17, {QString("Sur"), std::int64_t{12}, false});
    marco->anadir_fila(
        9, {std::monostate{}, std::numeric_limits<double>::quiet_NaN(), std::int64_t{1}});
    marco->anadir_fila(40, {QString("Este"), 0.25, std::int64_t{2}});
    return marco;
}

struct Avisos {
    int cambios = 0;
    QModelIndex arriba;
    QModelIndex abajo;
    int reinicios = 0;
};

// The lambdas keep a reference to avisos, so it has to outlive the last signal the model emits.
void escuchar(ModeloDataFrame& modelo, Avisos& avisos) {
    QObject::connect(&modelo, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) {
                         ++avisos.cambios;
                         avisos.arriba = a;
                         avisos.abajo = b;
                     });
    QObject::connect(&modelo, &QAbstractItemModel::modelReset, [&] { ++avisos.reinicios; });
}

TEST(ModeloDataFrame, SinMarcoTodoRespondeVacio) {
    ModeloDataFrame modelo;
    Avisos avisos;
    escuchar(modelo, avisos);
    // An index of another model is valid in itself, so the empty model has to turn it away on its
    // own account.
    QStandardItemModel otro(1, 1);
    const QModelIndex ajeno = otro.index(0, 0);
    EXPECT_EQ(modelo.rowCount(), 0);
    EXPECT_EQ(modelo.columnCount(), 0);
    EXPECT_FALSE(modelo.data(ajeno).isValid());
    EXPECT_FALSE(modelo.headerData(0, Qt::Horizontal).isValid());
    EXPECT_FALSE(modelo.headerData(0, Qt::Vertical).isValid());
    EXPECT_EQ(modelo.flags(QModelIndex()), modelo.QAbstractTableModel::flags(QModelIndex()));
    EXPECT_FALSE(modelo.setData(ajeno, 1));
    modelo.refrescar();
    EXPECT_EQ(avisos.cambios, 0);
    EXPECT_EQ(modelo.marco(), nullptr);
    EXPECT_THROW((void)modelo.indice_de_fila(0), std::logic_error);
}

TEST(ModeloDataFrame, MuestraCadaCeldaEnSuTipo) {
    ModeloDataFrame modelo(sectores());
    const auto celda = [&](int fila, int columna, int rol = Qt::DisplayRole) {
        return modelo.index(fila, columna).data(rol);
    };
    EXPECT_EQ(celda(0, 1), QVariant(3.5));
    // QVariant compares numbers across types, so the stored type is checked apart from the value.
    EXPECT_EQ(celda(0, 1).typeId(), QMetaType::Double);
    EXPECT_EQ(celda(1, 1).typeId(), QMetaType::LongLong);
    // An empty cell is shown as empty text, not as an invalid value, and a boolean as "True" or
    // "False" for both display and editing.
    EXPECT_EQ(celda(2, 0), QVariant(QString("")));
    EXPECT_EQ(celda(0, 2), QVariant(QString("True")));
    EXPECT_EQ(celda(1, 2, Qt::EditRole), QVariant(QString("False")));
    // A not-a-number is edited as the number it is, and shown as "nan" by a value that a plain
    // sort proxy puts after every number.
    EXPECT_TRUE(std::isnan(celda(2, 1, Qt::EditRole).toDouble()));
    EXPECT_EQ(celda(2, 1, Qt::EditRole).typeId(), QMetaType::Double);
    EXPECT_EQ(celda(2, 1).toString(), QStringLiteral("nan"));

    // 130 is AlignRight (2) plus AlignVCenter (128), and 129 is AlignLeft (1) plus the same 128.
    // Not-a-number aligns as a number; empty cells and booleans go left.
    EXPECT_EQ(celda(0, 1, Qt::TextAlignmentRole), QVariant(130));
    EXPECT_EQ(celda(2, 1, Qt::TextAlignmentRole), QVariant(130));
    EXPECT_EQ(celda(2, 0, Qt::TextAlignmentRole), QVariant(129));
    EXPECT_EQ(celda(0, 2, Qt::TextAlignmentRole), QVariant(129));
    EXPECT_EQ(celda(0, 0, Qt::TextAlignmentRole), QVariant(129));

    // Neither the sort role of the typed table nor the whole row is answered here.
    EXPECT_FALSE(celda(0, 1, Qt::UserRole + 1).isValid());
    EXPECT_FALSE(celda(0, 1, Qt::UserRole).isValid());
    EXPECT_FALSE(celda(0, 1, Qt::BackgroundRole).isValid());
    EXPECT_FALSE(celda(0, 1, Qt::ForegroundRole).isValid());
}

TEST(ModeloDataFrame, LasCabecerasSonLasEtiquetasComoTexto) {
    ModeloDataFrame modelo(sectores());
    EXPECT_EQ(modelo.headerData(0, Qt::Vertical), QVariant(QString("205")));
    EXPECT_EQ(modelo.headerData(2, Qt::Horizontal), QVariant(QString("3")));
    EXPECT_EQ(modelo.headerData(1, Qt::Horizontal), QVariant(QString("area")));
    EXPECT_FALSE(modelo.headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(modelo.headerData(9, Qt::Vertical).isValid());
    // The header gives the label as text, but this returns it in its own type, the integer 205.
    EXPECT_EQ(modelo.indice_de_fila(0), QVariant(205));
    EXPECT_THROW((void)modelo.indice_de_fila(4), std::out_of_range);
    EXPECT_THROW((void)modelo.indice_de_fila(-1), std::out_of_range);
}

TEST(ModeloDataFrame, UnTonoPintaLaFilaEntera) {
    EXPECT_EQ(ModeloDataFrame::TONOS().size(), 3U);
    EXPECT_EQ(ModeloDataFrame::TONOS().at(0).first, "error");
    EXPECT_EQ(ModeloDataFrame::TONOS().at(1).first, "aviso");
    EXPECT_EQ(ModeloDataFrame::TONOS().at(2).first, "exito");

    QList<QVariant> preguntadas;
    // Of the four rows, 205 gets a known tone, 17 an unknown one, 9 a known name in the wrong
    // case, and 40 an exception. Row 0 is painted in all its columns and the other three have no
    // colour.
    auto tono_de = [&](const QVariant& etiqueta) -> QString {
        preguntadas << etiqueta;
        switch (etiqueta.toInt()) {
            case 205:
                return "error";
            case 17:
                return "info";
            case 9:
                return "Error";
            default:
                throw std::runtime_error("sin tono");
        }
    };
    ModeloDataFrame modelo(sectores(), tono_de);
    for (int columna = 0; columna < 3; ++columna) {
        const QModelIndex celda = modelo.index(0, columna);
        EXPECT_EQ(celda.data(Qt::BackgroundRole).value<QBrush>().color(), QColor("#F4EAE9"));
        EXPECT_EQ(celda.data(Qt::ForegroundRole).value<QBrush>().color(), QColor("#912A24"));
    }
    // The function is asked with the row's label, still an int, and neither its position nor its
    // header text.
    EXPECT_EQ(preguntadas.first(), QVariant(205));
    EXPECT_EQ(preguntadas.first().typeId(), QMetaType::Int);
    for (int fila = 1; fila < 4; ++fila) {
        EXPECT_FALSE(modelo.index(fila, 0).data(Qt::BackgroundRole).isValid()) << fila;
        EXPECT_FALSE(modelo.index(fila, 0).data(Qt::ForegroundRole).isValid()) << fila;
    }
}

TEST(ModeloDataFrame, SoloLasColumnasEditablesSeAbrenAlEditor) {
    // Columns are named by their header text, so "3" opens the one labelled with the integer 3,
    // and the list need not follow the order of the columns.
    ModeloDataFrame modelo(sectores(), {}, {"3", "nombre"});
    EXPECT_TRUE(modelo.flags(modelo.index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(modelo.flags(modelo.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(modelo.flags(modelo.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(modelo.flags(modelo.index(0, 1)) & Qt::ItemIsSelectable);
}

TEST(ModeloDataFrame, EscribeEnElMarcoDelLlamadorYLoAnuncia) {
    auto marco = sectores();
    ModeloDataFrame modelo(marco, {}, {"nombre"});
    Avisos avisos;
    escuchar(modelo, avisos);
    // A column outside `editable` is still written when asked directly.
    EXPECT_TRUE(modelo.setData(modelo.index(1, 1), 13.25));
    EXPECT_EQ(marco->valor(1, 1), Celda(13.25));
    EXPECT_EQ(avisos.cambios, 1);
    EXPECT_EQ(avisos.arriba, modelo.index(1, 1));
    EXPECT_EQ(avisos.abajo, modelo.index(1, 1));

    // Writing is accepted for the edit role; under the display role nothing is stored or
    // announced.
    EXPECT_FALSE(modelo.setData(modelo.index(1, 0), QString("Oeste"), Qt::DisplayRole));
    EXPECT_EQ(marco->valor(1, 0), Celda(QString("Sur")));
    EXPECT_EQ(avisos.cambios, 1);
}

// A number edited as text, as Qt's line edit hands back a 64-bit integer, stays a number; text
// that is no number, or written over a cell that held none, stays text.
TEST(ModeloDataFrame, UnNumeroEditadoComoTextoSigueSiendoUnNumero) {
    struct Caso {
        int fila;
        int columna;
        QString escrito;
        Celda guardada;
    };
    // What the cell held decides. Row 1 held the integer 12, so " 42 " is trimmed and becomes the
    // integer 42; row 3 held the integer 2, and "2.5" becomes a real; row 0 held 3.5, so "7" stays
    // real as 7.0. "doce" is no number, and "12" replaces the text "Norte", so both remain text.
    const std::vector<Caso> casos{
        {1, 1, " 42 ", Celda(std::int64_t{42})},
        {3, 2, "2.5", Celda(2.5)},
        {0, 1, "7", Celda(7.0)},
        {1, 1, "doce", Celda(QString("doce"))},
        {0, 0, "12", Celda(QString("12"))},
    };
    for (const auto& caso : casos) {
        // A new frame for each case, because the result depends on the cell's former content and
        // two cases write to the same one.
        auto marco = sectores();
        ModeloDataFrame modelo(marco);
        EXPECT_TRUE(modelo.setData(modelo.index(caso.fila, caso.columna), caso.escrito));
        EXPECT_EQ(marco->valor(caso.fila, caso.columna), caso.guardada)
            << caso.escrito.toStdString();
    }
}

TEST(ModeloDataFrame, UnIndiceNoValidoOFueraDelMarcoNoSeEscribe) {
    auto marco = sectores();
    ModeloDataFrame modelo(marco, {}, {"nombre"});
    QStandardItemModel otro(10, 10);
    // The foreign index (3, 0) would fit in the frame of four rows and three columns, so checking
    // the position is not enough: the model it belongs to counts as well.
    const QModelIndex rechazados[] = {QModelIndex(), otro.index(3, 0), otro.index(8, 0),
                                      modelo.index(4, 0), modelo.index(0, 3)};
    for (const auto& indice : rechazados) {
        EXPECT_FALSE(modelo.setData(indice, QString("mal")));
    }
    for (int fila = 0; fila < marco->filas(); ++fila) {
        EXPECT_NE(marco->valor(fila, 0), Celda(QString("mal"))) << fila;
    }
}

// Sorted by name, the user edits the first row shown: the value lands in the frame's row of the
// sector shown there, through the view's own editor and delegate.
TEST(ModeloDataFrame, EditarEnUnaVistaOrdenadaEscribeEnLaFilaQueSeVe) {
    auto marco = sectores();
    ModeloDataFrame modelo(marco, {}, {"nombre"});
    QSortFilterProxyModel orden;
    orden.setSourceModel(&modelo);
    QTableView vista;
    vista.setModel(&orden);
    vista.setSortingEnabled(true);
    // Empty text sorts first, so the order shown is "", "Este", "Norte", "Sur", and the top row is
    // row 2 of the frame.
    vista.sortByColumn(0, Qt::AscendingOrder);
    vista.resize(400, 300);
    vista.show();

    const QModelIndex arriba = orden.index(0, 0);
    const int fila_del_modelo = orden.mapToSource(arriba).row();
    EXPECT_EQ(fila_del_modelo, 2);
    EXPECT_EQ(modelo.indice_de_fila(fila_del_modelo), QVariant(9));  // the sector without a name
    vista.edit(arriba);
    auto* editor = vista.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("Levante");
    vista.itemDelegate()->setModelData(editor, &orden, arriba);
    vista.close();

    EXPECT_EQ(marco->valor(2, 0), Celda(QString("Levante")));
    EXPECT_EQ(marco->valor(0, 0), Celda(QString("Norte")));
    // "Levante" sorts after "Este", so the edited row has moved and another one is on top; the
    // source row has to be looked up before the edit.
    EXPECT_EQ(orden.index(0, 0).data(), QVariant(QString("Este")));
}

TEST(ModeloDataFrame, UnProxyCorrienteOrdenaLosRealesComoNumeros) {
    auto marco = std::make_shared<MarcoDatos>(QVariantList{QString("area")});
    for (const double area : {10.0, 3.5, 100.25, 9.0}) {
        marco->anadir_fila(marco->filas(), {area});
    }
    ModeloDataFrame modelo(marco);
    QSortFilterProxyModel orden;
    orden.setSourceModel(&modelo);
    orden.sort(0);
    QList<double> vistas;
    for (int i = 0; i < orden.rowCount(); ++i) {
        vistas << orden.index(i, 0).data().toDouble();
    }
    // Compared as text, 10 and 100.25 would come before 3.5; the real display value makes the
    // proxy compare numbers.
    EXPECT_THAT(vistas, ElementsAre(3.5, 9.0, 10.0, 100.25));
}

// Numbers, then not-a-number, as the kit's typed table sorts them, also descending.
TEST(ModeloDataFrame, UnProxyCorrienteOrdenaConNoNumerosDespuesDeLosNumeros) {
    constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();
    auto marco = std::make_shared<MarcoDatos>(QVariantList{QString("area")});
    // Order comparisons with not-a-number are false both ways, so a plain less-than on these reals
    // would not give a consistent order, least of all with such values in among the numbers.
    for (const double area : {5.0, NAN_, 3.0, 1.0, NAN_, 4.0, -2.0}) {
        marco->anadir_fila(marco->filas(), {area});
    }
    ModeloDataFrame modelo(marco);
    QSortFilterProxyModel orden;
    orden.setSourceModel(&modelo);
    const auto vistas = [&] {
        QStringList textos;
        for (int i = 0; i < orden.rowCount(); ++i) {
            // Text is compared because a not-a-number does not equal itself.
            textos << orden.index(i, 0).data().toString();
        }
        return textos;
    };
    orden.sort(0);
    EXPECT_EQ(vistas(), QStringList({"-2", "1", "3", "4", "5", "nan", "nan"}));
    orden.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(vistas(), QStringList({"nan", "nan", "5", "4", "3", "1", "-2"}));
}

TEST(ModeloDataFrame, RefrescarAnunciaTodoSinPerderLaSeleccion) {
    auto marco = sectores();
    ModeloDataFrame modelo(marco);
    QTableView vista;
    vista.setModel(&modelo);
    vista.selectRow(2);
    Avisos avisos;
    escuchar(modelo, avisos);
    // Written straight into the frame, so the model emits nothing until refrescar() is called.
    marco->poner(0, 1, 99.0);
    modelo.refrescar();
    EXPECT_EQ(avisos.cambios, 1);
    EXPECT_EQ(avisos.arriba, modelo.index(0, 0));
    EXPECT_EQ(avisos.abajo, modelo.index(3, 2));
    // A reset would have dropped the view's selection, so the whole table is announced as one
    // dataChanged from the first cell to the last, (3, 2).
    EXPECT_EQ(avisos.reinicios, 0);
    EXPECT_TRUE(vista.selectionModel()->isRowSelected(2, {}));
    EXPECT_EQ(modelo.index(0, 1).data(), QVariant(99.0));

    // One column and no rows: there is no last cell to name, so nothing is announced.
    ModeloDataFrame vacio(std::make_shared<MarcoDatos>(QVariantList{QString("a")}));
    Avisos nada;
    escuchar(vacio, nada);
    vacio.refrescar();
    EXPECT_EQ(nada.cambios, 0);
}

TEST(ModeloDataFrame, PonerCambiaDeMarcoBajoUnReinicio) {
    ModeloDataFrame modelo;
    Avisos avisos;
    escuchar(modelo, avisos);
    auto marco = sectores();
    modelo.poner(marco);
    EXPECT_EQ(modelo.marco(), marco);
    EXPECT_EQ(modelo.rowCount(), 4);
    EXPECT_EQ(modelo.columnCount(), 3);
    EXPECT_EQ(modelo.rowCount(modelo.index(0, 0)), 0);
    modelo.poner(nullptr);
    EXPECT_EQ(modelo.rowCount(), 0);
    EXPECT_EQ(avisos.reinicios, 2);
}

}  // namespace
