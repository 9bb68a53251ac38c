#pragma once

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// informe-deps CARPETA_DE_COMPILACION INFORME.xml
// Writes the build report the change guard reads: one element `module` with the attribute
// `source_path` for every source file and header that an object of a Ninja build tree consumed,
// as Ninja's dependency log records them, made absolute against the build folder.
namespace herramientas::informe_deps {

inline constexpr int BIEN = 0;
// Ninja could not tell, or the report could not be written.
inline constexpr int FALLO = 1;
inline constexpr int USO = 2;

int ejecutar(const std::vector<std::string>& argumentos, std::ostream& salida, std::ostream& error);

// The consumed files in the output of `ninja -t deps`: the indented lines under each object.
[[nodiscard]] std::set<std::string> consumidos(std::string_view salida_de_ninja,
                                               const std::filesystem::path& carpeta);

// The report's XML. std::invalid_argument for a path that XML cannot hold (not UTF-8, or with a
// control character other than tab, line feed and carriage return).
[[nodiscard]] std::string informe(const std::set<std::string>& archivos);

}  // namespace herramientas::informe_deps
