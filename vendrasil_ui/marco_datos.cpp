#include "vendrasil_ui/marco_datos.h"

#include <QMetaType>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace vendrasil_ui::marco_datos {
namespace {

void comprobar(int posicion, int tope, const char* que) {
    if (posicion < 0 || posicion >= tope) {
        throw std::out_of_range(std::string("No hay ") + que + " " + std::to_string(posicion) +
                                " en el marco de datos; tiene " + std::to_string(tope) + ".");
    }
}

}  // namespace

Celda celda_de(const QVariant& valor) {
    switch (valor.typeId()) {
        case QMetaType::UnknownType:
            return std::monostate{};
        case QMetaType::Bool:
            return valor.toBool();
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::SChar:
        case QMetaType::Char:
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::UChar:
            return static_cast<std::int64_t>(valor.toLongLong());
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong sin_signo = valor.toULongLong();
            if (sin_signo <= static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max())) {
                return static_cast<std::int64_t>(sin_signo);
            }
            return valor.toDouble();
        }
        case QMetaType::Double:
        case QMetaType::Float:
            return valor.toDouble();
        default:
            return valor.toString();
    }
}

MarcoDatos::MarcoDatos(QVariantList columnas) : columnas_(std::move(columnas)) {}

void MarcoDatos::anadir_fila(QVariant etiqueta, std::vector<Celda> celdas) {
    if (std::cmp_not_equal(celdas.size(), columnas_.size())) {
        throw std::invalid_argument("La fila tiene " + std::to_string(celdas.size()) +
                                    " celdas y el marco de datos " +
                                    std::to_string(columnas_.size()) + " columnas.");
    }
    indice_.append(std::move(etiqueta));
    for (auto& celda : celdas) {
        celdas_.push_back(std::move(celda));
    }
}

const QVariant& MarcoDatos::columna(int posicion) const {
    comprobar(posicion, columnas(), "columna");
    return columnas_.at(posicion);
}

const QVariant& MarcoDatos::etiqueta_de_fila(int posicion) const {
    comprobar(posicion, filas(), "fila");
    return indice_.at(posicion);
}

std::size_t MarcoDatos::posicion(int fila, int columna) const {
    comprobar(fila, filas(), "fila");
    comprobar(columna, columnas(), "columna");
    return static_cast<std::size_t>(fila) * static_cast<std::size_t>(columnas()) +
           static_cast<std::size_t>(columna);
}

const Celda& MarcoDatos::valor(int fila, int columna) const {
    return celdas_.at(posicion(fila, columna));
}

void MarcoDatos::poner(int fila, int columna, Celda celda) {
    celdas_.at(posicion(fila, columna)) = std::move(celda);
}

}  // namespace vendrasil_ui::marco_datos
