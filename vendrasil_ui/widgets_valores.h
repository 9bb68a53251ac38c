#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <QVariant>
#include <Qt>
#include <compare>

// How the table models read a cell's value: whether it is a number, its text form, and the order
// in which values sort.
namespace vendrasil_ui::widgets::detalle {

// The alignment of a cell that holds a number.
inline constexpr int A_LA_DERECHA = Qt::AlignRight | Qt::AlignVCenter;

// Integers and floating-point numbers of any width; truth values only when asked, since one model
// counts them as numbers and the other does not.
[[nodiscard]] bool es_numero(const QVariant& valor, bool con_booleanos);

// The text a value shows when it is not shown as a number: truth values as "True" and "False",
// no value as the empty text, anything else as Qt writes it.
[[nodiscard]] QString texto_de(const QVariant& valor);

// A total order over cell values: numbers first, compared by value whatever their type (10 before
// 10.7, exactly also for integers beyond a double's precision), then not-a-number, then texts
// and every other value by their text form, then no value.
[[nodiscard]] std::weak_ordering comparar_valores(const QVariant& izquierda,
                                                  const QVariant& derecha,
                                                  Qt::CaseSensitivity mayusculas);

// A sort proxy whose comparison is a total order over typed values (Qt's own comparison mixes
// integer and real columns and loses its order on a not-a-number).
class OrdenTipado : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

  protected:
    [[nodiscard]] bool lessThan(const QModelIndex& izquierda,
                                const QModelIndex& derecha) const override;
};

}  // namespace vendrasil_ui::widgets::detalle
