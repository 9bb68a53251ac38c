#pragma once

#include <QAnyStringView>
#include <QColor>
#include <QFont>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <string_view>

#include "vendrasil_marca/manual.h"

// The interface's vocabulary over the brand manual: colour roles, spacing steps, the corner
// radius, the type scale and the one letter-size factor of the process.
namespace vendrasil_ui::escala {

namespace detalle {

constexpr QLatin1String latin1(std::string_view texto) {
    return QLatin1String(texto.data(), static_cast<qsizetype>(texto.size()));
}

constexpr QLatin1String latin1(const vendrasil_marca::manual::ColorHex& color) {
    return latin1(color.texto());
}

}  // namespace detalle

// The colour roles: the interface's names for the manual's colours, each a text "#RRGGBB".
// Several roles share one colour of the manual.
struct Color {
    Color() = delete;

    // Cards, fields, lists and tables are the page white; a card is told apart by its border.
    static constexpr QLatin1String FONDO = detalle::latin1(vendrasil_marca::manual::COLOR_FONDO);
    static constexpr QLatin1String SUPERFICIE =
        detalle::latin1(vendrasil_marca::manual::COLOR_FONDO);
    static constexpr QLatin1String SUPERFICIE_ALT =
        detalle::latin1(vendrasil_marca::manual::SUPERFICIE);
    static constexpr QLatin1String BORDE = detalle::latin1(vendrasil_marca::manual::BORDE);
    static constexpr QLatin1String BORDE_FUERTE =
        detalle::latin1(vendrasil_marca::manual::ACENTO_BORDE);
    static constexpr QLatin1String TEXTO = detalle::latin1(vendrasil_marca::manual::TEXTO);
    static constexpr QLatin1String TEXTO_SUAVE =
        detalle::latin1(vendrasil_marca::manual::TEXTO_SUAVE);
    static constexpr QLatin1String TEXTO_TENUE =
        detalle::latin1(vendrasil_marca::manual::TEXTO_TENUE);
    static constexpr QLatin1String TEXTO_INVERSO =
        detalle::latin1(vendrasil_marca::manual::COLOR_FONDO);
    static constexpr QLatin1String DESACTIVADO =
        detalle::latin1(vendrasil_marca::manual::DESACTIVADO);
    static constexpr QLatin1String ACENTO = detalle::latin1(vendrasil_marca::manual::COLOR_ACENTO);
    static constexpr QLatin1String ACENTO_VIVO =
        detalle::latin1(vendrasil_marca::manual::ACENTO_VIVO);
    static constexpr QLatin1String ACENTO_HOVER =
        detalle::latin1(vendrasil_marca::manual::ACENTO_OSCURO);
    static constexpr QLatin1String ACENTO_SUAVE =
        detalle::latin1(vendrasil_marca::manual::ACENTO_CLARO);
    static constexpr QLatin1String MARCA = detalle::latin1(vendrasil_marca::manual::ACENTO_OSCURO);
    static constexpr QLatin1String SOBRE_MARCA =
        detalle::latin1(vendrasil_marca::manual::SOBRE_ACENTO);
    static constexpr QLatin1String SOBRE_MARCA_TENUE =
        detalle::latin1(vendrasil_marca::manual::SOBRE_ACENTO_TENUE);
    static constexpr QLatin1String EXITO = detalle::latin1(vendrasil_marca::manual::OK);
    static constexpr QLatin1String EXITO_SUAVE = detalle::latin1(vendrasil_marca::manual::OK_FONDO);
    static constexpr QLatin1String EXITO_PULSADO =
        detalle::latin1(vendrasil_marca::manual::OK_PULSADO);
    static constexpr QLatin1String AVISO = detalle::latin1(vendrasil_marca::manual::AVISO);
    static constexpr QLatin1String AVISO_SUAVE =
        detalle::latin1(vendrasil_marca::manual::AVISO_FONDO);
    static constexpr QLatin1String AVISO_PULSADO =
        detalle::latin1(vendrasil_marca::manual::AVISO_PULSADO);
    static constexpr QLatin1String ERROR = detalle::latin1(vendrasil_marca::manual::ERROR);
    static constexpr QLatin1String ERROR_SUAVE =
        detalle::latin1(vendrasil_marca::manual::ERROR_FONDO);
    static constexpr QLatin1String ERROR_PULSADO =
        detalle::latin1(vendrasil_marca::manual::ERROR_PULSADO);
    static constexpr QLatin1String NEUTRO = detalle::latin1(vendrasil_marca::manual::TEXTO_TENUE);
    static constexpr QLatin1String MARCADOR =
        detalle::latin1(vendrasil_marca::manual::MARCADOR_FONDO);
    static constexpr QLatin1String MARCADOR_TEXTO =
        detalle::latin1(vendrasil_marca::manual::MARCADOR_TEXTO);

