// The checker takes whatever bytes a portfolio holds: every prepared text must keep the raw text's
// characters and its line feeds where they were, so that a line and a column found in it point at
// the same spot of the raw text; and the rules must get through any text.
#include "vendrasil_marca/vigilante.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

namespace vigilante = vendrasil_marca::vigilante;

// The positions, in characters, of the line feeds, and the number of characters.
std::vector<qsizetype> forma(const QString& texto) {
    std::vector<qsizetype> saltos;
    qsizetype caracter = 0;
    for (const char32_t c : texto.toUcs4()) {
        if (c == U'\n') {
            saltos.push_back(caracter);
        }
        ++caracter;
    }
    saltos.push_back(caracter);
    return saltos;
}

void igual_forma(const QString& crudo, const QString& preparado) {
    if (forma(crudo) != forma(preparado)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    const QString texto =
        vigilante::decodificar(std::string_view(reinterpret_cast<const char*>(datos), tamano));
    for (const char* sufijo : {".cpp", ".js", ".css", ".html", ".xaml"}) {
        const QString sin_comentarios =
            vigilante::sin_comentarios(texto, QString::fromLatin1(sufijo));
        igual_forma(texto, sin_comentarios);
        if (vigilante::es_fuente_cpp(QString::fromLatin1(sufijo))) {
            igual_forma(texto, vigilante::prosa(sin_comentarios));
            igual_forma(texto, vigilante::sin_cadenas_crudas(sin_comentarios));
        }
        for (const auto& falta :
             vigilante::detalle::revisar_texto(texto, QString::fromLatin1(sufijo),
                                               QStringLiteral("app"), QStringLiteral("x"), {})) {
            if (falta.linea < 1 || falta.contexto.isEmpty()) {
                std::abort();
            }
        }
    }
    return 0;
}
