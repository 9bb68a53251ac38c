/*
 * Pins down how table cells are compared, first on single pairs and then through the sorting
 * proxy. Values fall into groups that do not mix: numbers by value whatever their type, then NaN,
 * then texts, and last the invalid value. One test runs over all triples of a mixed pool to check
 * that the comparison obeys the rules a sort relies on. The last one covers the two helpers that
 * classify a value and turn it into text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDate>
#include <QStandardItemModel>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>

#include "vendrasil_ui/widgets_valores.h"

namespace {

using vendrasil_ui::widgets::detalle::comparar_valores;
using vendrasil_ui::widgets::detalle::es_numero;
using vendrasil_ui::widgets::detalle::OrdenTipado;
using vendrasil_ui::widgets::detalle::texto_de;

// The trailing underscore keeps the name clear of the NAN macro from cmath.
const double NAN_ = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

struct Par {
    QVariant a;
    QVariant b;
    std::weak_ordering esperado;
};

TEST(OrdenDeValores, ComparaPorValorSinImportarElTipo) {
    const auto menor = std::weak_ordering::less;
    const auto mayor = std::weak_ordering::greater;
    const auto igual = std::weak_ordering::equivalent;
    // As a double, 9007199254740993 rounds to 9007199254740992. The exact integer must therefore
    // compare greater than its own conversion, and grande - 2, which is 9007199254740991, less.
    const qlonglong grande = (1LL << 53) + 1;  // not representable as a double
    // The cases near the limits fail if integers are simply converted. The largest qlonglong would
    // round up to 9223372036854775808.0 and look equal to it, and -1 turned unsigned would equal
    // the largest qulonglong.
    const Par casos[] = {
        {10, 10.7, menor},
        {10.7, 10, mayor},
        {11, 10.7, mayor},
        {-3, -3.5, mayor},
        {10, 10.0, igual},
        {true, 1, igual},
        {false, 0.5, menor},
        {QVariant(qulonglong(18446744073709551615ULL)), 1.0e19, mayor},
        {QVariant(qulonglong(18446744073709551615ULL)), QVariant(qlonglong(-1)), mayor},
        {QVariant(qulonglong(1ULL << 63)), QVariant(qlonglong((1ULL << 63) - 1)), mayor},
        {QVariant(grande), static_cast<double>(grande), mayor},
        {QVariant(grande - 2), static_cast<double>(grande), menor},
        {QVariant(std::numeric_limits<qlonglong>::min()), -INF, mayor},
        {QVariant(std::numeric_limits<qlonglong>::max()), INF, menor},
        {QVariant(std::numeric_limits<qlonglong>::max()), 9223372036854775808.0, menor},
        {QVariant(std::numeric_limits<qlonglong>::min()), -9223372036854775808.0, igual},
        {QVariant(float(2.5F)), 2.5, igual},
        {QVariant(short(3)), QVariant(uint(4)), menor},
        {1.0e300, NAN_, menor},
        {NAN_, NAN_, igual},
        {NAN_, QString("a"), menor},
        {QString("alfa"), QString("Beta"), menor},
        {QString("ALFA"), QString("alfa"), igual},
        {QString("zeta"), QVariant(), menor},
        {QVariant(), QVariant(), igual},
        {QVariant(), -INF, mayor},
        {QString("10"), 9, mayor},  // a text never sorts among the numbers
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(comparar_valores(caso.a, caso.b, Qt::CaseInsensitive), caso.esperado)
            << caso.a.toString().toStdString() << " frente a " << caso.b.toString().toStdString();
    }
}

TEST(OrdenDeValores, LasMayusculasCuentanSoloSiSeLePide) {
    // With case counted, the small b comes after the capital B because its character code is
    // higher.
    EXPECT_EQ(comparar_valores(QString("b"), QString("B"), Qt::CaseSensitive),
              std::weak_ordering::greater);
    EXPECT_EQ(comparar_valores(QString("b"), QString("B"), Qt::CaseInsensitive),
              std::weak_ordering::equivalent);
}

// A sort needs a strict weak order: over a pool of every kind of value, no value is less than
// itself, no pair is less both ways, and equivalence and "less" are transitive.
TEST(OrdenDeValores, EsUnOrdenDebilEstrictoSobreValoresMezclados) {
    // The pool mixes ties across types, such as 1, 1.0 and true, with near misses such as 2^53 + 1
    // beside its rounded double. The date is neither a number nor a text. Its 21 values make 9261
    // triples.
    const QVariantList pool = {QVariant(),
                               NAN_,
                               -INF,
                               INF,
                               -0.0,
                               0,
                               false,
                               true,
                               1,
                               1.0,
                               10,
                               10.7,
                               QVariant(qlonglong((1LL << 53) + 1)),
                               static_cast<double>((1LL << 53) + 1),
                               QVariant(qulonglong(18446744073709551615ULL)),
                               1.8446744073709552e19,
                               QString(""),
                               QString("abc"),
                               QString("ABC"),
                               QString("b"),
                               QDate(2024, 5, 1)};
    auto menor = [](const QVariant& a, const QVariant& b) {
        return std::is_lt(comparar_valores(a, b, Qt::CaseInsensitive));
    };
    // Equivalent means that neither is less than the other, which is all a sort can know about two
    // values.
    auto equivalente = [&](const QVariant& a, const QVariant& b) {
        return !menor(a, b) && !menor(b, a);
    };
    for (const auto& a : pool) {
        EXPECT_FALSE(menor(a, a)) << a.toString().toStdString();
        for (const auto& b : pool) {
            EXPECT_FALSE(menor(a, b) && menor(b, a));
            for (const auto& c : pool) {
                if (menor(a, b) && menor(b, c)) {
                    EXPECT_TRUE(menor(a, c));
                }
                // Rounding breaks this rule easily: if integers were compared with doubles after
                // conversion, 2^53 and 2^53 + 1 would both match the double 2^53 without matching
                // each other.
                if (equivalente(a, b) && equivalente(b, c)) {
                    EXPECT_TRUE(equivalente(a, c));
                }
            }
        }
    }
}

TEST(OrdenDeValores, ElProxyOrdenaUnaColumnaMezcladaPorValor) {
    QStandardItemModel fuente;
    const QVariantList valores = {
        QVariant(), QString("beta"), 10.7, NAN_, 9, QString("Alfa"), 10, -1.5, true};
    for (const auto& valor : valores) {
        auto* celda = new QStandardItem;
        // The value is stored only under the role the proxy is told to sort by, so sorting by the
        // default display role would find nothing to compare. The model takes ownership of the
        // cell when the row is appended.
        celda->setData(valor, Qt::UserRole + 1);
        fuente.appendRow(celda);
    }
    OrdenTipado orden;
    orden.setSourceModel(&fuente);
    orden.setSortRole(Qt::UserRole + 1);
    orden.setSortCaseSensitivity(Qt::CaseInsensitive);

    auto columna = [&] {
        QStringList vista;
        for (int i = 0; i < orden.rowCount(); ++i) {
            vista << texto_de(orden.index(i, 0).data(Qt::UserRole + 1));
        }
        return vista;
    };
    // True counts as 1 and lands between -1.5 and 9. NaN closes the numbers, the texts follow
    // without regard to case, and the invalid value, shown as an empty text, comes last.
    orden.sort(0, Qt::AscendingOrder);
    EXPECT_THAT(columna(),
                testing::ElementsAre("-1.5", "True", "9", "10", "10.7", "nan", "Alfa", "beta", ""));
    // Descending is the exact mirror image, so the invalid value moves to the top and is not held
    // at the end.
    orden.sort(0, Qt::DescendingOrder);
    EXPECT_THAT(columna(),
                testing::ElementsAre("", "beta", "Alfa", "nan", "10.7", "10", "9", "True", "-1.5"));
}

TEST(OrdenDeValores, NumerosYTextos) {
    // The second argument decides whether a bool counts as a number. It changes nothing for the
    // text "3" or the invalid value, which are refused even with true.
    EXPECT_TRUE(es_numero(3, false));
    EXPECT_TRUE(es_numero(2.5F, false));
    EXPECT_TRUE(es_numero(QVariant(qulonglong(1)), false));
    EXPECT_TRUE(es_numero(true, true));
    EXPECT_FALSE(es_numero(true, false));
    EXPECT_FALSE(es_numero(QString("3"), true));
    EXPECT_FALSE(es_numero(QVariant(), true));
    // Booleans are written with a capital, unlike QVariant::toString, which gives "true" and
    // "false".
    EXPECT_EQ(texto_de(true), "True");
    EXPECT_EQ(texto_de(false), "False");
    EXPECT_EQ(texto_de(QVariant()), "");
    EXPECT_EQ(texto_de(7.5), "7.5");
}

}  // namespace
