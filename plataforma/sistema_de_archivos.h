#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// File operations as the platform performs them, behind a seam: the robust file functions of
// the foundation take them as a struct whose empty members are the real operations, so tests
// can inject the transient access denials that an antivirus or a synchronisation causes.
// Failures are std::filesystem::filesystem_error.
namespace plataforma {

// Whether the path exists (following links). No when it is missing, a part of it is not a
// folder, its name is invalid or a link on the way cannot be resolved; any other failure while
// reading its state (access denied) is raised.
[[nodiscard]] bool existe(const std::filesystem::path& ruta);
// The same test for a folder.
[[nodiscard]] bool es_carpeta(const std::filesystem::path& ruta);

// Whether an error is the platform's refusal of access (the Windows access denied, sharing and
// lock violations), the kind that often lasts only an instant.
[[nodiscard]] bool es_de_permiso(const std::error_code& error);

struct OperacionesDeArchivos {
    // Renames, replacing an existing target in one step.
    std::function<void(const std::filesystem::path& desde, const std::filesystem::path& hacia)>
        renombrar{};
    // Grants the owner write permission (clears the read-only attribute).
    std::function<void(const std::filesystem::path&)> hacer_escribible{};
    std::function<std::string(const std::filesystem::path&)> leer{};
    // Creates or truncates the file and writes the bytes (not in one step).
    std::function<void(const std::filesystem::path&, std::string_view)> escribir{};
    // Deletes a file or a link (never what the link points to).
    std::function<void(const std::filesystem::path&)> borrar_archivo{};
    // Removes an empty folder.
    std::function<void(const std::filesystem::path&)> borrar_carpeta{};
    // The entries of a folder.
    std::function<std::vector<std::filesystem::path>(const std::filesystem::path&)> listar{};
    // Whether the path itself is a folder (a link is not, whatever it points to).
    std::function<bool(const std::filesystem::path&)> es_carpeta_sin_seguir{};
    // Flushes a written file's bytes to the disk.
    std::function<void(const std::filesystem::path&)> asentar{};
    // Blocks the calling thread.
    std::function<void(std::chrono::duration<double>)> esperar{};
};

// `operaciones` with every empty member filled with the real operation.
[[nodiscard]] OperacionesDeArchivos reales(OperacionesDeArchivos operaciones = {});

}  // namespace plataforma
