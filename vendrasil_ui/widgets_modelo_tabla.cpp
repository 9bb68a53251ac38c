/*
 * Serves rows of keyed values to Qt views as a table without editing. A cell is found by taking
 * the row at the index and looking up its column's key there; the role then decides whether the
 * raw value, display text, alignment, colour or whole row goes back. The formatter and colour
 * callbacks run while a view asks for data, so what they throw is caught here. The rows can be
 * replaced under a model reset, while the columns stay as constructed.
 */
#include "vendrasil_ui/widgets_modelo_tabla.h"

#include <QBrush>
#include <QColor>
#include <stdexcept>
#include <utility>

#include "vendrasil_ui/widgets_valores.h"

namespace vendrasil_ui::widgets {

using detalle::A_LA_DERECHA;

ModeloTabla::ModeloTabla(std::vector<Columna> columnas, QList<Fila> filas, ColorDe color_de,
                         Formatos formato, QObject* padre)
    : QAbstractTableModel(padre),
      filas_(std::move(filas)),
      formato_(std::move(formato)),
      color_de_(std::move(color_de)) {
    // Titles and keys are appended in step, so one column number indexes both lists.
    for (auto& columna : columnas) {
        titulos_.append(std::move(columna.titulo));
        claves_.append(std::move(columna.clave));
    }
}

int ModeloTabla::rowCount(const QModelIndex& padre) const {
    // A valid parent is a cell, and a table's cells have no children.
    return padre.isValid() ? 0 : static_cast<int>(filas_.size());
}

int ModeloTabla::columnCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : static_cast<int>(claves_.size());
}

QVariant ModeloTabla::data(const QModelIndex& indice, int rol) const {
    if (!indice.isValid() || indice.row() >= filas_.size() || indice.column() >= claves_.size()) {
        return {};
    }
    const Fila& registro = filas_.at(indice.row());
    const QString& clave = claves_.at(indice.column());
    // A missing key yields an invalid QVariant, which displays as empty text unless the key has a
    // formatter.
    QVariant valor = registro.value(clave);
    switch (rol) {
        case ROL_ORDEN:
            return valor;
        case Qt::DisplayRole:
        case Qt::EditRole:
            return texto_a_mostrar(clave, valor);
        case Qt::TextAlignmentRole:
            return detalle::es_numero(valor, true) ? QVariant(A_LA_DERECHA) : QVariant();
        case Qt::ForegroundRole:
            return color_del_texto(registro, clave);
        case Qt::UserRole:
            return registro;
        default:
            return {};
    }
}

QVariant ModeloTabla::texto_a_mostrar(const QString& clave, const QVariant& valor) const {
    const auto formateador = formato_.find(clave);
    // An empty function stored under a key counts as no formatter. A real one runs before the
    // validity check below, so it must expect values that are missing.
    if (formateador != formato_.end() && formateador->second) {
        try {
            return formateador->second(valor);
        } catch (...) {
            // A formatter that cannot handle one value must not hide the row: the cell shows the
            // value's own text instead.
            return detalle::texto_de(valor);
        }
    }
    if (!valor.isValid()) {
        return QString();
    }
    if (detalle::es_numero(valor, true)) {
        // Returned as a number, not text, so the view's delegate does the number formatting.
        return valor;
    }
    return detalle::texto_de(valor);
}

QVariant ModeloTabla::color_del_texto(const Fila& fila, const QString& clave) const {
    if (!color_de_) {
        return {};
    }
    QString color;
    try {
        color = color_de_(fila, clave);
    } catch (...) {
        // Painting goes on in the sheet's colour rather than carrying the failure into Qt.
        return {};
    }
    if (color.isEmpty()) {
        return {};
    }
    return QBrush(QColor(color));
}

QVariant ModeloTabla::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    if (rol != Qt::DisplayRole) {
        return {};
    }
    if (orientacion == Qt::Vertical) {
        // Rows are numbered from one: section 0 shows 1.
        return seccion + 1;
    }
    if (seccion < 0 || seccion >= titulos_.size()) {
        return {};
    }
    return titulos_.at(seccion);
}

void ModeloTabla::poner(QList<Fila> filas) {
    beginResetModel();
    filas_ = std::move(filas);
    endResetModel();
}

// The reference points into the model's own list, so copy the row if it must outlive the next call
// to poner.
const Fila& ModeloTabla::fila(int n) const {
    if (n < 0 || n >= filas_.size()) {
        throw std::out_of_range("No hay fila " + std::to_string(n) + " en la tabla; tiene " +
                                std::to_string(filas_.size()) + ".");
    }
    return filas_.at(n);
}

}  // namespace vendrasil_ui::widgets
