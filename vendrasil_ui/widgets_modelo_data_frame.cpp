#include "vendrasil_ui/widgets_modelo_data_frame.h"

#include <QBrush>
#include <QColor>
#include <stdexcept>
#include <utility>

#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/widgets_valores.h"

namespace vendrasil_ui::widgets {
namespace {

using detalle::A_LA_DERECHA;
constexpr int A_LA_IZQUIERDA = Qt::AlignLeft | Qt::AlignVCenter;

struct Plano {
    QVariant operator()(std::monostate /*nada*/) const { return {}; }
    QVariant operator()(bool valor) const { return valor; }
    QVariant operator()(std::int64_t valor) const { return static_cast<qlonglong>(valor); }
    QVariant operator()(double valor) const { return valor; }
    QVariant operator()(const QString& valor) const { return valor; }
};

QVariant a_mostrar(const QVariant& valor) {
    if (!valor.isValid()) {
        return QString();
    }
    if (detalle::es_numero(valor, false)) {
        return valor;
    }
    return detalle::texto_de(valor);
}

// The plain value a cell of the frame holds, as Qt compares it.
QVariant nativo(const marco_datos::Celda& celda) {
    return std::visit(Plano{}, celda);
}

}  // namespace

const detalle::TablaDeTonos& ModeloDataFrame::TONOS() {
    using escala::Color;
    static const detalle::TablaDeTonos tonos{
        {QStringLiteral("error"), {Color::ERROR_SUAVE, Color::ERROR}},
        {QStringLiteral("aviso"), {Color::AVISO_SUAVE, Color::AVISO}},
        {QStringLiteral("exito"), {Color::EXITO_SUAVE, Color::EXITO}},
    };
    return tonos;
}

ModeloDataFrame::ModeloDataFrame(std::shared_ptr<Marco> marco, TonoDe tono_de,
                                 const QStringList& editable, QObject* padre)
    : QAbstractTableModel(padre),
      marco_(std::move(marco)),
      tono_de_(std::move(tono_de)),
      editables_(editable.begin(), editable.end()) {}

int ModeloDataFrame::rowCount(const QModelIndex& padre) const {
    return padre.isValid() || !marco_ ? 0 : marco_->filas();
}

int ModeloDataFrame::columnCount(const QModelIndex& padre) const {
    return padre.isValid() || !marco_ ? 0 : marco_->columnas();
}

bool ModeloDataFrame::dentro(const QModelIndex& indice) const {
    return marco_ && indice.isValid() && indice.model() == this && indice.row() < marco_->filas() &&
           indice.column() < marco_->columnas();
}

QVariant ModeloDataFrame::data(const QModelIndex& indice, int rol) const {
    if (!dentro(indice)) {
        return {};
    }
    const QVariant valor = nativo(marco_->valor(indice.row(), indice.column()));
    switch (rol) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return a_mostrar(valor);
        case Qt::TextAlignmentRole:
            return detalle::es_numero(valor, false) ? A_LA_DERECHA : A_LA_IZQUIERDA;
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
            return color_de_fila(indice.row(), rol);
        default:
            return {};
    }
}

QVariant ModeloDataFrame::color_de_fila(int fila, int rol) const {
    if (!tono_de_) {
        return {};
    }
    QString tono;
    try {
        tono = tono_de_(marco_->etiqueta_de_fila(fila));
    } catch (...) {
        // Painting goes on without a tone rather than carrying the failure into Qt.
        return {};
    }
    const detalle::ParDeTono* par = detalle::buscar_tono(TONOS(), tono);
    if (par == nullptr) {
        return {};
    }
    return QBrush(QColor(rol == Qt::BackgroundRole ? par->suave : par->fuerte));
}

QVariant ModeloDataFrame::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    if (rol != Qt::DisplayRole || !marco_ || seccion < 0) {
        return {};
    }
    if (orientacion == Qt::Horizontal) {
        return seccion < marco_->columnas() ? detalle::texto_de(marco_->columna(seccion))
                                            : QVariant();
    }
    return seccion < marco_->filas() ? detalle::texto_de(marco_->etiqueta_de_fila(seccion))
                                     : QVariant();
}

Qt::ItemFlags ModeloDataFrame::flags(const QModelIndex& indice) const {
    Qt::ItemFlags banderas = QAbstractTableModel::flags(indice);
    if (dentro(indice) &&
        editables_.contains(detalle::texto_de(marco_->columna(indice.column())))) {
        banderas |= Qt::ItemIsEditable;
    }
    return banderas;
}

bool ModeloDataFrame::setData(const QModelIndex& indice, const QVariant& valor, int rol) {
    // An index that is not this model's, or lies outside the frame, is refused: written by
    // position it would land in some other row.
    if (rol != Qt::EditRole || !dentro(indice)) {
        return false;
    }
    marco_->poner(indice.row(), indice.column(), marco_datos::celda_de(valor));
    emit dataChanged(indice, indice);
    return true;
}

void ModeloDataFrame::poner(std::shared_ptr<Marco> marco) {
    beginResetModel();
    marco_ = std::move(marco);
    endResetModel();
}

void ModeloDataFrame::refrescar() {
    if (!marco_ || marco_->filas() == 0 || marco_->columnas() == 0) {
        return;
    }
    emit dataChanged(index(0, 0), index(marco_->filas() - 1, marco_->columnas() - 1));
}

QVariant ModeloDataFrame::indice_de_fila(int fila) const {
    if (!marco_) {
        throw std::logic_error("El modelo no muestra ningún marco de datos.");
    }
    return marco_->etiqueta_de_fila(fila);
}

}  // namespace vendrasil_ui::widgets
