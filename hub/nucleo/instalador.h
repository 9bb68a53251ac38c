#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/nucleo/manifiesto.h"
#include "vendrasil_comun/descarga.h"
#include "vendrasil_comun/errores.h"
#include "vendrasil_comun/https.h"

// Installing the tools the manifest publishes: the installer is fetched with its SHA-256 checked
// against the manifest's, and a file that does not match is never left on disk; it is reviewed,
// run silently, and the uninstall registry, not the installer's exit code, says whether the tool
// was installed.
namespace hub::nucleo::instalador {

// An installation that will not take place; the message says why and is shown as it stands.
class NoSeInstalo : public vendrasil_comun::Error {
  public:
    using Error::Error;
};

// Bytes asked of the network, hashed and written at a time.
inline constexpr std::size_t PIEZA_BYTES = vendrasil_comun::descarga::PIEZA;

// Most bytes a download takes when the manifest gives no size.
inline constexpr std::uint64_t TOPE_SIN_TAMANO_BYTES = vendrasil_comun::descarga::TOPE_SIN_TAMANO;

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
// as it is written into a partial file that takes that name only once the digest matches, and
// returns the file's path. NoSeInstalo when the digest is not the manifest's, when more bytes
// arrive than the published size (or TOPE_SIN_TAMANO_BYTES when none is published), or when the
// key or version cannot name a file on Windows (then before anything is made); the error of the
// opener, of the stream or of the file system otherwise, unchanged. The default opener gives up
// on a server slower than the minimum rate. On any failure no file is left, and the folder goes
// too when this call made it.
[[nodiscard]] std::filesystem::path descargar(const manifiesto::Publicada& publicada,
                                              const OpcionesDescarga& opciones = {});

// Time limit of one installer run, in seconds.
inline constexpr int ESPERA_INSTALACION = 900;

// Inno Setup switches, in this order after the installer's path.
inline constexpr std::array<std::string_view, 3> SILENCIO{"/VERYSILENT", "/SUPPRESSMSGBOXES",
                                                          "/NORESTART"};

// What a runner reports of one run: the exit code, when it has one (none counts as 1).
struct Corrida {
    std::optional<int> returncode{};
};

// Runs a command (the program, then its arguments) for at most `timeout` seconds. With `check`
// false a non-zero exit code is a result, not an error.
using Correr = std::function<Corrida(const std::vector<std::string>& orden,
                                     std::chrono::seconds timeout, bool check)>;

// The outcome of one installation.
struct Resultado {
    std::string clave;
    std::string version_pedida;
    std::optional<std::string> version_final{};
    bool instalado = false;
    std::string detalle{};
    // Other tools whose uninstall entry the run changed while this tool's stayed as it was: an
    // installer file of another tool chosen as this one.
    std::vector<std::string> otras{};

    friend bool operator==(const Resultado&, const Resultado&) = default;
};

// NoSeInstalo when the executable review finds faults in `archivo`.
void revisar_binario(const std::filesystem::path& archivo, bool exigir_firma = false);

// Runs the installer silently and lets the registry decide whether `publicada` is installed.
[[nodiscard]] Resultado instalar(const manifiesto::Publicada& publicada,
                                 const std::filesystem::path& archivo, const Correr& correr = {});

struct OpcionesPoner {
    bool exigir_firma = false;
    std::optional<std::filesystem::path> destino{};
    AbrirUrl abrir_url{};
    Correr correr{};
};

// Download, digest check, review, silent run and verdict of one published tool. Without
// `destino` the downloaded installer and its folder are removed afterwards, whatever happened.
[[nodiscard]] Resultado poner(const manifiesto::Publicada& publicada,
                              const OpcionesPoner& opciones = {});

struct OpcionesDesdeArchivo {
    bool exigir_firma = false;
    Correr correr{};
};

// Installs from an installer file the user picked. The file is first copied into a private
// temporary folder, and that copy is reviewed and run, so what runs is what was reviewed; the
// user's file is never touched. The uninstall registry is read before and after the run: when
// this tool's entry stayed as it was and another tool's changed, the file was that other tool's
// installer, and the result says so instead of judging this tool by an entry it did not write.
[[nodiscard]] Resultado poner_desde_archivo(const std::string& clave,
                                            const std::filesystem::path& archivo,
                                            const OpcionesDesdeArchivo& opciones = {});

// Called before each entry of a batch: its position counting from 1, the batch size, the entry.
using Avisar =
    std::function<void(std::size_t i, std::size_t total, const manifiesto::Publicada& publicada)>;

// Installs the entries strictly one after another; a failure becomes a row and the batch goes on.
[[nodiscard]] std::vector<Resultado> poner_varias(
    const std::vector<manifiesto::Publicada>& publicadas, const Avisar& avisar = {});

// The given entries whose tool is installed in an older version, in the order given.
[[nodiscard]] std::vector<manifiesto::Publicada> pendientes(
    const std::vector<manifiesto::Publicada>& publicadas);

// Removes a file and, when asked, then its folder; failures are ignored, so what is still held
// by a process stays.
void quitar(const std::filesystem::path& archivo, bool con_su_carpeta);

namespace detalle {

// The most bytes a download of an entry published with `tamano` may receive.
[[nodiscard]] std::uint64_t tope_de_bytes(std::int64_t tamano);

// A new folder "vendrasil-PID-…" in the temporary folder, readable by its owner alone.
[[nodiscard]] std::filesystem::path carpeta_temporal_nueva();

// Removes the folders of carpeta_temporal_nueva that a hub no longer running left behind (killed
// in the middle of a download or an install).
void barrer_descargas_abandonadas();

// Removes this hub's own folders of carpeta_temporal_nueva: for a hub that ends with a download
// or an install still running.
void quitar_descargas_propias() noexcept;

}  // namespace detalle

}  // namespace hub::nucleo::instalador
