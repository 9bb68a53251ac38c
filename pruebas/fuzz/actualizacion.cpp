// The update kit's reading of a manifest body: parsing, the envelope check and, for a body that
// is an object with a canonical form (as a verified one has), the walk over its entries. Only
// ManifiestoNoFiable may come out; a signature made elsewhere never verifies here.
#include "vendrasil_comun/actualizacion.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vendrasil_comun/sobre.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    namespace detalle = vendrasil_comun::actualizacion::detalle;
    namespace sobre = vendrasil_comun::sobre;
    const std::string_view texto(reinterpret_cast<const char*>(datos), tamano);
    const auto documento = detalle::documento(texto);
    if (!documento) {
        return 0;
    }
    try {
        (void)detalle::abrir_sobre(*documento, sobre::CLAVE_PUBLICA_B64);
    } catch (const vendrasil_comun::actualizacion::ManifiestoNoFiable&) {
    }
    const auto aplicaciones =
        documento->is_object() ? documento->find("aplicaciones") : documento->end();
    if (aplicaciones != documento->end() && aplicaciones->is_array()) {
        try {
            (void)sobre::serializar(*documento);
        } catch (const sobre::SinFormaCanonica&) {
            return 0;
        }
        (void)detalle::novedad_en(*aplicaciones, "brelo");
    }
    return 0;
}
