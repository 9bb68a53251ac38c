#pragma once

#include <QString>
#include <string_view>

// UTF-8 text as Qt holds it, for the hub's modules that hand texts to Qt. Trimming and letter
// case live in plataforma/utf8.h.
namespace hub::nucleo::texto {

[[nodiscard]] inline QString como_qstring(std::string_view texto) {
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

}  // namespace hub::nucleo::texto
