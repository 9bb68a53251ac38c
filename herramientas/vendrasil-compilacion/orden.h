#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "vendrasil_comun/compilacion.h"

// vendrasil-compilacion foto --salida FOTO.json [--raiz CARPETA] [--paquete NOMBRE]...
// vendrasil-compilacion exigir --foto FOTO.json [--raiz CARPETA] [--informe INFORME.xml]
// The two steps of the change guard around a build. `foto` writes the snapshot of the shared
// packages to a file and prints its one-line description; `exigir` takes the later snapshot and
// fails when a file the executable consumed changed in between.
namespace herramientas::vendrasil_compilacion {

inline constexpr int BIEN = 0;
// The snapshot file could not be written or read.
inline constexpr int FALLO = 1;
inline constexpr int USO = 2;
// A shared file the executable consumed changed: the executable must not be delivered.
inline constexpr int CAMBIO = 3;

int ejecutar(const std::vector<std::string>& argumentos, std::ostream& salida, std::ostream& error);

// The snapshot file: a JSON document {"fotos": [{"paquete", "commit", "sucio", "huellas"}...]}.
[[nodiscard]] std::string a_texto(const vendrasil_comun::compilacion::Foto& fotos);
// std::invalid_argument when the text is not one.
[[nodiscard]] vendrasil_comun::compilacion::Foto de_texto(const std::string& texto);

}  // namespace herramientas::vendrasil_compilacion
