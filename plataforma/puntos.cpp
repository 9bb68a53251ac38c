/*
 * Builds UTF-16 text one code point at a time: a_qstring passes each one to anadir, which appends
 * one or two units.
 */
#include "plataforma/puntos.h"

#include <QChar>

namespace plataforma::puntos {

void anadir(QString& texto, char32_t punto) {
    if (QChar::requiresSurrogates(punto)) {
        // U+1F600 becomes D83D, then DE00; the high half must come first.
        texto += QChar(QChar::highSurrogate(punto));
        texto += QChar(QChar::lowSurrogate(punto));
    } else {
        texto += QChar(static_cast<char16_t>(punto));
    }
}

QString a_qstring(std::u32string_view puntos) {
    QString texto;
    texto.reserve(static_cast<qsizetype>(puntos.size()));
    for (const char32_t punto : puntos) {
        anadir(texto, punto);
    }
    return texto;
}

}  // namespace plataforma::puntos
