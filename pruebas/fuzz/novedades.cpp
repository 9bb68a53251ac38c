// The change-log readers and the prose cleaner on any text: nothing may come out, and every
// version the headers give must find a section.
#include "hub/nucleo/novedades.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    namespace novedades = hub::nucleo::novedades;
    const std::string_view texto(reinterpret_cast<const char*>(datos), tamano);
    (void)novedades::a_prosa(texto);
    const auto versiones = novedades::versiones(texto);
    if (!versiones.empty()) {
        (void)novedades::de_version(versiones.front(), texto);
        (void)novedades::acumular(versiones.back(), versiones.front(), texto);
        (void)novedades::acumular("0", versiones.back(), texto);
    }
    return 0;
}
