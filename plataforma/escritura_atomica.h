#pragma once

#include <filesystem>
#include <string_view>

namespace plataforma {

// Writes a whole file in one step: the bytes go to a temporary sibling that is flushed to disk
// and then renamed over the target, so readers see the old file or the new one, never a part.
// Failures are std::system_error; the temporary sibling is removed on failure. The new file
// gets `permisos` (rw-r--r-- unless asked otherwise).
void escribir_atomico(const std::filesystem::path& destino, std::string_view bytes,
                      unsigned permisos = 0644);

}  // namespace plataforma
