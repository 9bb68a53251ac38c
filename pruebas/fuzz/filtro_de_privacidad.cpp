// Arbitrary messages through the technical log's privacy filter: whatever comes in, no drive or
// network path survives, and cleaning what was already cleaned changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vendrasil_comun/registro.h"

namespace {

bool es_letra(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool queda_una_ruta(const std::string& texto) {
    if (texto.find("\\\\") != std::string::npos) {
        return true;
    }
    for (std::size_t i = 0; i + 2 < texto.size(); ++i) {
        if (es_letra(texto[i]) && texto[i + 1] == ':' &&
            (texto[i + 2] == '\\' || texto[i + 2] == '/')) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    const std::string mensaje(reinterpret_cast<const char*>(datos), tamano);
    const std::string limpio = vendrasil_comun::registro::detalle::limpio(mensaje);
    if (queda_una_ruta(limpio) || vendrasil_comun::registro::detalle::limpio(limpio) != limpio) {
        std::abort();
    }
    return 0;
}
