/*
 * Fixes the contract of the scale module: reading a factor from loosely typed values, scaling
 * point sizes by it, and building fonts, spacing, colours and CSS font stacks. The factor is
 * shared by the whole process: fijar_factor stores and returns it, and escalar and the Fuente
 * sizes use it afterwards. Tests that change it therefore run on a fixture that puts it back to
 * 1.0.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDate>
#include <QFont>
#include <QJsonValue>
#include <QStringList>
#include <QVariant>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "vendrasil_ui/escala.h"

namespace {

namespace escala = vendrasil_ui::escala;

constexpr double INF = std::numeric_limits<double>::infinity();
// The trailing underscore avoids the NAN macro that <cmath> defines.
constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();

// Every test leaves the process factor where the next one expects it.
class Factor : public testing::Test {
  protected:
    void TearDown() override { escala::fijar_factor(1.0); }
};

struct Lectura {
    std::string caso;
    QVariant valor;
    double esperado;
};

// Readable numbers are clamped to the range 1.0 to 2.5, and anything that isn't a number falls
// back to 1.0. NaN goes to the upper end whatever its sign, while infinities and overflowing text
// go to the end their sign points to. Booleans, dates, lists and maps don't count as numbers, even
// where Qt could convert them.
TEST_F(Factor, LeeCualquierValorYLoAcota) {
    const std::vector<Lectura> casos = {
        {"texto decimal", QStringLiteral("1.3"), 1.3},
        {"entero grande", 4, 2.5},
        {"menor que el mínimo", 0.5, 1.0},
        {"texto con blancos", QStringLiteral("  2 "), 2.0},
        {"tabulador y salto", QStringLiteral("\t2.25\n"), 2.25},
        {"signo más", QStringLiteral("+1.75"), 1.75},
        {"exponente", QStringLiteral("1.5E0"), 1.5},
        {"sin parte entera", QStringLiteral(".2e1"), 2.0},
        {"punto final", QStringLiteral("2."), 2.0},
        {"sin valor", QVariant(), 1.0},
        {"palabra", QStringLiteral("grande"), 1.0},
        {"coma decimal", QStringLiteral("1,5"), 1.0},
        {"texto vacío", QString(), 1.0},
        {"hexadecimal", QStringLiteral("0x2"), 1.0},
        {"cola de letras", QStringLiteral("1.5abc"), 1.0},
        {"exponente sin cifras", QStringLiteral("2e"), 1.0},
        {"dos signos", QStringLiteral("--2"), 1.0},
        {"lista", QVariantList{2.0}, 1.0},
        {"registro", QVariantMap{{QStringLiteral("factor"), 2.0}}, 1.0},
        {"verdadero", true, 1.0},
        {"falso", false, 1.0},
        {"fecha", QDate(2024, 1, 2), 1.0},
        {"texto nan", QStringLiteral("nan"), 2.5},
        {"texto -NaN", QStringLiteral("-NaN"), 2.5},
        {"texto inf", QStringLiteral("inf"), 2.5},
        {"texto Infinity", QStringLiteral(" Infinity "), 2.5},
        {"texto -inf", QStringLiteral("-inf"), 1.0},
        {"texto desbordado", QStringLiteral("1e999"), 2.5},
        {"texto desbordado negativo", QStringLiteral("-1e999"), 1.0},
        {"texto diminuto", QStringLiteral("1e-999"), 1.0},
        {"exponente enorme", QStringLiteral("0.001e99999999999999999999"), 2.5},
        {"número nan", NAN_, 2.5},
        {"número infinito", INF, 2.5},
        {"número menos infinito", -INF, 1.0},
        {"entero de 64 bits", QVariant::fromValue(std::numeric_limits<qlonglong>::max()), 2.5},
        {"sin signo", QVariant::fromValue(2U), 2.0},
        {"flotante", QVariant::fromValue(1.25F), 1.25},
        {"número JSON", QJsonValue(1.8), 1.8},
        {"texto JSON", QJsonValue(QStringLiteral("2")), 2.0},
        {"nulo JSON", QJsonValue(), 1.0},
    };
    for (const auto& [caso, valor, esperado] : casos) {
        // Starts from a value that no case expects, so a call that left the old factor in place
        // would fail instead of passing by luck.
        escala::fijar_factor(1.6);
        EXPECT_DOUBLE_EQ(escala::fijar_factor(valor), esperado) << caso;
        EXPECT_DOUBLE_EQ(escala::factor(), esperado) << caso;
    }
}

// This checks the initial value only if it runs before other factor tests; after them it sees what
// TearDown restored, which is the same 1.0.
TEST_F(Factor, EmpiezaEnElMinimo) {
    // Nothing before this test in the program sets the factor without restoring it.
    EXPECT_DOUBLE_EQ(escala::factor(), escala::FACTOR_MINIMO);
}

struct Escalado {
    double factor;
    int puntos;
    int esperado;
};

TEST_F(Factor, EscalarRedondeaLaMitadAlParYNoBajaDeUno) {
    // Exact halves go to the even neighbour: 2.5 × 9 = 22.5 gives 22, while 2.5 × 19 = 47.5 gives
    // 48. Results below one become 1, and a product beyond the int range stays at the largest int
    // instead of overflowing.
    const std::vector<Escalado> casos = {
        {2.5, 9, 22},  {1.5, 19, 28},
        {2.5, 19, 48}, {1.3, 10, 13},
        {1.0, 0, 1},   {2.0, -5, 1},
        {1.0, 10, 10}, {2.5, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
    };
    for (const auto& [factor, puntos, esperado] : casos) {
        escala::fijar_factor(factor);
        EXPECT_EQ(escala::escalar(puntos), esperado) << factor << " × " << puntos;
    }
}

}  // namespace

namespace {

using escala::Fuente;

TEST_F(Factor, LosTamanosEscaladosEnLosCincoNiveles) {
    struct Nivel {
        double factor;
        int titulo, subtitulo, cuerpo, mini;
    };
    // The base sizes 19, 14, 10 and 9 appear in the first row; the others are those multiplied and
    // rounded, as in 1.3 × 19 = 24.7, which gives 25.
    for (const auto& n : std::vector<Nivel>{{1.0, 19, 14, 10, 9},
                                            {1.3, 25, 18, 13, 12},
                                            {1.6, 30, 22, 16, 14},
                                            {2.0, 38, 28, 20, 18},
                                            {2.5, 48, 35, 25, 22}}) {
        escala::fijar_factor(n.factor);
        EXPECT_EQ(Fuente::tam_titulo(), n.titulo) << n.factor;
        EXPECT_EQ(Fuente::tam_subtitulo(), n.subtitulo) << n.factor;
        EXPECT_EQ(Fuente::tam_cuerpo(), n.cuerpo) << n.factor;
        EXPECT_EQ(Fuente::tam_mini(), n.mini) << n.factor;
    }
}

TEST_F(Factor, LasFuentesLlevanLaCadenaDeLaMarcaYSuPeso) {
    // A factor other than 1.0 separates scaled defaults from explicit sizes: the default title is
    // 19 × 2 = 38 points, but a title asked for at 30 stays at 30.
    escala::fijar_factor(2.0);
    const QFont titulo = Fuente::titulo();
    // The order matters as well as the names, because Qt tries the families from first to last.
    EXPECT_EQ(titulo.families(), QStringList({"Bahnschrift", "Bahnschrift SemiBold",
                                              "Segoe UI Semibold", "Segoe UI", "Calibri"}));
    EXPECT_EQ(titulo.pointSize(), 38);
    EXPECT_EQ(titulo.weight(), QFont::Bold);
    EXPECT_EQ(Fuente::titulo(30).pointSize(), 30);

    const QFont cuerpo = Fuente::cuerpo();
    EXPECT_EQ(cuerpo.families(),
              QStringList({"Segoe UI", "Segoe UI Variable Text", "Calibri", "Tahoma"}));
    EXPECT_EQ(cuerpo.pointSize(), 20);
    EXPECT_EQ(cuerpo.weight(), QFont::Normal);
    EXPECT_EQ(Fuente::cuerpo(0, true).weight(), QFont::DemiBold);
    EXPECT_EQ(Fuente::cuerpo(12).pointSize(), 12);

    const QFont dato = Fuente::dato();
    EXPECT_EQ(dato.families(), QStringList({"Consolas", "Cascadia Mono", "Courier New"}));
    EXPECT_EQ(dato.pointSize(), 20);
    EXPECT_EQ(dato.weight(), QFont::Normal);
}

TEST(Escala, EspaciosRadioYColoresSonLosDeLaMarca) {
    EXPECT_EQ(escala::Espacio::XS, 4);
    EXPECT_EQ(escala::Espacio::SM, 8);
    EXPECT_EQ(escala::Espacio::MD, 12);
    EXPECT_EQ(escala::Espacio::LG, 16);
    EXPECT_EQ(escala::Espacio::XL, 24);
    EXPECT_EQ(escala::Espacio::XXL, 32);
    EXPECT_EQ(escala::RADIO, 8);
    // Plain surfaces share the background colour, so only the alternate surface can stand out from
    // it.
    EXPECT_EQ(escala::Color::SUPERFICIE, escala::Color::FONDO);
    EXPECT_NE(escala::Color::SUPERFICIE_ALT, escala::Color::FONDO);
    EXPECT_EQ(escala::Color::q(escala::Color::ACENTO), QColor(0x00, 0x66, 0x66));
    // An unreadable colour name yields an invalid QColor rather than an exception, so a caller has
    // to check isValid.
    EXPECT_FALSE(escala::Color::q(u"no es un color").isValid());
}

TEST(Escala, LaPilaCssEsLaDelManual) {
    // Family names with spaces need quotes in CSS, and the generic family comes last as the
    // fallback.
    EXPECT_EQ(Fuente::pila_css(u"mono"),
              QStringLiteral(R"(Consolas, "Cascadia Mono", "Courier New", monospace)"));
    EXPECT_EQ(Fuente::pila_css(u"util"), Fuente::pila_css(u"cuerpo"));
    // Having a title font doesn't make "titulo" a valid stack name: unknown names throw. The cast
    // discards the result explicitly, since only the exception matters.
    EXPECT_THROW(static_cast<void>(Fuente::pila_css(u"titulo")), std::out_of_range);
}

}  // namespace
