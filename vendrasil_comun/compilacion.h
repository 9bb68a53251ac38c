#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "vendrasil_comun/errores.h"

// The guard against shared packages changing while a build reads them. A build script takes a
// snapshot of the shared packages before the compiler starts (the commit each repository stands
// on, whether its tracked files have uncommitted changes, the SHA-256 of every source file) and
// hands it back when the compiler has finished; the guard takes a second snapshot and refuses
// the executable when a file that it consumed changed in between.
namespace vendrasil_comun::compilacion {

// The folder names of the shared packages, side by side in the portfolio root.
inline constexpr std::array<std::string_view, 3> COMPARTIDOS{"_ui", "_marca", "_comun"};

// Folder names the source walk never enters, at any depth: version control, build output,
// tests, and the caches and private runtimes of the tools.
inline constexpr std::array<std::string_view, 10> EXCLUIDAS{
    ".git",  ".venv", ".venv311", "__pycache__", "CMakeFiles",
    "build", "dist",  "tests",    ".ruff_cache", ".pytest_cache"};

// File-name endings that mark a source file, compared case-sensitively.
inline constexpr std::array<std::string_view, 3> SUFIJOS{".cpp", ".h", ".hpp"};

// The commit text of a package without a repository (or whose HEAD git could not tell).
inline constexpr std::string_view SIN_GIT = "sin-git";

// One package in a snapshot.
struct Estado {
    // The package's folder name, as written in the package list.
    std::string paquete;
    // The object name of HEAD as git prints it, or SIN_GIT.
    std::string commit;
    // Tracked files had uncommitted changes (staged or not); never with SIN_GIT.
    bool sucio = false;
    // Normalised path of each source file to the lower-case hexadecimal SHA-256 of its bytes,
    // or to the empty text when it could not be read.
    std::map<std::string, std::string> huellas{};

    bool operator==(const Estado&) const = default;
};

// One record per package folder that existed, in the order of the package list.
using Foto = std::vector<Estado>;

// A shared file that the executable consumed changed while it was being built.
class CambioDuranteLaCompilacion : public Error {
  public:
    using Error::Error;
};

// The folder that holds the shared packages: the first of `desde` (the current folder when
// absent) and its ancestors that holds a folder "_marca"; without one, the parent of `desde`.
[[nodiscard]] std::filesystem::path raiz_del_portafolio(
    const std::optional<std::filesystem::path>& desde = std::nullopt);

// The snapshot of the named packages under the portfolio root sought from `raiz`. Raises
// nothing on account of git or the file system.
[[nodiscard]] Foto fotografiar(const std::optional<std::filesystem::path>& raiz = std::nullopt,
                               const std::vector<std::string>& paquetes = {COMPARTIDOS.begin(),
                                                                           COMPARTIDOS.end()});

// A record's text form: the package, "@", the short commit and, when dirty,
// " (con cambios sin confirmar)".
[[nodiscard]] std::string texto(const Estado& estado);

// The snapshot in one line, for a build's log.
[[nodiscard]] std::string describir(const Foto& fotos);

// The normalised paths of the files the compiler's XML report lists (the attribute
// `source_path` of every element `module`), or none when the report cannot be read or is not
// understood (no element `module`, or one in a namespace).
[[nodiscard]] std::optional<std::unordered_set<std::string>> consumidos_segun(
    const std::filesystem::path& informe);

// Takes the later snapshot of the packages of `antes` (COMPARTIDOS when it is empty) and
// returns it when no file the executable consumed changed; CambioDuranteLaCompilacion
// otherwise. Without a report (absent, empty or unreadable) every source file is compared.
[[nodiscard]] Foto exigir_que_no_cambio(
    const Foto& antes, const std::optional<std::filesystem::path>& raiz = std::nullopt,
    const std::optional<std::filesystem::path>& informe = std::nullopt);

namespace detalle {

// The consumed set of a report's bytes, or none when they are not well-formed UTF-8 XML listing
// its modules as the compiler does.
[[nodiscard]] std::optional<std::unordered_set<std::string>> consumidos_en(std::string_view bytes);

// The output of one git command run on the folder, with the white space at both ends removed;
// the empty text when it cannot run, runs past 30 seconds or fails.
[[nodiscard]] std::string git(const std::filesystem::path& carpeta,
                              const std::vector<std::string>& argumentos);

// The key a file is known by: "~" expanded, made absolute and resolved.
[[nodiscard]] std::string normal(const std::filesystem::path& ruta);

// The file's SHA-256 in lower-case hexadecimal, read in blocks; the empty text when it cannot be
// read.
[[nodiscard]] std::string huella(const std::filesystem::path& ruta);

// Visits the source files under the folder until `visita` answers false. Excluded folders and
// links to folders are not entered; folders that cannot be listed are skipped.
void archivos_de(const std::filesystem::path& carpeta,
                 const std::function<bool(const std::filesystem::path&)>& visita);

}  // namespace detalle

}  // namespace vendrasil_comun::compilacion
