// Reads arbitrary bytes as a .ico file. Only the format error may come out.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vendrasil_comun/icono.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    try {
        (void)vendrasil_comun::icono::detalle::imagenes_de_bytes_ico(
            std::as_bytes(std::span(datos, tamano)));
    } catch (const vendrasil_comun::icono::IconoMalFormado&) {
    }
    return 0;
}
