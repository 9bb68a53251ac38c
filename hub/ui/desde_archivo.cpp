#include "hub/ui/desde_archivo.h"

#include <cstddef>

#include "hub/nucleo/catalogo.h"
#include "hub/nucleo/texto.h"

namespace hub::ui::desde_archivo {

namespace catalogo = nucleo::catalogo;
using nucleo::texto::como_qstring;

QStringList nombres() {
    QStringList lista;
    for (const auto& app : catalogo::APLICACIONES()) {
        lista << como_qstring(app.nombre);
    }
    return lista;
}

int fila_adivinada(const QString& nombre_de_archivo) {
    const auto* adivinada = catalogo::reconocer(nombre_de_archivo.toStdString());
    if (adivinada == nullptr) {
        return 0;
    }
    const auto& todas = catalogo::APLICACIONES();
    for (std::size_t i = 0; i < todas.size(); ++i) {
        if (todas.at(i).clave == adivinada->clave) {
            return static_cast<int>(i);
        }
    }
    return 0;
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
