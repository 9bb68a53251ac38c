#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What a simulated installer does, as its JSON script tells it:
//
// {"nombre": "Miravol",                       folder name under APPDATA/Programs
//  "entrada": "Miravol_is1",                  uninstall key to write; absent or null: none
//  "valores": {"DisplayName": "Miravol", "DisplayVersion": "1.4.0",
//              "VendrasilProducto": "miravol"},   texts (REG_SZ) or numbers (REG_DWORD);
//                                             "{app}" in a text stands for the install folder
//  "archivos": [{"nombre": "Miravol.exe", "programa": true, "texto": "#!/bin/sh\n..."}],
//  "codigo": 0,                               exit code
//  "demora": 0.5,                             seconds before installing anything
//  "hijo": 30,                                seconds a child started first lives on, also
//                                             after the installer has ended
//  "guardia": "VendrasilMuestra",             the program's running guard (Inno Setup's
//                                             AppMutex): while it is held, nothing is installed
//                                             and the installer ends with 1
//  "mensaje": "..."}                          message box shown at the end, when not suppressed
namespace inno_simulado {

class GuionInvalido : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Archivo {
    std::string nombre;
    std::string texto;
    bool programa = false;  // a native program: written executable
};

using Dato = std::variant<std::string, std::uint32_t>;

struct Guion {
    std::string nombre;
    std::optional<std::string> entrada;
    std::vector<std::pair<std::string, Dato>> valores;
    std::vector<Archivo> archivos;
    int codigo = 0;
    double demora = 0;
    double hijo = 0;
    std::string guardia;  // empty: none
    std::string mensaje;
};

// Reads a script; GuionInvalido with a Spanish message says what is wrong in it.
[[nodiscard]] Guion leer_guion(std::string_view json);

// The Inno Setup switches the simulator honours; letter case does not matter.
struct Ordenes {
    bool muy_silencioso = false;  // /VERYSILENT
    bool silencioso = false;      // /SILENT
    bool sin_mensajes = false;    // /SUPPRESSMSGBOXES
    bool sin_reinicio = false;    // /NORESTART
    bool reabrir = false;         // /RESTARTAPPLICATIONS
};

[[nodiscard]] Ordenes leer_ordenes(const std::vector<std::string>& argumentos);

// The values of the uninstall entry for a tool installed in `app`: those of the script with
// "{app}" replaced, and InstallLocation, DisplayIcon (the first program) and UninstallString
// where the script gives none.
[[nodiscard]] std::vector<std::pair<std::string, Dato>> valores_de_la_entrada(
    const Guion& guion, const std::filesystem::path& app);

// The install folder: the Programs folder under the roaming application data, then the
// script's name.
[[nodiscard]] std::filesystem::path carpeta_de_instalacion(const Guion& guion,
                                                           const std::filesystem::path& datos);

// The stand-in of a running-application guard here: a program holds the guard `guardia` while it
// runs by keeping an exclusive advisory lock (flock) on this file of the temporary folder.
[[nodiscard]] std::filesystem::path archivo_de_guardia(std::string_view guardia,
                                                       const std::filesystem::path& temporal);

// The text a native program is given when the script gives none: it ends at once.
inline constexpr std::string_view PROGRAMA_POR_OMISION = "#!/bin/sh\nexit 0\n";

// The uninstaller Inno Setup leaves beside the program.
inline constexpr std::string_view DESINSTALADOR = "unins000.exe";

}  // namespace inno_simulado