    // A colour text as a QColor, for painting outside the style sheet; a text that is no colour
    // gives an invalid QColor.
    [[nodiscard]] static QColor q(QAnyStringView valor);
};

// Spacing steps in pixels, multiples of the manual's grid unit. They do not follow the letter
// size. There is no five-unit step.
struct Espacio {
    Espacio() = delete;

  private:
    static constexpr int U = vendrasil_marca::manual::UNIDAD;

  public:
    static constexpr int XS = U;
    static constexpr int SM = 2 * U;
    static constexpr int MD = 3 * U;
    static constexpr int LG = 4 * U;
    static constexpr int XL = 6 * U;
    static constexpr int XXL = 8 * U;
};

// The corner radius in pixels.
inline constexpr int RADIO = vendrasil_marca::manual::RADIO;

// The type scale in points and the fonts built from it. A size given to titulo, cuerpo or dato is
// used as given; 0 means the role's size at the factor in force.
struct Fuente {
    Fuente() = delete;

    static constexpr QLatin1String FAMILIA = detalle::latin1(vendrasil_marca::manual::FUENTE_TEXTO);
    static constexpr QLatin1String MONO = detalle::latin1(vendrasil_marca::manual::FUENTE_MONO);
    static constexpr QLatin1String FAMILIA_TITULO =
        detalle::latin1(vendrasil_marca::manual::FUENTE_TITULO);
    static constexpr int TAM_TITULO = vendrasil_marca::manual::TAM_H1;
    static constexpr int TAM_SUBTITULO = vendrasil_marca::manual::TAM_H2;
    static constexpr int TAM_CUERPO = vendrasil_marca::manual::TAM_CUERPO;
    static constexpr int TAM_MINI = vendrasil_marca::manual::TAM_MINI;

    // The four sizes scaled by the factor in force at the call.
    [[nodiscard]] static int tam_titulo();
    [[nodiscard]] static int tam_subtitulo();
    [[nodiscard]] static int tam_cuerpo();
    [[nodiscard]] static int tam_mini();

    // The title face in bold.
    [[nodiscard]] static QFont titulo(int tam = 0);
    // The text face, semibold when negrita.
    [[nodiscard]] static QFont cuerpo(int tam = 0, bool negrita = false);
    // The monospaced face for figures and data, at the body size unless told otherwise.
    [[nodiscard]] static QFont dato(int tam = 0);

    // The manual's CSS font stack of a typeface role ("display", "cuerpo", "util", "mono"),
    // unchanged. A role the manual does not have fails with std::out_of_range.
    [[nodiscard]] static QString pila_css(QStringView rol);

  private:
    static QFont con_respaldos(const QString& principal, const QStringList& respaldos);
};

inline constexpr double FACTOR_MINIMO = 1.0;
inline constexpr double FACTOR_MAXIMO = 2.5;

// The letter-size factor in force: how much the letters are enlarged right now.
[[nodiscard]] double factor();

// Sets the factor from a value of any kind as it comes from settings (a number, a text, a truth
// value, nothing, a list, a record), bounded to FACTOR_MINIMO..FACTOR_MAXIMO, and returns the
// factor left in force. Never fails: what cannot be read as a number counts as FACTOR_MINIMO.
double fijar_factor(const QVariant& valor);

// A size of the manual in points multiplied by the factor in force, rounded half to even, at
// least 1.
[[nodiscard]] int escalar(int puntos);

}  // namespace vendrasil_ui::escala
