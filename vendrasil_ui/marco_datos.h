#pragma once

#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <variant>
#include <vector>

// A small column-labelled data frame: rows identified by index labels, columns by column labels,
// each cell holding a typed value. Cells are read and written by position.
namespace vendrasil_ui::marco_datos {

// A cell: no value, a truth value, an integer, a real or a text.
using Celda = std::variant<std::monostate, bool, std::int64_t, double, QString>;

// A value as the cell of its own kind: integers as integers, reals as reals, texts as texts, no
// value as an empty cell; an unsigned integer beyond the signed range becomes a real and any other
// value its text.
[[nodiscard]] Celda celda_de(const QVariant& valor);

class MarcoDatos {
  public:
    // Labels are any values with a text form; they are kept as given.
    explicit MarcoDatos(QVariantList columnas);

    // Appends a row; std::invalid_argument when it does not hold one cell per column.
    void anadir_fila(QVariant etiqueta, std::vector<Celda> celdas);

    [[nodiscard]] int filas() const { return static_cast<int>(indice_.size()); }
    [[nodiscard]] int columnas() const { return static_cast<int>(columnas_.size()); }

    // The positional accessors fail with std::out_of_range outside the frame.
    [[nodiscard]] const QVariant& columna(int posicion) const;
    [[nodiscard]] const QVariant& etiqueta_de_fila(int posicion) const;
    [[nodiscard]] const Celda& valor(int fila, int columna) const;

    void poner(int fila, int columna, Celda celda);

  private:
    [[nodiscard]] std::size_t posicion(int fila, int columna) const;

    QVariantList columnas_;
    QVariantList indice_;
    std::vector<Celda> celdas_;  // row after row
};

}  // namespace vendrasil_ui::marco_datos
