#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <map>
#include <vector>

namespace vendrasil_ui::widgets {

// The item-data role that carries a cell's raw value, in its own type, for sorting.
inline constexpr int ROL_ORDEN = Qt::UserRole + 1;

// One column of a listing: the header title and the key of the value in each row.
struct Columna {
    QString titulo;
    QString clave;
};

// A row maps keys to values; a missing key is a cell without value.
using Fila = QVariantMap;

// The text colour of a cell ("#RRGGBB"), or the empty text for the sheet's colour.
using ColorDe = std::function<QString(const Fila& fila, const QString& clave)>;

// The display text of a value. Throwing makes the cell fall back to the value's own text.
using Formateador = std::function<QString(const QVariant& valor)>;
using Formatos = std::map<QString, Formateador>;

// A table model that hands Qt each value in its own type, so that a sort proxy reading ROL_ORDEN
// compares numbers as numbers. The display text may come from a formatter per key.
class ModeloTabla : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit ModeloTabla(std::vector<Columna> columnas, QList<Fila> filas = {},
                         ColorDe color_de = {}, Formatos formato = {}, QObject* padre = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& padre = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& padre = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& indice,
                                int rol = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int seccion, Qt::Orientation orientacion,
                                      int rol = Qt::DisplayRole) const override;

    // Replaces every row at once, under a model reset.
    void poner(QList<Fila> filas);

    // The row at position n of the model's own order; std::out_of_range outside the rows.
    [[nodiscard]] const Fila& fila(int n) const;

    // The model's rows in its own order (the list itself).
    [[nodiscard]] const QList<Fila>& filas() const { return filas_; }

  private:
    [[nodiscard]] QVariant texto_a_mostrar(const QString& clave, const QVariant& valor) const;
    [[nodiscard]] QVariant color_del_texto(const Fila& fila, const QString& clave) const;

    QList<QString> titulos_;
    QList<QString> claves_;
    QList<Fila> filas_;
    Formatos formato_;
    ColorDe color_de_;
};

}  // namespace vendrasil_ui::widgets
