#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Pieces of the plain-text logs as Windows programs write them.
namespace plataforma {

// The current local date and time in a strftime `formato`.
[[nodiscard]] std::string hora_local(const char* formato);

// `texto` with every LF written as CR LF; a CR LF already there stays as it is.
[[nodiscard]] std::string con_fines_de_linea_de_windows(std::string_view texto);

// `texto` (UTF-8) left-aligned and filled with blanks to `ancho` characters; a longer text is
// kept whole.
[[nodiscard]] std::string rellenado(std::string_view texto, std::size_t ancho);

// How many characters (code points) the UTF-8 `texto` holds.
[[nodiscard]] std::size_t caracteres(std::string_view texto);

}  // namespace plataforma
