#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plataforma/procesos.h"

// Code signing of the maker's executables with the one certificate of the house, and the check
// of a file's signature. The signing tool is osslsigncode (Authenticode with sha256 and an
// RFC 3161 time stamp); the certificate's password reaches it through a pipe, never through its
// arguments or its environment, and is masked in everything returned.
namespace vendrasil_comun::firma {

inline constexpr std::string_view VARIABLE_PFX = "VENDRASIL_FIRMA_PFX";
inline constexpr std::string_view VARIABLE_CLAVE = "VENDRASIL_FIRMA_CLAVE";
inline constexpr std::string_view SELLO = "http://timestamp.digicert.com";

// Where the Windows SDK installs its signing tool, one folder per SDK version.
inline constexpr std::string_view KITS = R"(C:\Program Files (x86)\Windows Kits\10\bin)";

struct Opciones {
    // Finds the signing tool; empty: osslsigncode on the absolute entries of PATH.
    std::function<std::optional<std::filesystem::path>()> herramienta{};
    // The RFC 3161 time-stamping service asked for the stamp; empty: SELLO.
    std::string sello{};
    // What the check trusts; empty: the tool's own default (the system's root bundle).
    std::vector<std::string> confianza{};
};

// The caller's environment without the password, for every program started while signing:
// the signing tool reads the password from its standard input, and an environment is readable
// by others (/proc/PID/environ) as long as the program runs.
[[nodiscard]] plataforma::Entorno entorno_sin_clave();

// True when VENDRASIL_FIRMA_PFX is set and not empty.
[[nodiscard]] bool hay_certificado();

// Signs the file in place and says, in plain Spanish, what happened. A tool that cannot be
// started, or a signed copy that cannot be made beside the target or put in its place, raises
// (std::system_error).
[[nodiscard]] std::pair<bool, std::string> firmar(const std::filesystem::path& objetivo,
                                                  const Opciones& opciones = {});

// True exactly when the tool is found, the file exists and the tool verifies its signature.
[[nodiscard]] bool esta_firmado(const std::filesystem::path& objetivo,
                                const Opciones& opciones = {});

namespace detalle {

// osslsigncode in the first absolute entry of a PATH value that holds it as an executable file.
[[nodiscard]] std::optional<std::filesystem::path> herramienta_en_path(std::string_view path);

// signtool.exe under the SDK folder `kits`: its entries ordered by name, largest first, compared
// as case-insensitive text (not as versions), and the first whose x64 folder holds the tool.
[[nodiscard]] std::optional<std::filesystem::path> signtool_en_kits(
    const std::filesystem::path& kits);

// The tool's output as it may be shown: every occurrence of the password replaced by "…",
// white space trimmed at both ends, then cut to its first 400 characters.
[[nodiscard]] std::string salida_limpia(std::string_view salida, std::string_view clave);

}  // namespace detalle

}  // namespace vendrasil_comun::firma
