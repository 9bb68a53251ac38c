#pragma once

#include <QString>
#include <string_view>

// Code points into QString. Qt's own UTF-32 reading takes a U+FEFF at the start of a text for a
// byte-order mark and drops it, so a text built one code point at a time lost every U+FEFF it
// held; these keep each code point as it is.
namespace plataforma::puntos {

void anadir(QString& texto, char32_t punto);

[[nodiscard]] QString a_qstring(std::u32string_view puntos);

}  // namespace plataforma::puntos
