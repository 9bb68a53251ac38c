#include "plataforma/utf8.h"

#include <cstdint>

namespace plataforma::utf8 {
namespace {

struct Tramo {
    std::size_t largo;  // bytes taken, at least 1
    bool valido;
};

// The allowed range of the second byte after each lead byte; later bytes are 80..BF.
struct Forma {
    std::size_t largo;
    std::uint8_t minimo;
    std::uint8_t maximo;
};

Forma forma_de(std::uint8_t inicial) {
    if (inicial < 0x80) {
        return {1, 0, 0};
    }
    if (inicial >= 0xC2 && inicial <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (inicial == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (inicial == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (inicial >= 0xE1 && inicial <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (inicial == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (inicial >= 0xF1 && inicial <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    if (inicial == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {0, 0, 0};
}

// The sequence that starts at `inicio`: a whole well-formed one, or the maximal part of one that
// is ill-formed.
Tramo tramo(std::string_view bytes, std::size_t inicio) {
    const auto inicial = static_cast<std::uint8_t>(bytes[inicio]);
    const Forma forma = forma_de(inicial);
    if (forma.largo == 0) {
        return {1, false};
    }
    for (std::size_t i = 1; i < forma.largo; ++i) {
        if (inicio + i >= bytes.size()) {
            return {i, false};
        }
        const auto byte = static_cast<std::uint8_t>(bytes[inicio + i]);
        const std::uint8_t minimo = i == 1 ? forma.minimo : 0x80;
        const std::uint8_t maximo = i == 1 ? forma.maximo : 0xBF;
        if (byte < minimo || byte > maximo) {
            return {i, false};
        }
    }
    return {forma.largo, true};
}

}  // namespace

std::size_t largo_valido(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const Tramo t = tramo(bytes, i);
        if (!t.valido) {
            return i;
        }
        i += t.largo;
    }
    return i;
}

bool es_valido(std::string_view bytes) {
    return largo_valido(bytes) == bytes.size();
}

std::string reparado(std::string_view bytes) {
    std::string texto;
    texto.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Tramo t = tramo(bytes, i);
        if (t.valido) {
            texto.append(bytes.substr(i, t.largo));
        } else {
            texto.append("\xEF\xBF\xBD");
        }
        i += t.largo;
    }
    return texto;
}

std::string_view primeros(std::string_view texto, std::size_t cuantos) {
    std::size_t vistos = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if ((static_cast<unsigned char>(texto[i]) & 0xC0U) != 0x80U && vistos++ == cuantos) {
            return texto.substr(0, i);
        }
    }
    return texto;
}

}  // namespace plataforma::utf8
