// The manifest reader on any body: only ManifiestoInvalido may come out. A signature made
// elsewhere never verifies here, so an input that is a JSON object is also walked as the
// `contenido` of a verified manifest, to reach the reading of its entries.
#include "hub/nucleo/manifiesto.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vendrasil_comun/sobre.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    namespace manifiesto = hub::nucleo::manifiesto;
    const std::string_view texto(reinterpret_cast<const char*>(datos), tamano);
    try {
        (void)manifiesto::leer(texto);
    } catch (const manifiesto::ManifiestoInvalido&) {
    }
    try {
        const auto contenido = vendrasil_comun::sobre::leer_json(texto);
        if (contenido.is_object()) {
            (void)manifiesto::detalle::publicadas(contenido);
        }
    } catch (const vendrasil_comun::sobre::NoEsJson&) {
    }
    return 0;
}
