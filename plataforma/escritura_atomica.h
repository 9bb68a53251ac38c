#pragma once

#include <filesystem>
#include <string_view>

namespace plataforma {

// Writes a whole file in one step: the bytes go to a file without a name in the target's folder,
// flushed to disk, which then gets a sibling's name for an instant and is renamed over the
// target, so readers see the old file or the new one, never a part. A process killed while
// writing leaves nothing behind; the sibling name of one killed in that instant carries its
// process number, and the next write beside the same target removes it once that process is
// gone. A target that is a symbolic link to a regular file (or to nothing yet) is written
// through: the link stays and its target is replaced. Failures are std::system_error. The new
// file gets `permisos` (rw-r--r-- unless asked otherwise).
void escribir_atomico(const std::filesystem::path& destino, std::string_view bytes,
                      unsigned permisos = 0644);

}  // namespace plataforma
