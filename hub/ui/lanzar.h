#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/procesos.h"
#include "vendrasil_comun/errores.h"

// Opens an installed tool of the catalogue: finds its program where the uninstall registry says
// the tool is now, and starts it detached, in its own folder, with the shared settings and the
// stored AI keys in its environment only. Every failure the user can meet arrives as
// NoSePudoAbrir with the sentence to show.
namespace hub::ui::lanzar {

// The tool did not open; the message says why, in words for the user.
class NoSePudoAbrir : public vendrasil_comun::Error {
  public:
    using Error::Error;
};

// How a starter is asked to start the program, besides its command list.
struct Arranque {
    std::filesystem::path carpeta;
    plataforma::Entorno entorno;
    unsigned banderas = 0;
};

// Starts orden (the program, then its arguments) and gives the started process's id.
using Correr = std::function<int(const std::vector<std::string>& orden, const Arranque& arranque)>;

struct OpcionesAbrir {
    // Empty: the platform's detached start.
    Correr correr{};
    // None: the launch environment of the shared settings. Given, even empty, it is used as is.
    std::optional<plataforma::Entorno> entorno{};
    // Appended after the program, in order.
    std::vector<std::string> argumentos{};
};

// The program of the installed tool `clave` as the registry names it now; none when the tool is
// not installed or has no program that can be found.
[[nodiscard]] std::optional<std::filesystem::path> ejecutable_de(std::string_view clave);

// Opens the tool and gives what the starter gave (the process id) without waiting for it.
int abrir(std::string_view clave, const OpcionesAbrir& opciones = {});

namespace detalle {

// The second half of abrir, from the program the look-up gave on: the check on disk, the
// environment and the start.
int abrir_este(const std::optional<std::filesystem::path>& ejecutable,
               const OpcionesAbrir& opciones);

// The creation flags of every start: none here, where a child never shares the hub's console.
[[nodiscard]] unsigned sin_heredar_consola();

// The operating system's own account of why a start failed: the Windows code with its Spanish
// message, or the reason the process layer gave when no code stands behind it.
[[nodiscard]] std::string texto_del_sistema(const std::exception& error);

}  // namespace detalle
}  // namespace hub::ui::lanzar
