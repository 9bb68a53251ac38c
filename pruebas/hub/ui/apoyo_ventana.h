#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "plataforma/registro.h"
#include "pruebas/apoyo/apoyo.h"

namespace pruebas {

// A registry and an application-data folder of one test's own, with tools written into the
// registry as their installers would write them.
class EquipoDePrueba {
  public:
    // Writes the uninstall entry of a catalogue tool under the current user.
    void instalar(const std::string& clave, const std::string& nombre, const std::string& version) {
        using plataforma::registro::Valor;
        plataforma::registro::RegistroEnArchivos(registro_ruta())
            .poner_valores(
                plataforma::registro::Raiz::usuario_actual,
                R"(Software\Microsoft\Windows\CurrentVersion\Uninstall\)" + nombre + "_is1",
                {{"DisplayName", Valor::cadena(nombre + " (Vendrasil)")},
                 {"DisplayVersion", Valor::cadena(version)},
                 {"VendrasilProducto", Valor::cadena(clave)}});
    }

    [[nodiscard]] std::filesystem::path registro_ruta() const { return carpeta_ / "registro"; }
    [[nodiscard]] std::filesystem::path hub() const {
        return carpeta_ / "datos" / "Vendrasil" / "Hub";
    }

    // The messages of the hub log, without their date, time and level.
    [[nodiscard]] std::vector<std::string> bitacora() const {
        std::vector<std::string> mensajes;
        std::istringstream texto(
            std::filesystem::exists(hub() / "hub.log") ? leer_archivo(hub() / "hub.log") : "");
        for (std::string linea; std::getline(texto, linea);) {
            if (linea.ends_with('\r')) {
                linea.pop_back();
            }
            if (linea.size() > 26 && linea[4] == '-' && linea[10] == 'T') {
                mensajes.push_back(linea.substr(26));
            }
        }
        return mensajes;
    }

  private:
    CarpetaTemporal carpeta_;
    VariableTemporal registro_{"VENDRASIL_REGISTRO", (carpeta_ / "registro").string()};
    VariableTemporal datos_{"APPDATA", (carpeta_ / "datos").string()};
};

}  // namespace pruebas
