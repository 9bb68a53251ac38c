#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hub/nucleo/manifiesto.h"
#include "vendrasil_comun/errores.h"
#include "vendrasil_comun/https.h"

// Installing the tools the manifest publishes: the installer is fetched with its SHA-256 checked
// against the manifest's, and a file that does not match is never left on disk.
namespace hub::nucleo::instalador {

// An installation that will not take place; the message says why and is shown as it stands.
class NoSeInstalo : public vendrasil_comun::Error {
  public:
    using Error::Error;
};

// Bytes asked of the network, hashed and written at a time.
inline constexpr std::size_t PIEZA_BYTES = 262144;

// Opens an address: called with the URL and the time-out in seconds, it gives a byte stream
// that is released when the transfer ends.
using AbrirUrl = std::function<std::unique_ptr<vendrasil_comun::https::Flujo>(
    const std::string& url, double timeout)>;

struct OpcionesDescarga {
    // The folder to write into (created with its parents); none means a new private folder
    // "vendrasil-…" in the temporary folder.
    std::optional<std::filesystem::path> destino{};
    // How the installer's address is opened; empty means the hub's HTTPS opener.
    AbrirUrl abrir_url{};
};

// Fetches the installer of `publicada` into CLAVE-VERSION.exe of the folder, hashing every byte
// as it is written, and returns the file's path. NoSeInstalo when the digest is not the
// manifest's, or when the key or version cannot name a file; the error of the opener, of the
// stream or of the file system otherwise, unchanged. On any failure the file is gone.
[[nodiscard]] std::filesystem::path descargar(const manifiesto::Publicada& publicada,
                                              const OpcionesDescarga& opciones = {});

}  // namespace hub::nucleo::instalador
