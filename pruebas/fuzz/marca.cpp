// Colour texts and titles come from style sheets and from users: any bytes must either read as a
// colour or fail with the colour error, and any title must come back without a crash.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "vendrasil_marca/manual.h"

namespace {

namespace manual = vendrasil_marca::manual;

void leer_color(const std::string& texto) {
    try {
        const auto canales = manual::detalle::componentes(texto);
        for (const int canal : {canales.rojo, canales.verde, canales.azul}) {
            if (canal < 0 || canal > 255) {
                std::abort();
            }
        }
        const auto color = manual::mezcla(texto, texto, 0.5);
        if (manual::detalle::componentes(color) != canales) {
            std::abort();
        }
    } catch (const std::invalid_argument& e) {
        const std::string esperado = "«" + texto + "» no es un color: se escribe #RGB o #RRGGBB";
        // what() is a C string: a NUL byte in the input ends it there.
        if (std::string(e.what()) != esperado.c_str()) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    const std::string texto(reinterpret_cast<const char*>(datos), tamano);
    leer_color(texto);
    const QString titulo = QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
    const QString resultado = manual::titulo_espanol(titulo);
    if (resultado.isEmpty() != titulo.trimmed().isEmpty()) {
        std::abort();
    }
    (void)manual::titulo_ventana(titulo, titulo);
    return 0;
}
