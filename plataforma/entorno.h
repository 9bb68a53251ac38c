#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The environment and the user's folders, as the Windows program sees them. On Linux a Windows
// variable that is not set is answered by its counterpart here: USERPROFILE by HOME, APPDATA by
// the XDG data folder, TEMP (and TMP) by TMPDIR or /tmp, USERNAME by USER.
namespace plataforma {

// One look-up in an environment: the variable's value, or none when it is not set.
using BuscarVariable = std::function<std::optional<std::string>(std::string_view nombre)>;

// The process environment as it is, with no counterparts.
[[nodiscard]] std::optional<std::string> variable_del_proceso(std::string_view nombre);

// The process environment with the Linux counterparts of the Windows variables.
[[nodiscard]] std::optional<std::string> variable(std::string_view nombre);

// A fixed environment for tests and callers that pass their own mapping.
[[nodiscard]] BuscarVariable entorno_fijo(std::map<std::string, std::string, std::less<>> valores);

// The process's home folder as the platform reports it; std::system_error when it cannot tell.
[[nodiscard]] std::filesystem::path carpeta_personal();

// The user's temporary folder (TEMP, TMP, TMPDIR, then /tmp).
[[nodiscard]] std::filesystem::path carpeta_temporal();

}  // namespace plataforma
