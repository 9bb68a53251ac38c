#include "hub/ui/desde_archivo.h"

#include <QSet>
#include <cstddef>

#include "hub/nucleo/catalogo.h"
#include "hub/nucleo/texto.h"
#include "vendrasil_marca/manual.h"

namespace hub::ui::desde_archivo {

namespace catalogo = nucleo::catalogo;
using nucleo::texto::como_qstring;

namespace {

// Compared without letter case or accents, as the catalogue's patterns recognise "Dúnio" and
// "DUNIO" alike.
QString plegada(const QString& palabra) {
    return vendrasil_marca::manual::sin_tildes(palabra);
}

// The folded runs of letters of a file name; an accent written as a combining mark stays inside
// its word.
QSet<QString> palabras_de(const QString& nombre) {
    QSet<QString> palabras;
    QString palabra;
    for (const QChar letra : nombre) {
        if (letra.isLetter() || letra.isMark()) {
            palabra += letra;
        } else if (!palabra.isEmpty()) {
            palabras.insert(plegada(palabra));
            palabra.clear();
        }
    }
    if (!palabra.isEmpty()) {
        palabras.insert(plegada(palabra));
    }
    return palabras;
}

// The tool's own word: its card name up to the first blank ("Brelo 2.0" is Brelo).
QString palabra_de_la_herramienta(const catalogo::Aplicacion& app) {
    return plegada(como_qstring(app.nombre).section(u' ', 0, 0));
}

}  // namespace

QStringList nombres() {
    QStringList lista;
    for (const auto& app : catalogo::APLICACIONES()) {
        lista << como_qstring(app.nombre);
    }
    return lista;
}

std::optional<int> fila_adivinada(const QString& nombre_de_archivo) {
    const QSet<QString> palabras = palabras_de(nombre_de_archivo);
    std::optional<int> fila;
    const auto& todas = catalogo::APLICACIONES();
    for (std::size_t i = 0; i < todas.size(); ++i) {
        if (palabras.contains(palabra_de_la_herramienta(todas.at(i)))) {
            if (fila) {
                return std::nullopt;
            }
            fila = static_cast<int>(i);
        }
    }
    return fila;
}

std::optional<std::string> clave_de_nombre(const QString& nombre) {
    for (const auto& app : catalogo::APLICACIONES()) {
        if (como_qstring(app.nombre) == nombre) {
            return app.clave;
        }
    }
    return std::nullopt;
}

QString nombre_de(const std::string& clave) {
    const auto* app = catalogo::por_clave(clave);
    return como_qstring(app != nullptr ? app->nombre : clave);
}

}  // namespace hub::ui::desde_archivo
