#pragma once

#include <cstdint>
#include <optional>

#include "plataforma/archivo_de_lectura.h"
#include "plataforma/error_windows.h"
#include "plataforma/recursos_pe.h"
#include "vendrasil_comun/entregable.h"
#include "vendrasil_comun/icono.h"

namespace pruebas::fuzz {

// Reads a source as a Windows executable the way the product does: headers, the resources of
// one type with a look-up of one name, the icon group with its icons and the declared version.
// Only the documented errors may come out. Linear in the size of the input, like the product's
// own callers: one look-up per type, never one per name visited, which re-reads the whole
// directory each time.
inline void leer_como_pe(const plataforma::Fuente& fuente) {
    (void)vendrasil_comun::entregable::detalle::version_declarada(fuente);
    try {
        const plataforma::recursos_pe::LectorPE lector(fuente, "fuzz");
        constexpr std::uint16_t RT_VERSION = 16;
        for (const auto& [id, trozo] : lector.numerados(RT_VERSION)) {
            if (trozo) {
                (void)lector.leer(*trozo);
            }
        }
        std::optional<plataforma::recursos_pe::Nombre> primero;
        lector.nombres(RT_VERSION, [&](const plataforma::recursos_pe::Nombre& nombre) {
            if (!primero) {
                primero = nombre;
            }
            return true;
        });
        if (primero) {
            (void)lector.datos(RT_VERSION, *primero);
        }
        (void)vendrasil_comun::icono::detalle::imagenes_del_lector(lector);
    } catch (const plataforma::ErrorWindows&) {
    } catch (const vendrasil_comun::icono::IconoMalFormado&) {
    }
}

}  // namespace pruebas::fuzz
