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

// Writes the uninstall entry of a tool installed in `carpeta`, in the registry folder `registro`.
inline void registrar_en(const std::filesystem::path& registro, const std::string& clave,
                         const std::filesystem::path& carpeta) {
    using plataforma::registro::Valor;
    plataforma::registro::RegistroEnArchivos(registro).poner_valores(
        plataforma::registro::Raiz::usuario_actual,
        R"(Software\Microsoft\Windows\CurrentVersion\Uninstall\)" + clave + "_is1",
        {{"DisplayName", Valor::cadena(clave + " (Vendrasil)")},
         {"DisplayVersion", Valor::cadena("1.0")},
         {"VendrasilProducto", Valor::cadena(clave)},
         {"InstallLocation", Valor::cadena(carpeta.string())}});
}

// A tool installed by hand: `carpeta` gets the program clave.exe, executable, written from
// `guion`, and the registry the entry that names the folder. Gives the program's path.
inline std::filesystem::path instalar_programa(const std::filesystem::path& registro,
                                               const std::filesystem::path& carpeta,
                                               const std::string& clave, const std::string& guion) {
    std::filesystem::create_directories(carpeta);
    std::filesystem::path programa = carpeta / (clave + ".exe");
    escribir_archivo(programa, guion);
    std::filesystem::permissions(programa, std::filesystem::perms::owner_all);
    registrar_en(registro, clave, carpeta);
    return programa;
}

}  // namespace pruebas
