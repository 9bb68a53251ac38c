// Reads arbitrary bytes as a Windows executable: headers, resource directory, icon group, icons
// and the declared version. Only the documented errors may come out.
#include <cstddef>
#include <cstdint>
#include <span>

#include "plataforma/archivo_de_lectura.h"
#include "plataforma/error_windows.h"
#include "plataforma/recursos_pe.h"
#include "vendrasil_comun/entregable.h"
#include "vendrasil_comun/icono.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    const auto bytes = std::as_bytes(std::span(datos, tamano));
    (void)vendrasil_comun::entregable::detalle::version_declarada(bytes);
    try {
        const plataforma::BytesEnMemoria fuente(bytes);
        const plataforma::recursos_pe::LectorPE lector(fuente, "fuzz");
        constexpr std::uint16_t RT_VERSION = 16;
        (void)lector.numerados(RT_VERSION);
        lector.nombres(RT_VERSION, [&](const plataforma::recursos_pe::Nombre& nombre) {
            (void)lector.datos(RT_VERSION, nombre);
            return true;
        });
        (void)vendrasil_comun::icono::detalle::imagenes_del_lector(lector);
    } catch (const plataforma::ErrorWindows&) {
    } catch (const vendrasil_comun::icono::IconoMalFormado&) {
    }
    return 0;
}
