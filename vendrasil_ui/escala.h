#pragma once

#include <QVariant>

// The interface's vocabulary over the brand manual: colour roles, spacing steps, the corner
// radius, the type scale and the one letter-size factor of the process.
namespace vendrasil_ui::escala {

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
