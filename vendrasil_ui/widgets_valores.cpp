/*
 * Ranks cell values of mixed types for sorting. A sort proxy hands two variants to the comparison,
 * which first places each in a group and decides by group when they differ. Two numbers are then
 * normalised into a three-way variant and compared by an overload for each pair of types, while
 * texts go through their string form. Nothing here keeps state, so the result depends only on the
 * two values and the case sensitivity.
 */
#include "vendrasil_ui/widgets_valores.h"

#include <QMetaType>
#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>

#include "vendrasil_ui/clase_numerica.h"

namespace vendrasil_ui::widgets::detalle {
namespace {

// 2^63 and 2^64, exact as doubles.
constexpr double DOS_A_LA_63 = 9223372036854775808.0;
constexpr double DOS_A_LA_64 = 18446744073709551616.0;

using Numero = std::variant<std::int64_t, std::uint64_t, double>;

using vendrasil_ui::clase_numerica;
using vendrasil_ui::ClaseNumerica;

// Stores an unsigned value that fits in int64 as signed, so unsigned 5 and signed 5 meet in the
// same alternative. The uint64 alternative therefore holds only values from 2^63 up, which the
// mixed overloads of ComparaNumeros rely on.
Numero numero_de(const QVariant& valor) {
    const auto clase = clase_numerica(valor.typeId());
    if (clase == ClaseNumerica::con_signo) {
        return static_cast<std::int64_t>(valor.toLongLong());
    }
    if (clase == ClaseNumerica::sin_signo) {
        const auto sin_signo = static_cast<std::uint64_t>(valor.toULongLong());
        if (sin_signo <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(sin_signo);
        }
        return sin_signo;
    }
    return valor.toDouble();
}

// Needs only operator<. Two operands that are unordered, such as a NaN and 1.0, would come out
// equivalent, so grupo_de must keep NaN away from here.
template <typename T>
std::weak_ordering por_operadores(T a, T b) {
    if (a < b) {
        return std::weak_ordering::less;
    }
    if (b < a) {
        return std::weak_ordering::greater;
    }
    return std::weak_ordering::equivalent;
}

// Compares an integer with the whole part of a real in range, then with its fraction, so no
// integer is rounded to the nearest double on the way.
template <typename Entero>
std::weak_ordering entero_con_real(Entero entero, double real, double desde, double hasta) {
    // The bounds are half-open, [desde, hasta): -2^63 fits in int64 but 2^63 does not. These
    // checks also settle the infinities, and they must precede the cast below, which is undefined
    // for a value outside Entero.
    if (real < desde) {
        return std::weak_ordering::greater;
    }
    if (real >= hasta) {
        return std::weak_ordering::less;
    }
    const double entera = std::trunc(real);
    const auto parte = static_cast<Entero>(entera);
    if (entero != parte) {
        return por_operadores(entero, parte);
    }
    // Whole parts are equal here, so the sign of the fraction decides: 10 against 10.7 compares
    // 0.0 with 0.7 and is less, while -10 against -10.7 compares 0.0 with -0.7 and is greater.
    return por_operadores(0.0, real - entera);
}

std::weak_ordering invertir(std::weak_ordering orden) {
    if (orden == std::weak_ordering::less) {
        return std::weak_ordering::greater;
    }
    if (orden == std::weak_ordering::greater) {
        return std::weak_ordering::less;
    }
    return orden;
}

struct ComparaNumeros {
    std::weak_ordering operator()(std::int64_t a, std::int64_t b) const {
        return por_operadores(a, b);
    }
    std::weak_ordering operator()(std::uint64_t a, std::uint64_t b) const {
        return por_operadores(a, b);
    }
    std::weak_ordering operator()(double a, double b) const { return por_operadores(a, b); }
    // A signed integer held here is below 2^63, an unsigned one at or above it.
    std::weak_ordering operator()(std::int64_t /*a*/, std::uint64_t /*b*/) const {
        return std::weak_ordering::less;
    }
    std::weak_ordering operator()(std::uint64_t /*a*/, std::int64_t /*b*/) const {
        return std::weak_ordering::greater;
    }
    std::weak_ordering operator()(std::int64_t a, double b) const {
        return entero_con_real(a, b, -DOS_A_LA_63, DOS_A_LA_63);
    }
    std::weak_ordering operator()(std::uint64_t a, double b) const {
        return entero_con_real(a, b, DOS_A_LA_63, DOS_A_LA_64);
    }
    // Two doubles pick the non-template overload above, so Entero is only ever one of the integer
    // types.
    template <typename Entero>
    std::weak_ordering operator()(double a, Entero b) const {
        return invertir((*this)(b, a));
    }
};

// The groups of the order, in the order they sort in.
enum class Grupo { numero, no_numero, texto, nada };

Grupo grupo_de(const QVariant& valor) {
    if (!valor.isValid()) {
        return Grupo::nada;
    }
    // Booleans count as numbers in the order, so true ties with 1.
    if (!es_numero(valor, true)) {
        return Grupo::texto;
    }
    if (clase_numerica(valor.typeId()) == ClaseNumerica::real && std::isnan(valor.toDouble())) {
        return Grupo::no_numero;
    }
    return Grupo::numero;
}

}  // namespace

bool es_numero(const QVariant& valor, bool con_booleanos) {
    const int tipo = valor.typeId();
    if (tipo == QMetaType::Bool) {
        return con_booleanos;
    }
    return clase_numerica(tipo) != ClaseNumerica::ninguna;
}

QString texto_de(const QVariant& valor) {
    if (valor.typeId() == QMetaType::Bool) {
        return valor.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return valor.toString();
}

std::weak_ordering comparar_valores(const QVariant& izquierda, const QVariant& derecha,
                                    Qt::CaseSensitivity mayusculas) {
    const Grupo a = grupo_de(izquierda);
    const Grupo b = grupo_de(derecha);
    if (a != b) {
        return por_operadores(a, b);
    }
    switch (a) {
        case Grupo::numero:
            return std::visit(ComparaNumeros{}, numero_de(izquierda), numero_de(derecha));
        case Grupo::texto:
            return por_operadores(texto_de(izquierda).compare(texto_de(derecha), mayusculas), 0);
        // Members of these groups tie with each other, which keeps NaN consistent with itself.
        case Grupo::no_numero:
        case Grupo::nada:
            break;
    }
    return std::weak_ordering::equivalent;
}

// Ties return false in both directions, as a strict ordering requires.
bool OrdenTipado::lessThan(const QModelIndex& izquierda, const QModelIndex& derecha) const {
    const QVariant a = izquierda.data(sortRole());
    const QVariant b = derecha.data(sortRole());
    return std::is_lt(comparar_valores(a, b, sortCaseSensitivity()));
}

}  // namespace vendrasil_ui::widgets::detalle
