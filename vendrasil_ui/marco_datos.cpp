/*
 * Stores a table as one flat vector of typed cells, row after row, beside a list of column labels
 * given at construction and a list of row labels that grows with each appended row. Reading or
 * writing a cell goes through one index computation that checks both coordinates first. A row is
 * accepted only with one cell per column, which keeps the vector's length at rows times columns.
 */
#include "vendrasil_ui/marco_datos.h"

#include <QMetaType>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "vendrasil_ui/clase_numerica.h"

namespace vendrasil_ui::marco_datos {
namespace {

// The bound is exclusive: with 3 rows, positions 0 to 2 pass and 3 throws.
void comprobar(int posicion, int tope, const char* que) {
    if (posicion < 0 || posicion >= tope) {
        throw std::out_of_range(std::string("No hay ") + que + " " + std::to_string(posicion) +
                                " en el marco de datos; tiene " + std::to_string(tope) + ".");
    }
}

}  // namespace

Celda celda_de(const QVariant& valor) {
    if (!valor.isValid()) {
        return std::monostate{};
    }
    // Truth values are taken out before the numeric classes are consulted, so they stay bool
    // whatever class clase_numerica gives them.
    if (valor.typeId() == QMetaType::Bool) {
        return valor.toBool();
    }
    switch (clase_numerica(valor.typeId())) {
        case ClaseNumerica::con_signo:
            return static_cast<std::int64_t>(valor.toLongLong());
        case ClaseNumerica::sin_signo: {
            const qulonglong sin_signo = valor.toULongLong();
            // 9223372036854775807 still fits the signed cell; 9223372036854775808 goes on as a
            // real, which may round its last digits.
            if (sin_signo <= static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max())) {
                return static_cast<std::int64_t>(sin_signo);
            }
            return valor.toDouble();
        }
        case ClaseNumerica::real:
            return valor.toDouble();
        case ClaseNumerica::ninguna:
            break;
    }
    return valor.toString();
}

MarcoDatos::MarcoDatos(QVariantList columnas) : columnas_(std::move(columnas)) {}

void MarcoDatos::anadir_fila(QVariant etiqueta, std::vector<Celda> celdas) {
    // Checked before anything is appended, so a rejected row leaves labels and cells as they were.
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
    // With 3 columns, row 2 and column 1 give 2 * 3 + 1 = 7.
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
