// Reads arbitrary bytes as a Windows executable: headers, resource directory, icon group, icons
// and the declared version. Only the documented errors may come out.
#include "pruebas/fuzz/pe.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    const plataforma::BytesEnMemoria fuente(std::as_bytes(std::span(datos, tamano)));
    pruebas::fuzz::leer_como_pe(fuente);
    return 0;
}
