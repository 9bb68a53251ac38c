// The compiler's build report, written by a program outside the house: no input may crash its
// reader, and what it gives never holds a placeholder path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vendrasil_comun/compilacion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    const std::string_view bytes(reinterpret_cast<const char*>(datos), tamano);
    const auto consumidos = vendrasil_comun::compilacion::detalle::consumidos_en(bytes);
    if (consumidos) {
        for (const auto& ruta : *consumidos) {
            if (ruta.empty()) {
                std::abort();
            }
        }
    }
    return 0;
}
