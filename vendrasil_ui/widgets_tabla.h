#pragma once

#include <QSortFilterProxyModel>
#include <QTableView>
#include <optional>
#include <vector>

#include "vendrasil_ui/widgets_modelo_tabla.h"

namespace vendrasil_ui::widgets {

// A read-only listing that sorts by typed value: its own ModeloTabla behind a sort proxy that
// reads ROL_ORDEN. It opens unsorted, in the order its rows were given.
class Tabla : public QTableView {
    Q_OBJECT

  public:
    explicit Tabla(std::vector<Columna> columnas, ColorDe color_de = {}, Formatos formato = {},
                   QWidget* padre = nullptr);

    // Row height from the letter size in force.
    Q_INVOKABLE void reestilar();

    // Shows these rows, in the sort the user chose, with no row selected.
    void poner(QList<Fila> filas);

    // The record of the selected row, mapped through the sort to the model's row.
    [[nodiscard]] std::optional<Fila> fila_seleccionada() const;

    // The table's own model, and the sort proxy between it and the view.
    [[nodiscard]] ModeloTabla* modelo() const { return modelo_; }
    [[nodiscard]] QSortFilterProxyModel* orden() const { return orden_; }

  private:
    ModeloTabla* modelo_;
    QSortFilterProxyModel* orden_;
};

namespace detalle {

// The height of a row for a body letter size in points: 2.4 times it, never under 28 pixels.
[[nodiscard]] int altura_de_fila(int puntos_cuerpo);

}  // namespace detalle

}  // namespace vendrasil_ui::widgets
