/*
 * Builds pieces of log text as fresh strings and keeps no state between calls. Padding takes its
 * measure from the code point counter, not from the byte size.
 */
#include "plataforma/texto_plano.h"

#include <ctime>

namespace plataforma {

std::string hora_local(const char* formato) {
    const std::time_t ahora = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&ahora, &local);
    // When the result and its terminator do not fit in these 64 bytes, strftime returns 0 and the
    // caller gets an empty string.
    char texto[64];
    const auto largo = std::strftime(texto, sizeof texto, formato, &local);
    return {texto, largo};
}

std::string con_fines_de_linea_de_windows(std::string_view texto) {
    std::string resultado;
    resultado.reserve(texto.size() + 2);
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '\n' && (i == 0 || texto[i - 1] != '\r')) {
            resultado += '\r';
        }
        resultado += texto[i];
    }
    return resultado;
}

std::size_t caracteres(std::string_view texto) {
    std::size_t cuantos = 0;
    for (const char c : texto) {
        // Continuation bytes of UTF-8 are 10xxxxxx.
        cuantos += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
    }
    return cuantos;
}

std::string rellenado(std::string_view texto, std::size_t ancho) {
    std::string resultado(texto);
    const std::size_t largo = caracteres(texto);
    // "año" is 4 bytes but 3 characters, so a width of 5 adds 2 blanks. The test also keeps the
    // unsigned subtraction from wrapping.
    if (largo < ancho) {
        resultado.append(ancho - largo, ' ');
    }
    return resultado;
}

}  // namespace plataforma
