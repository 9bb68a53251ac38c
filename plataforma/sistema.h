#pragma once

#include <string_view>

namespace plataforma {

// The operating-system family this program was built for: "win32", "linux" or "darwin".
[[nodiscard]] constexpr std::string_view familia_del_sistema() {
#if defined(_WIN32)
    return "win32";
#elif defined(__APPLE__)
    return "darwin";
#elif defined(__linux__)
    return "linux";
#else
    return "desconocido";
#endif
}

}  // namespace plataforma
