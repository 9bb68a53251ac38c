#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plataforma/archivo_de_lectura.h"
#include "vendrasil_comun/firma.h"
#include "vendrasil_comun/icono.h"

// What a finished Windows executable lacks before it may be delivered or run: the brand icon in
// its icon resource, a declared product version, a code signature.
namespace vendrasil_comun::entregable {

// The result of one review. Faults are Spanish sentences in the order icon, version, signature.
struct Revision {
    std::filesystem::path ejecutable;
    bool icono = false;
    std::optional<std::string> version;
    bool firmado = false;
    std::vector<std::string> faltas;

    [[nodiscard]] bool apto() const { return faltas.empty(); }
};

// Other makers' executables that travel inside delivery folders and are never judged: Qt's
// web-engine process, the script runtime of a browser-automation package, and the console and
// windowless executables of the runtime the tools are built on.
inline constexpr std::array<std::string_view, 4> DE_TERCEROS{"qtwebengineprocess.exe", "node.exe",
                                                             "python.exe", "pythonw.exe"};

struct Opciones {
    // A missing signature is a fault only when demanded; it is looked at and recorded always.
    bool exigir_firma = false;
    // The brand icon file compared with; empty: the brand manual's ICONO.
    std::filesystem::path icono_de_la_marca{};
    firma::Opciones firma{};
};

// Reviews the file. Raises when it exists but cannot be read (std::system_error), when the
// brand icon file is present but unusable, and when its icon group is malformed
// (icono::IconoMalFormado).
[[nodiscard]] Revision revisar(const std::filesystem::path& ejecutable,
                               const Opciones& opciones = {});

// The house's own executables of a delivery folder (at its root or one folder down, other
// makers' left out), sorted by their lower-cased path components.
[[nodiscard]] std::vector<std::filesystem::path> propios(const std::filesystem::path& carpeta);

namespace detalle {

// "ProductVersion" in UTF-16 little-endian, without terminator.
[[nodiscard]] std::span<const std::byte> product_version();

// Whether the executable carries the brand icon, and the fault sentence when it does not.
[[nodiscard]] std::pair<bool, std::string> lleva_el_icono_de_la_marca(
    const std::filesystem::path& ejecutable, const std::filesystem::path& icono_de_la_marca);

// The value that follows the first occurrence of a version string's key (UTF-16 little-endian,
// without terminator), found by a plain byte search of the whole file, or none.
[[nodiscard]] std::optional<std::string> valor_declarado(const plataforma::Fuente& crudo,
                                                         std::span<const std::byte> clave);

// The product version found by a plain byte search of the whole file, or none.
[[nodiscard]] std::optional<std::string> version_declarada(const plataforma::Fuente& crudo);
[[nodiscard]] std::optional<std::string> version_declarada(std::span<const std::byte> crudo);

// The image of greatest area (the first among equals), or null for an empty list.
[[nodiscard]] const icono::Imagen* mayor(const std::vector<icono::Imagen>& imagenes);

}  // namespace detalle

}  // namespace vendrasil_comun::entregable
