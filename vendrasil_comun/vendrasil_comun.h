#pragma once

// The foundation's common surface, in its order: file operations, the technical log and the
// user-data folders. Its other modules are included by their own names.
#include <string_view>

#include "vendrasil_comun/archivos.h"
#include "vendrasil_comun/registro.h"
#include "vendrasil_comun/rutas.h"

namespace vendrasil_comun {

inline constexpr std::string_view VERSION = "1.0.0";

}  // namespace vendrasil_comun
