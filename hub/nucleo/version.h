#pragma once

#include <string_view>

#include "vendrasil/ajustes_compilacion.h"

namespace hub {

// The version of the running hub, three dot-separated numbers.
inline constexpr std::string_view VERSION = vendrasil::compilacion::VERSION_HUB;

}  // namespace hub
