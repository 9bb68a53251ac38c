// Exercises the report of an exception with arbitrary messages.
#include "vendrasil_comun/errores.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    const std::string mensaje(reinterpret_cast<const char*>(datos), tamano);
    const vendrasil_comun::Error error(mensaje);
    (void)vendrasil_comun::texto_de_error(error);
    return 0;
}
