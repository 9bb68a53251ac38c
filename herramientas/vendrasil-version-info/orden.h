#pragma once

#include <ostream>
#include <string>
#include <vector>

// vendrasil-version-info [--rc] --modulo TEXTO --version VERSION --archivo NOMBRE DESTINO
// Writes the version information of one executable: the packaging step's text description, or
// with --rc the resource script a resource compiler turns into its VERSIONINFO resource.
namespace herramientas::vendrasil_version_info {

inline constexpr int BIEN = 0;
// A version or value that cannot go into the version information, or a file that cannot be
// written.
inline constexpr int FALLO = 1;
inline constexpr int USO = 2;

int ejecutar(const std::vector<std::string>& argumentos, std::ostream& salida, std::ostream& error);

}  // namespace herramientas::vendrasil_version_info
