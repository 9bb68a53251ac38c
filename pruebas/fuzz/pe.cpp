// Reads arbitrary bytes as a Windows executable: headers, resource directory, icon group, icons
// and the declared version. Only the documented errors may come out.
#include <cstddef>
#include <cstdint>
#include <span>

#include "plataforma/error_windows.h"
#include "plataforma/recursos_pe.h"
#include "vendrasil_comun/entregable.h"
#include "vendrasil_comun/icono.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    const auto bytes = std::as_bytes(std::span(datos, tamano));
    (void)vendrasil_comun::entregable::detalle::version_declarada(bytes);
    try {
        const plataforma::recursos_pe::LectorPE lector(bytes, "fuzz");
        constexpr std::uint16_t RT_VERSION = 16;
        (void)lector.recursos(RT_VERSION);
        const auto versiones = lector.nombres(RT_VERSION);
        if (!versiones.empty()) {
            (void)lector.datos(RT_VERSION, versiones.front());
        }
        (void)vendrasil_comun::icono::detalle::imagenes_del_lector(lector);
    } catch (const plataforma::ErrorWindows&) {
    } catch (const vendrasil_comun::icono::IconoMalFormado&) {
    }
    return 0;
}
