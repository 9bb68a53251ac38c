#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

// The diagnosis file diagnostico_hub.txt: what the hub sees of the registry (and, from the
// command line, of its trust roots), written for a person to read and pass on.
namespace hub::nucleo::diagnostico {

inline constexpr const char* ARCHIVO = "diagnostico_hub.txt";

// The report as indented JSON: one member or item per line, two blanks per level, CR LF line
// ends, keys in the report's order, characters outside ASCII as they are (ill-formed UTF-8
// replaced by U+FFFD), empty lists as "[]". No final line end.
[[nodiscard]] std::string como_texto(const nlohmann::ordered_json& informe);

// The folder of the file: APPDATA (or its counterpart here) when it is set and not empty, else
// the folder of the hub log when APPDATA is empty, else the home folder; then Vendrasil/Hub.
[[nodiscard]] std::filesystem::path carpeta();

// Writes the report and one line end to the file, creating its folder; returns the file's path.
// std::system_error when the folder or the file cannot be made or written.
std::filesystem::path guardar(const nlohmann::ordered_json& informe);

}  // namespace hub::nucleo::diagnostico
