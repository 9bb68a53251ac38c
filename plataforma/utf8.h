#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Checking and mending UTF-8 byte strings.
namespace plataforma::utf8 {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF).
[[nodiscard]] bool es_valido(std::string_view bytes);

// How many bytes at the start are well-formed UTF-8: the position of the first ill-formed
// sequence, or the size when there is none.
[[nodiscard]] std::size_t largo_valido(std::string_view bytes);

// The bytes decoded as UTF-8 with every ill-formed sequence (each maximal part of one) replaced
// by U+FFFD; well-formed input comes back unchanged.
[[nodiscard]] std::string reparado(std::string_view bytes);

// The first `cuantos` characters (code points) of a UTF-8 text, never cutting one in half; the
// whole text when it holds fewer.
[[nodiscard]] std::string_view primeros(std::string_view texto, std::size_t cuantos);

}  // namespace plataforma::utf8
