#pragma once

#include <filesystem>

namespace plataforma {

// The folder that holds the running executable, links resolved; data files shipped with the
// program lie there. std::system_error when the system cannot tell.
[[nodiscard]] std::filesystem::path carpeta_del_ejecutable();

}  // namespace plataforma
