#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plataforma/recursos_pe.h"
#include "vendrasil_comun/errores.h"

// The icon Windows draws for an executable (its first icon group and the icon images it names)
// and the images of a loose .ico file, in one form so the two can be compared image by image.
namespace vendrasil_comun::icono {

inline constexpr std::uint16_t RT_ICON = 3;
inline constexpr std::uint16_t RT_GROUP_ICON = 14;

using Datos = std::vector<std::byte>;

// One image of an icon. A stored width or height of 0 is given as 256.
struct Imagen {
    int ancho = 0;
    int alto = 0;
    int bits = 0;
    // The image's bytes as stored; none only when an executable's group names an icon resource
    // the executable lacks.
    std::optional<Datos> datos;

    bool operator==(const Imagen&) const = default;
};

// "<Imagen 48x48 9384 bytes>"; an image without data reads "<Imagen 48x48 sin datos>".
[[nodiscard]] std::string texto(const Imagen& imagen);

// An icon group or icon file whose header or entries do not fit in its bytes, or whose images
// add up to more bytes than the whole file holds.
class IconoMalFormado : public Error {
  public:
    using Error::Error;
};

// The images of the executable's first icon group, in the group's order; empty when it has no
// icon group or the group is empty. plataforma::ErrorWindows (a std::system_error) with the
// message "no se pudo abrir " + path + ": " + code when the file cannot be opened as an
// executable, "no se pudo leer " + path + ": " + code when it fails or shrinks while it is read;
// IconoMalFormado when the group does not fit.
[[nodiscard]] std::vector<Imagen> imagenes(const std::filesystem::path& ejecutable);

// The images of a .ico file in the order of its directory. std::system_error when it cannot be
// read; IconoMalFormado when its directory does not fit.
[[nodiscard]] std::vector<Imagen> imagenes_del_ico(const std::filesystem::path& ruta);

namespace detalle {

// The readers over bytes already in memory.
[[nodiscard]] std::vector<Imagen> imagenes_del_lector(const plataforma::recursos_pe::LectorPE& pe);
[[nodiscard]] std::vector<Imagen> imagenes_de_bytes_ico(std::span<const std::byte> archivo);

}  // namespace detalle

}  // namespace vendrasil_comun::icono
