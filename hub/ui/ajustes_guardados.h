#pragma once

#include <QVariant>

// What the window reads of the stored settings, in one place.
namespace hub::ui::ajustes_guardados {

// The stored letter-size factor as stored, read by the theme as a number (1.0 when it is not one).
[[nodiscard]] QVariant tamano_de_letra();

// Whether the automatic network pass may ask the update server.
[[nodiscard]] bool buscar_actualizaciones();

}  // namespace hub::ui::ajustes_guardados
