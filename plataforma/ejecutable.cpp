/*
 * Resolves the /proc/self/exe link and drops the file name.
 */
#include "plataforma/ejecutable.h"

namespace plataforma {

std::filesystem::path carpeta_del_ejecutable() {
    return std::filesystem::canonical("/proc/self/exe").parent_path();
}

}  // namespace plataforma
