#include "hub/ui/ajustes_guardados.h"

#include <QString>
#include <string>

#include "hub/nucleo/ajustes.h"

namespace hub::ui::ajustes_guardados {
namespace {

namespace ajustes = nucleo::ajustes;

// The stored value of `clave`; a JSON null when the settings lack it.
ajustes::Valor guardado(std::string_view clave) {
    const ajustes::Ajustes leidos = ajustes::leer();
    const auto encontrado = leidos.find(clave);
    return encontrado != leidos.end() ? encontrado->second : ajustes::Valor();
}

}  // namespace

QVariant tamano_de_letra() {
    // A hand-edited file may hold the factor as a text or a truth value; the theme reads each
    // kind, and anything else as the smallest size.
    const ajustes::Valor valor = guardado(ajustes::TAMANO_DE_LETRA);
    if (valor.is_number()) {
        return valor.get<double>();
    }
    if (valor.is_string()) {
        return QString::fromStdString(valor.get<std::string>());
    }
    if (valor.is_boolean()) {
        return valor.get<bool>();
    }
    return {};
}

bool buscar_actualizaciones() {
    // The settings fill a missing key with its default, true; a hand-edited value of another
    // type is not a yes.
    return guardado(ajustes::BUSCAR_ACTUALIZACIONES) == true;
}

}  // namespace hub::ui::ajustes_guardados
