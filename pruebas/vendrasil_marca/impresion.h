#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Failed expectations print Qt texts as text, not as arrays of code units.
inline void PrintTo(const QString& texto, std::ostream* salida) {
    *salida << '"' << texto.toStdString() << '"';
}

inline void PrintTo(const QStringList& textos, std::ostream* salida) {
    *salida << '{';
    for (const auto& texto : textos) {
        PrintTo(texto, salida);
        *salida << ", ";
    }
    *salida << '}';
}
