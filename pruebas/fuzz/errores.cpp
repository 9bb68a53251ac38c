// Exercises the report of an exception with arbitrary messages.
#include <cstddef>
#include <cstdint>
#include <string>

#include "vendrasil_comun/errores.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    const std::string mensaje(reinterpret_cast<const char*>(datos), tamano);
    const vendrasil_comun::Error error(mensaje);
    (void)vendrasil_comun::texto_de_error(error);
    return 0;
}
