#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Starting programs. A program is always started from an argument vector, never through a
// command shell, so no argument can change what runs. A Windows program (a file whose name ends
// in .exe and whose bytes begin with "MZ") cannot run here: it is handed, as first argument, to
// the program named by the environment variable VENDRASIL_LANZADOR_EXE.
namespace plataforma {

// Name of the variable that names the program which runs Windows programs here.
inline constexpr const char* VARIABLE_LANZADOR = "VENDRASIL_LANZADOR_EXE";

// Bytes of standard output, and as many of standard error, that a run keeps when it collects
// them; what a program writes beyond them is read and dropped, so a program that floods its
// output neither fills the memory nor blocks.
inline constexpr std::size_t TOPE_CAPTURA_BYTES = 1048576;

// A full environment: name to value.
using Entorno = std::map<std::string, std::string, std::less<>>;

// The most bytes one variable may take in the environment a program is started with, "NAME=",
// the value and the closing NUL together: with a longer one the start itself fails.
inline constexpr std::size_t TOPE_VARIABLE_BYTES = 131072;

// Whether the variable fits in a started program's environment.
[[nodiscard]] constexpr bool cabe_en_el_entorno(std::string_view nombre, std::string_view valor) {
    return nombre.size() + 1 + valor.size() + 1 <= TOPE_VARIABLE_BYTES;
}

// The program ran past its time limit; it and every process of its group were ended.
class TiempoAgotado : public std::runtime_error {
  public:
    TiempoAgotado(const std::string& programa, std::chrono::milliseconds limite);
};

// A Windows program was asked for and VENDRASIL_LANZADOR_EXE names no program to run it.
class SinLanzador : public std::runtime_error {
  public:
    explicit SinLanzador(const std::string& programa);
};

struct OpcionesEjecucion {
    // None: wait as long as it takes.
    std::optional<std::chrono::milliseconds> limite{};
    // None: the caller's working folder.
    std::optional<std::filesystem::path> carpeta{};
    // None: the caller's environment.
    std::optional<Entorno> entorno{};
    // Bytes given on standard input; none: standard input is the null device.
    std::optional<std::string> entrada{};
    // Collect standard output and standard error (up to TOPE_CAPTURA_BYTES each); otherwise
    // they are the caller's.
    bool capturar = false;
    // Standard output goes whole into this file (created or emptied, readable by its owner
    // only), whatever its size; it takes precedence over `capturar` for standard output.
    std::optional<std::filesystem::path> salida_a{};
    // Signals this process receives while the program runs (SIGINT, SIGTERM) that are passed
    // on to the program's group instead of acting here; the caller then learns of them from
    // the program's exit code. One this process ignores stays ignored. Only for a caller whose
    // other threads keep them blocked.
    std::vector<int> reenviar{};
    // The program's whole group ends with this process, however this process ends (SIGKILL
    // included): a small watcher started first leads the group, and once this process has gone
    // it ends every other member and waits until none is left before it ends itself. A program
    // that ends first leaves what it started alone, as without the watcher.
    bool atado = false;
    // With `atado`, a descriptor the watcher keeps open until the group is gone, so that what
    // rests on it (a lock on a file) outlives whatever this process started.
    int retener = -1;
};

struct Terminado {
    // The exit code; minus the signal number when a signal ended the program.
    int codigo = 0;
    std::string salida;
    std::string errores;
};

// Runs the program orden[0] with the arguments that follow in a process group of its own and
// waits for it. When the limit passes, the whole group is ended and TiempoAgotado is raised. A
// program that cannot be started raises std::system_error (or SinLanzador) at once; a non-zero
// exit code is a normal result. Descriptors other than 0, 1 and 2 are never inherited.
[[nodiscard]] Terminado ejecutar(const std::vector<std::string>& orden,
                                 const OpcionesEjecucion& opciones = {});

struct OpcionesDesprendido {
    std::optional<std::filesystem::path> carpeta{};
    std::optional<Entorno> entorno{};
};

// Starts orden[0] with the arguments that follow in a session of its own, with the null device
// as standard input, output and error and no other descriptor, and returns its process id
// without waiting. It is nobody's child here: it outlives the caller and leaves no zombie. A
// program that cannot be started raises at once, as in ejecutar.
int iniciar_desprendido(const std::vector<std::string>& orden,
                        const OpcionesDesprendido& opciones = {});

// Whether a process with this id exists and has not ended.
[[nodiscard]] bool vivo(int pid);

// The same question asked the way Windows answers it to a program that opens the process: one
// this user may not signal (another user's) counts as absent, and so does an id the system
// cannot hold.
[[nodiscard]] bool vivo_y_al_alcance(std::int64_t pid);

// The whole environment of this process.
[[nodiscard]] Entorno entorno_actual();

}  // namespace plataforma
