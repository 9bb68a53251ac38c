#pragma once

#include <filesystem>

// The brand manual in code.
namespace vendrasil_marca::manual {

// The brand's asset files: the folder "vendrasil_marca/activos" beside the running executable,
// absolute with links resolved. Fixed at first use; whether it exists is not checked.
[[nodiscard]] const std::filesystem::path& CARPETA_ACTIVOS();

// The brand icon file, CARPETA_ACTIVOS/"vendrasil.ico" (existence not checked).
[[nodiscard]] const std::filesystem::path& ICONO();

}  // namespace vendrasil_marca::manual
