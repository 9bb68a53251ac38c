// The JSON reader of signed documents and the canonical writer: no input may crash them, and the
// canonical form of what was read must read back to the same canonical form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vendrasil_comun/sobre.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    namespace sobre = vendrasil_comun::sobre;
    const std::string_view texto(reinterpret_cast<const char*>(datos), tamano);
    nlohmann::json leido;
    try {
        leido = sobre::leer_json(texto);
    } catch (const sobre::NoEsJson&) {
        return 0;
    }
    std::string canonico;
    try {
        canonico = sobre::serializar(leido);
    } catch (const sobre::SinFormaCanonica&) {
        return 0;
    }
    if (sobre::serializar(sobre::leer_json(canonico)) != canonico) {
        std::abort();
    }
    return 0;
}
