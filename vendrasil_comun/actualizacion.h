#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The in-app update that every tool of the family runs for itself.
namespace vendrasil_comun::actualizacion {

// The largest manifest body that is read; a larger one is refused before it is parsed. The hub
// reads the same document with the same bound.
inline constexpr std::size_t TAMANO_MAXIMO = std::size_t{8} * 1024 * 1024;

// The maker's update server of this build, path "/manifiesto": where the tools and the hub fetch
// the signed manifest.
[[nodiscard]] const std::string& URL_POR_OMISION();

}  // namespace vendrasil_comun::actualizacion
