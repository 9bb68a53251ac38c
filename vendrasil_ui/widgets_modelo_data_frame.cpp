#include "vendrasil_ui/widgets_modelo_data_frame.h"

#include <QBrush>
#include <QColor>
#include <QMetaType>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/widgets_valores.h"

namespace vendrasil_ui::widgets::detalle {

// What the display role gives for a not-a-number. A plain sort proxy compares a double with
// whatever follows by `<`, which a not-a-number fails both ways, and the order falls apart; this
// value reads as infinity where a number is compared with it and as the text "nan" where it is
// compared itself, so it sorts after every number, as in the kit's own order, and shows as "nan".
struct NoEsUnNumero {};

}  // namespace vendrasil_ui::widgets::detalle

Q_DECLARE_METATYPE(vendrasil_ui::widgets::detalle::NoEsUnNumero)

namespace vendrasil_ui::widgets {
namespace {

QVariant no_es_un_numero() {
    using detalle::NoEsUnNumero;
    static const bool registrado = [] {
        return QMetaType::registerConverter<NoEsUnNumero, QString>(
                   [](const NoEsUnNumero&) { return QStringLiteral("nan"); }) &&
               QMetaType::registerConverter<NoEsUnNumero, double>(
                   [](const NoEsUnNumero&) { return std::numeric_limits<double>::infinity(); });
    }();
    static_cast<void>(registrado);
    return QVariant::fromValue(NoEsUnNumero{});
}

// Qt's default editor for a 64-bit integer is a line edit, which hands back text: a number edited
// as text that reads wholly as a number stays a number, of the cell's kind where it can.
marco_datos::Celda celda_editada(const marco_datos::Celda& actual, const QVariant& valor) {
    auto nueva = marco_datos::celda_de(valor);
    const auto* texto = std::get_if<QString>(&nueva);
    const bool era_entero = std::holds_alternative<std::int64_t>(actual);
    if (texto == nullptr || !(era_entero || std::holds_alternative<double>(actual))) {
        return nueva;
    }
    bool leido = false;
    if (era_entero) {
        const qlonglong entero = texto->trimmed().toLongLong(&leido);
        if (leido) {
            return static_cast<std::int64_t>(entero);
        }
    }
    const double real = texto->trimmed().toDouble(&leido);
    return leido ? marco_datos::Celda(real) : nueva;
}

bool es_no_numero(const QVariant& valor) {
    return valor.typeId() == QMetaType::Double && std::isnan(valor.toDouble());
}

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
            return es_no_numero(valor) ? no_es_un_numero() : a_mostrar(valor);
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
    marco_->poner(indice.row(), indice.column(),
                  celda_editada(marco_->valor(indice.row(), indice.column()), valor));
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
