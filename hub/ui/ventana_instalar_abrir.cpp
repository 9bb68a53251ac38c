// Installing from an installer file the user picked, and opening an installed tool.
#include "hub/ui/ventana.h"

namespace hub::ui::ventana {

void VentanaHub::_instalar_desde_archivo(const std::optional<std::string>& /*clave*/) {}

std::optional<std::string> VentanaHub::_preguntar_cual(const QString& /*ruta*/) {
    return std::nullopt;
}

void VentanaHub::instalar_archivo(const std::string& /*clave*/, const QString& /*ruta*/) {}

void VentanaHub::abrir_programa(const std::string& /*clave*/) {}

}  // namespace hub::ui::ventana
