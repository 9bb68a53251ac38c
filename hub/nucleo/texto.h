#pragma once

#include <QString>
#include <string>
#include <string_view>

// Text helpers shared by the hub's core modules: UTF-8 in and out, Unicode rules in between.
namespace hub::nucleo::texto {

[[nodiscard]] inline QString como_qstring(std::string_view texto) {
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

// Without white space at either end.
[[nodiscard]] inline std::string recortado(std::string_view texto) {
    return como_qstring(texto).trimmed().toStdString();
}

[[nodiscard]] inline std::string en_minusculas(std::string_view texto) {
    return como_qstring(texto).toLower().toStdString();
}

}  // namespace hub::nucleo::texto
