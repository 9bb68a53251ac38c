#pragma once

#include <QMetaType>

// Which kind of number a QVariant's type holds, for the table models and the data frame.
namespace vendrasil_ui {

enum class ClaseNumerica { ninguna, con_signo, sin_signo, real };

// Truth values count as signed integers; callers that treat them apart test for them first.
[[nodiscard]] inline ClaseNumerica clase_numerica(int tipo) {
    switch (tipo) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::SChar:
        case QMetaType::Char:
            return ClaseNumerica::con_signo;
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::UChar:
            return ClaseNumerica::sin_signo;
        case QMetaType::Double:
        case QMetaType::Float:
            return ClaseNumerica::real;
        default:
            return ClaseNumerica::ninguna;
    }
}

}  // namespace vendrasil_ui
