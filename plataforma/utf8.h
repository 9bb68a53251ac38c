#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The one home of UTF-8 decoding, checking, mending, trimming and case folding of the family.
// The decoder and the trim are constexpr: the brand manual computes its colours from texts at
// compile time.
namespace plataforma::utf8 {

// One sequence of a byte string: a whole well-formed one and its code point, or the maximal part
// of an ill-formed one (at least one byte), whose code point is U+FFFD.
struct Secuencia {
    char32_t codigo;
    std::size_t largo;
    bool valida;
};

// The sequence that starts at `inicio` (< bytes.size()). Well-formed means no overlong form, no
// surrogate and nothing past U+10FFFF.
constexpr Secuencia secuencia(std::string_view bytes, std::size_t inicio) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t inicial = byte(inicio);
    if (inicial < 0x80) {
        return {inicial, 1, true};
    }
    // The length after each lead byte and the allowed range of the second byte; later bytes are
    // 80..BF.
    std::size_t largo = 0;
    std::uint8_t minimo = 0x80;
    std::uint8_t maximo = 0xBF;
    char32_t codigo = 0;
    if (inicial >= 0xC2 && inicial <= 0xDF) {
        largo = 2;
        codigo = inicial & 0x1FU;
    } else if (inicial >= 0xE0 && inicial <= 0xEF) {
        largo = 3;
        codigo = inicial & 0x0FU;
        minimo = inicial == 0xE0 ? 0xA0 : 0x80;
        maximo = inicial == 0xED ? 0x9F : 0xBF;
    } else if (inicial >= 0xF0 && inicial <= 0xF4) {
        largo = 4;
        codigo = inicial & 0x07U;
        minimo = inicial == 0xF0 ? 0x90 : 0x80;
        maximo = inicial == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {0xFFFD, 1, false};
    }
    for (std::size_t i = 1; i < largo; ++i) {
        if (inicio + i >= bytes.size()) {
            return {0xFFFD, i, false};
        }
        const std::uint8_t siguiente = byte(inicio + i);
        if (siguiente < (i == 1 ? minimo : 0x80) || siguiente > (i == 1 ? maximo : 0xBF)) {
            return {0xFFFD, i, false};
        }
        codigo = (codigo << 6U) | (siguiente & 0x3FU);
    }
    return {codigo, largo, true};
}

// Unicode White_Space.
constexpr bool es_espacio_blanco(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The UTF-8 text without Unicode white space at either end. Bytes that are not UTF-8 are never
// white space: an overlong "\xC0\xA0" must not pass for a blank.
constexpr std::string_view recortar(std::string_view texto) {
    while (!texto.empty()) {
        const Secuencia primera = secuencia(texto, 0);
        if (!primera.valida || !es_espacio_blanco(primera.codigo)) {
            break;
        }
        texto.remove_prefix(primera.largo);
    }
    while (!texto.empty()) {
        // The last sequence starts at most three continuation bytes before the end.
        std::size_t inicio = texto.size() - 1;
        while (inicio > 0 && texto.size() - inicio < 4 &&
               (static_cast<std::uint8_t>(texto[inicio]) & 0xC0U) == 0x80) {
            --inicio;
        }
        const Secuencia ultima = secuencia(texto, inicio);
        if (!ultima.valida || ultima.largo != texto.size() - inicio ||
            !es_espacio_blanco(ultima.codigo)) {
            break;
        }
        texto.remove_suffix(ultima.largo);
    }
    return texto;
}

// The text folded so that two texts equal without regard to letter case fold alike (Unicode
// case folding; ASCII alone is folded without leaving this function).
[[nodiscard]] std::string plegar(std::string_view texto);

// The text in lower case (Unicode lower-case mapping; ASCII alone without leaving this function).
[[nodiscard]] std::string minusculas(std::string_view texto);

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
