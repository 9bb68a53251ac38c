// The one reader of every JSON text, in each of its readings: no input may crash it or make it
// recurse, what it gives never nests deeper than its limit, unless surrogates are kept every text
// it gives is UTF-8, and the ordered reading accepts exactly what the other one does. The first
// byte chooses the reading; the rest is the text.
#include "plataforma/json_estricto.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

template <class Json>
std::size_t profundidad(const Json& valor) {
    std::size_t mas_honda = 0;
    if (!valor.is_structured()) {
        return 0;
    }
    for (const auto& hijo : valor) {
        mas_honda = std::max(mas_honda, profundidad(hijo));
    }
    return mas_honda + 1;
}

template <class Json>
void revisar(const Json& leido, const plataforma::LecturaJson& lectura) {
    if (profundidad(leido) > lectura.profundidad_maxima) {
        std::abort();
    }
    if (!lectura.conserva_sustitutos) {
        // Dumping checks every text for UTF-8 and throws on the first one that is not.
        (void)leido.dump();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    if (tamano == 0) {
        return 0;
    }
    const unsigned opciones = datos[0];
    const plataforma::LecturaJson lectura{
        .profundidad_maxima = (opciones & 0x20U) != 0 ? 4 : plataforma::PROFUNDIDAD_JSON_MAXIMA,
        .admite_bom = (opciones & 0x01U) != 0,
        .admite_repetidos = (opciones & 0x02U) != 0,
        .conserva_sustitutos = (opciones & 0x04U) != 0,
        .enteros_exactos = (opciones & 0x08U) != 0,
        .admite_no_finitos = (opciones & 0x10U) != 0,
    };
    const std::string_view texto(reinterpret_cast<const char*>(datos) + 1, tamano - 1);
    bool aceptado = false;
    try {
        revisar(plataforma::leer_json(texto, lectura), lectura);
        aceptado = true;
    } catch (const plataforma::NoEsJson&) {
    }
    bool aceptado_en_orden = false;
    try {
        revisar(plataforma::leer_json_ordenado(texto, lectura), lectura);
        aceptado_en_orden = true;
    } catch (const plataforma::NoEsJson&) {
    }
    if (aceptado != aceptado_en_orden) {
        std::abort();
    }
    return 0;
}
