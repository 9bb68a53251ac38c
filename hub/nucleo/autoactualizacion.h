#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/nucleo/instalador.h"
#include "hub/nucleo/manifiesto.h"
#include "vendrasil_comun/errores.h"

// How the hub replaces its own executable: it never installs itself unasked, checks the new
// installer in full while it is still open, and only then starts that installer detached and
// closes; the installer replaces the executable and opens the hub again.
namespace hub::nucleo::autoactualizacion {

// The manifest key under which the hub itself is published.
inline constexpr std::string_view CLAVE = manifiesto::CLAVE_DEL_HUB;

// The hub installer's switches, in this order after its path. Its messages are not silenced:
// an installer that cannot install must be able to say so.
inline constexpr std::array<std::string_view, 3> ORDENES{"/VERYSILENT", "/NORESTART",
                                                         "/RESTARTAPPLICATIONS"};

// Nothing was launched; the hub is still open and whole. The message is for the user.
class NoSePudoActualizar : public vendrasil_comun::Error {
  public:
    using vendrasil_comun::Error::Error;
};

// The hub's entry when it is newer than `version_actual`; the first entry with the hub's key
// decides alone.
[[nodiscard]] std::optional<manifiesto::Publicada> pendiente(
    const std::vector<manifiesto::Publicada>& publicadas, std::string_view version_actual);

// Receives the installer's path and then its switches, one argument each, in place of starting
// the installer.
using Correr = std::function<void(const std::vector<std::string>& orden)>;

struct OpcionesPreparar {
    // Where to download; none: a fresh temporary folder.
    std::optional<std::filesystem::path> carpeta{};
    // How the installer's address is opened; empty: the hub's HTTPS opener.
    instalador::AbrirUrl abrir_url{};
    // Empty: the installer is started detached.
    Correr correr{};
};

// Downloads and checks the hub's installer, then starts it detached (or hands it to `correr`)
// and returns its path without waiting. A failed download or review raises NoSePudoActualizar
// before anything starts; an installer refused by the review is deleted, with the temporary
// folder it was downloaded to.
std::filesystem::path preparar(const manifiesto::Publicada& publicada,
                               const OpcionesPreparar& opciones = {});

}  // namespace hub::nucleo::autoactualizacion
