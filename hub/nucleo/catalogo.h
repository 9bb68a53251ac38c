#pragma once

#include <QRegularExpression>
#include <array>
#include <optional>
#include <string>
#include <string_view>

// The one list of the tools the hub manages: what it offers, how it recognises what is
// installed, and which entries of the manifest it accepts.
namespace hub::nucleo::catalogo {

// A tool of the house as the hub offers and recognises it. The entries of `APLICACIONES` are
// never changed.
struct Aplicacion {
    std::string clave;  // the product key: lower-case ASCII letters and underscores
    std::string nombre;
    std::string que_hace;
    QRegularExpression patron;  // recognises the tool's display name in the uninstall registry
    std::string repositorio;
    bool se_cobra = true;
};

// The nine tools, in catalogue order, built once on first use.
[[nodiscard]] const std::array<Aplicacion, 9>& APLICACIONES();

// The tool with that key (trimmed, lower-cased), or none.
[[nodiscard]] const Aplicacion* por_clave(std::string_view clave);

// The tool that Windows calls by this display name (trimmed; none is the empty text), or none
// when no pattern recognises it.
[[nodiscard]] const Aplicacion* reconocer(std::optional<std::string_view> nombre_en_windows);

namespace detalle {

// The pattern compiled case-insensitively, with letters of any alphabet as word characters.
[[nodiscard]] QRegularExpression patron(std::string_view texto);

}  // namespace detalle
}  // namespace hub::nucleo::catalogo
