#pragma once

#include <ostream>
#include <string>
#include <vector>

// vendrasil-cerrojo --quien TEXTO [--nombre N] [--espera-max S] -- ORDEN [ARGUMENTOS...]
// Runs one command of a build under the build lock and ends with the command's exit code.
// SIGINT, SIGTERM and SIGHUP are passed on to the command, and the lock is let go once it has
// ended.
namespace herramientas::vendrasil_cerrojo {

// Exit codes of the wrapper itself; any other code is the command's.
inline constexpr int USO = 2;
// The lock's folder or file could not be made.
inline constexpr int SIN_CERROJO = 71;
// Another build held the lock for longer than --espera-max.
inline constexpr int ESPERA_AGOTADA = 75;
// The command could not be started.
inline constexpr int NO_SE_INICIO = 127;
// A command ended by a signal: this plus the signal's number, as shells report it.
inline constexpr int POR_SENAL = 128;

// The notes of the wait go to `salida`, the wrapper's own errors to `error`; the command writes
// to the process's own streams.
int ejecutar(const std::vector<std::string>& argumentos, std::ostream& salida, std::ostream& error);

}  // namespace herramientas::vendrasil_cerrojo
