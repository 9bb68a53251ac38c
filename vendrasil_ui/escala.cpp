#include "vendrasil_ui/escala.h"

#include <QFontDatabase>
#include <QJsonValue>
#include <QMetaType>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace manual = vendrasil_marca::manual;

namespace vendrasil_ui::escala {
namespace {

// The factor of the whole process; only fijar_factor changes it, always within the bounds.
double factor_en_vigor =
    FACTOR_MINIMO;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

constexpr double INFINITO = std::numeric_limits<double>::infinity();

// Reads a text as a number in the usual decimal notation, never in the user's locale: "1,5" is
// not a number. inf, infinity and nan are read in any case. A decimal beyond the range of a double
// reads as infinity, one too small for it as zero.
std::optional<double> numero_de_texto(const QString& texto) {
    static const QRegularExpression forma(
        QStringLiteral(
            R"(^\s*([+-]?)(?:(inf|infinity)|(nan)|((?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:e[+-]?[0-9]+)?))\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const auto encaje = forma.match(texto);
    if (!encaje.hasMatch()) {
        return std::nullopt;
    }
    const double signo = encaje.captured(1) == u"-" ? -1.0 : 1.0;
    if (encaje.hasCaptured(2)) {
        return signo * INFINITO;
    }
    if (encaje.hasCaptured(3)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // QString reads in the C locale and answers infinity or zero when the value is out of range;
    // the form above has already ruled out everything else that it would refuse.
    return signo * encaje.captured(4).toDouble();
}

std::optional<double> numero_de(const QVariant& valor) {
    switch (valor.typeId()) {
        case QMetaType::Bool:
            return valor.toBool() ? 1.0 : 0.0;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Float:
        case QMetaType::Double:
            return valor.toDouble();
        case QMetaType::QString:
            return numero_de_texto(valor.toString());
        case QMetaType::QJsonValue:
            return numero_de(valor.toJsonValue().toVariant());
        default:
            return std::nullopt;
    }
}

// A comparison with not-a-number is false, so the first operand stays: not-a-number ends at
// FACTOR_MAXIMO.
double acotar(double valor) {
    const double sin_exceso = valor < FACTOR_MAXIMO ? valor : FACTOR_MAXIMO;
    return FACTOR_MINIMO < sin_exceso ? sin_exceso : FACTOR_MINIMO;
}

QStringList familias_de_qt_gui() {
    return QFontDatabase::families();
}

// The brand manual knows no Qt Gui; this kit tells it how to list the installed font families.
// NOLINTNEXTLINE(cert-err58-cpp): registering can only fail for want of memory at start-up.
[[maybe_unused]] const bool consulta_instalada = [] {
    manual::instalar_consulta_de_familias(manual::ENLACES_QT.front(), familias_de_qt_gui);
    return true;
}();

}  // namespace

QColor Color::q(QAnyStringView valor) {
    return QColor::fromString(valor);
}

int Fuente::tam_titulo() {
    return escalar(TAM_TITULO);
}
int Fuente::tam_subtitulo() {
    return escalar(TAM_SUBTITULO);
}
int Fuente::tam_cuerpo() {
    return escalar(TAM_CUERPO);
}
int Fuente::tam_mini() {
    return escalar(TAM_MINI);
}

QFont Fuente::con_respaldos(const QString& principal, const QStringList& respaldos) {
    QFont fuente(principal);
    fuente.setFamilies(QStringList{principal} + respaldos);
    return fuente;
}

QFont Fuente::titulo(int tam) {
    const QStringList cadena = manual::cadena_titulo();
    QFont fuente = con_respaldos(cadena.front(), cadena.mid(1));
    fuente.setPointSize(tam != 0 ? tam : tam_titulo());
    // The weight goes apart: no installed family is called "Bahnschrift Bold".
    fuente.setWeight(QFont::Bold);
    return fuente;
}

QFont Fuente::cuerpo(int tam, bool negrita) {
    const QStringList cadena = manual::cadena_texto();
    QFont fuente = con_respaldos(cadena.front(), cadena.mid(1));
    fuente.setPointSize(tam != 0 ? tam : tam_cuerpo());
    if (negrita) {
        fuente.setWeight(QFont::DemiBold);
    }
    return fuente;
}

QFont Fuente::dato(int tam) {
    const QStringList cadena = manual::cadena_mono();
    QFont fuente = con_respaldos(cadena.front(), cadena.mid(1));
    fuente.setPointSize(tam != 0 ? tam : tam_cuerpo());
    return fuente;
}

QString Fuente::pila_css(QStringView rol) {
    for (const auto& [nombre, pila] : manual::TIPOGRAFIAS_CSS()) {
        if (nombre == rol) {
            return pila;
        }
    }
    throw std::out_of_range("tipografía desconocida: '" + rol.toString().toStdString() + "'");
}

double factor() {
    return factor_en_vigor;
}

double fijar_factor(const QVariant& valor) {
    factor_en_vigor = acotar(numero_de(valor).value_or(FACTOR_MINIMO));
    return factor_en_vigor;
}

int escalar(int puntos) {
    const double redondeado = std::nearbyint(static_cast<double>(puntos) * factor_en_vigor);
    if (redondeado < 1.0) {
        return 1;
    }
    if (redondeado > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(redondeado);
}

}  // namespace vendrasil_ui::escala
