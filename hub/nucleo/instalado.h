#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/nucleo/catalogo.h"
#include "plataforma/registro.h"

// Which tools of the catalogue this computer has installed, read from the Windows uninstall
// registry at every call; and a diagnosis of what this process sees of that registry.
namespace hub::nucleo::instalado {

// One branch of the uninstall registry: the name of its predefined root and the key under it.
struct Rama {
    std::string_view raiz;
    std::string_view ruta;
};

// The branches read, in this order: per-user installs first.
inline constexpr std::array<Rama, 2> RAMAS = {{
    {"HKEY_CURRENT_USER", R"(Software\Microsoft\Windows\CurrentVersion\Uninstall)"},
    {"HKEY_LOCAL_MACHINE", R"(Software\Microsoft\Windows\CurrentVersion\Uninstall)"},
}};

// Una aplicación de la casa encontrada en este equipo.
struct Instalada {
    catalogo::Aplicacion aplicacion;
    std::string version;  // may be empty
    std::optional<std::filesystem::path> carpeta;
    std::optional<std::string> desinstalar;
    std::optional<std::string> icono;  // as the registry holds it, not parsed

    [[nodiscard]] const std::string& clave() const { return aplicacion.clave; }

    // The program that opens the tool, looked for on disk at every call: the file that
    // `icono` names, when it is a regular file named *.exe; else the largest *.exe file directly
    // inside `carpeta` that is not the uninstaller. None when there is no such file.
    [[nodiscard]] std::optional<std::filesystem::path> ejecutable() const;
};

// One branch as the diagnosis saw it.
struct RamaDiagnosticada {
    std::string rama;
    bool abierta = false;
    std::uint32_t entradas = 0;  // sub-keys reported when opened
    int de_la_casa = 0;          // entries recognised as tools of the catalogue
    std::string error;           // empty when the branch was walked; else "Tipo: mensaje"
};

// What this very process sees of the registry.
struct Diagnostico {
    std::string plataforma;  // the operating-system family
    bool congelado = true;   // runs as the built executable
    std::string usuario;     // USERNAME of this process, empty when unset
    std::string APPDATA;     // APPDATA of this process, empty when unset
    std::vector<RamaDiagnosticada> ramas;
};

// The report as the JSON object the diagnosis file holds, members in the report's order.
[[nodiscard]] nlohmann::ordered_json como_json(const Diagnostico& diagnostico);

// Las aplicaciones de la casa que hay en este equipo, sin repetir (catalogue order).
[[nodiscard]] std::vector<Instalada> instaladas();
[[nodiscard]] std::vector<Instalada> instaladas(const plataforma::registro::Registro& registro);

// Las del catálogo que este equipo no tiene. Son las que el hub ofrece.
[[nodiscard]] std::vector<const catalogo::Aplicacion*> faltantes();
[[nodiscard]] std::vector<const catalogo::Aplicacion*> faltantes(
    const plataforma::registro::Registro& registro);

// What this process sees of each branch; an empty registry and an unreadable one differ here.
[[nodiscard]] Diagnostico diagnostico();
[[nodiscard]] Diagnostico diagnostico(const plataforma::registro::Registro& registro);

namespace detalle {

// The data of one uninstall entry: every text present, trimmed; empty when absent or unreadable.
struct DatosDeEntrada {
    std::string nombre;
    std::string version;
    std::string carpeta;
    std::string icono;
    std::string desinstalar;
    std::string producto;  // lower-cased

    friend bool operator==(const DatosDeEntrada&, const DatosDeEntrada&) = default;
};

// Reads one open entry key.
[[nodiscard]] DatosDeEntrada leer(const plataforma::registro::Clave& entrada);

// Cada entrada del registro de desinstalación, de las dos ramas, handed to `consumidor` in walk
// order until it answers false. Unreadable branches and entries are skipped; every key opened is
// closed, also when the consumer stops early.
void entradas(const plataforma::registro::Registro& registro,
              const std::function<bool(const DatosDeEntrada&)>& consumidor);

// The catalogue tool an entry is: by its product value, else by its display name; or none.
[[nodiscard]] const catalogo::Aplicacion* reconocer(const DatosDeEntrada& datos);

}  // namespace detalle
}  // namespace hub::nucleo::instalado
