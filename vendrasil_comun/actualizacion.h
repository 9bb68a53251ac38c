#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/procesos.h"
#include "plataforma/registro.h"
#include "vendrasil_comun/descarga.h"
#include "vendrasil_comun/errores.h"
#include "vendrasil_comun/red.h"
#include "vendrasil_comun/sobre.h"
#include "vendrasil_comun/versiones.h"

// The in-app update that every tool of the family runs for itself: learn from the maker's signed
// manifest whether a newer version is published, download its installer with the digest
// checked, hand over to that installer and read the version really installed. It has no timer and
// starts no thread: each call blocks its caller, and the tool decides when to call.
namespace vendrasil_comun::actualizacion {

// The environment variable whose value, when not empty, replaces the manifest address.
inline constexpr std::string_view VARIABLE_URL = "VENDRASIL_URL_ACTUALIZACIONES";

// Seconds the opener is given for the manifest fetch and for the installer download.
inline constexpr int ESPERA = 8;

// The largest manifest body that is read; a larger one is refused before it is parsed. The hub
// reads the same document with the same bound.
inline constexpr std::size_t TAMANO_MAXIMO = std::size_t{8} * 1024 * 1024;

// The prefix of the kit's private download folders in the temporary folder.
inline constexpr std::string_view PREFIJO_DE_CARPETA = "vendrasil-actualizacion";

// Bytes of the installer copied to disk at a time.
inline constexpr std::size_t BLOQUE = std::size_t{1024} * 1024;

// What `instalar` reports.
inline constexpr std::string_view INSTALADA = "instalada";
inline constexpr std::string_view PROGRAMA_ABIERTO = "programa_abierto";
inline constexpr std::string_view FALLO = "fallo";

// The one option `instalar` gives the installer: restarting the computer is not the updater's
// decision. Nothing hides its wizard or its message boxes.
inline constexpr std::string_view SIN_REINICIO = "/NORESTART";

// Where Inno Setup leaves a product's uninstall key, under each of the two roots.
inline constexpr std::string_view RAMA_DE_DESINSTALACION =
    R"(Software\Microsoft\Windows\CurrentVersion\Uninstall\)";

// The maker's update server of this build, path "/manifiesto": where the tools and the hub fetch
// the signed manifest.
[[nodiscard]] const std::string& URL_POR_OMISION();

// Una versión publicada de un producto.
struct Novedad {
    std::string producto;
    std::string version;
    std::string url;
    std::string sha256;
    std::string notas{};
    // The installer's size as the manifest signs it; 0 when none is published.
    std::int64_t tamano = 0;

    friend bool operator==(const Novedad&, const Novedad&) = default;
};

// The manifest arrived but is not the maker's: not signed by the maker, altered, or without its
// envelope. Unlike a missing network, this is not an ordinary day.
class ManifiestoNoFiable : public Error {
  public:
    using Error::Error;
};

struct Opciones {
    // Stands in for the process environment; none reads the process environment.
    std::optional<plataforma::Entorno> entorno{};
};

// The published version of `producto`, or none when none is published or the manifest cannot be
// had. ManifiestoNoFiable when a manifest arrives and does not verify.
[[nodiscard]] std::optional<Novedad> consultar(std::string_view producto,
                                               const Opciones& opciones = {});

// The published version of `producto` only when it is newer than `version_actual`. Raises
// nothing: a manifest that is not the maker's is logged as a warning and answers none.
[[nodiscard]] std::optional<Novedad> hay_novedad(std::string_view producto,
                                                 std::string_view version_actual,
                                                 const Opciones& opciones = {});

// Downloads the installer of `novedad` into `carpeta` (when none or empty, a new private folder
// "vendrasil-actualizacion-PID-…" of the temporary folder, after removing those that a process
// no longer running left) and returns the verified installer, PRODUCTO-VERSION-instalador.exe;
// none when the product or version cannot name a file on Windows, or the download or the digest
// check failed, and then no file is left. The download stops once more bytes arrive than the
// published `tamano` (or the fixed ceiling when none is published) and gives up on a server
// slower than the minimum rate. Why a download failed goes to the log, as a warning when the
// server is not trusted (a certificate that does not verify, a redirection to http). Raises the
// system's error only when the folder cannot be created or a partial file cannot be removed.
[[nodiscard]] std::optional<std::filesystem::path> descargar(
    const Novedad& novedad, const std::optional<std::filesystem::path>& carpeta = {});

// The installer's command line: its path, then SIN_REINICIO.
[[nodiscard]] std::vector<std::string> orden_de_instalacion(
    const std::filesystem::path& instalador);

// INSTALADA for 0, PROGRAMA_ABIERTO for 1, FALLO for anything else.
[[nodiscard]] std::string_view explicar_salida(int codigo);

// Runs the installer visibly and waits, with no time limit, until it ends; its exit code
// explained. FALLO when it cannot be started or waited for. An installer that `descargar` put in
// a private folder is removed with that folder once it has ended or failed to start. Never
// raises.
[[nodiscard]] std::string_view instalar(const std::filesystem::path& instalador);

// The version that the product's installer wrote in the uninstall registry, the current user's
// branch first; none when neither branch has it. `app_id`: the installer's application
// identifier, with or without braces, or the uninstall key's name itself.
[[nodiscard]] std::optional<std::string> version_instalada(std::string_view app_id);
[[nodiscard]] std::optional<std::string> version_instalada(
    std::string_view app_id, const plataforma::registro::Registro& registro);

namespace detalle {

// The manifest address of that environment.
[[nodiscard]] std::string url_del_catalogo(const Opciones& opciones = {});

// A manifest body parsed: none when it is larger than TAMANO_MAXIMO, not UTF-8 (nothing is
// mended; a byte-order mark is not JSON) or not JSON.
[[nodiscard]] std::optional<nlohmann::json> documento(std::string_view cuerpo);

// The array of published entries of a parsed manifest, once its envelope verifies under
// `clave_publica_b64`; ManifiestoNoFiable otherwise.
[[nodiscard]] const nlohmann::json& abrir_sobre(const nlohmann::json& datos,
                                                std::string_view clave_publica_b64);

// The Novedad of the first entry of `aplicaciones` (verified) whose `clave` is exactly `producto`;
// none when there is none or that entry lacks `version`, `url` or `sha256`.
[[nodiscard]] std::optional<Novedad> novedad_en(const nlohmann::json& aplicaciones,
                                                std::string_view producto);

// Every maximal run of decimal digits, in order; (0) for a text without digits. Compared as
// tuples: element by element, and a prefix is the smaller.
[[nodiscard]] std::vector<versiones::Numero> numeros(std::string_view version);

// The uninstall key's name for `app_id`: trimmed, wrapped in braces unless it begins with one,
// "_is1" appended; a name already ending in "_is1" unchanged.
[[nodiscard]] std::string nombre_de_clave(std::string_view app_id);

// Opens an address for the kit; called with the URL and the limits of that transfer.
using Abrir = std::function<red::Respuesta(const std::string& url, const red::Limites& limites)>;

// What the kit trusts and how it reaches the network. The public operations use the maker's
// key, the shipped roots and the limits below; only tests, and the demonstration built with test
// settings, pass others: they sign with a key pair of their own.
struct Medios {
    std::string clave_publica_b64{sobre::CLAVE_PUBLICA_B64};
    Abrir abrir{};  // empty: red::abrir
    red::Limites manifiesto{descarga::limites_del_manifiesto(ESPERA)};
    red::Limites instalador{descarga::limites_del_instalador(ESPERA)};
};

[[nodiscard]] std::optional<Novedad> consultar(std::string_view producto, const Opciones& opciones,
                                               const Medios& medios);
[[nodiscard]] std::optional<Novedad> hay_novedad(std::string_view producto,
                                                 std::string_view version_actual,
                                                 const Opciones& opciones, const Medios& medios);
[[nodiscard]] std::optional<std::filesystem::path> descargar(
    const Novedad& novedad, const std::optional<std::filesystem::path>& carpeta,
    const Medios& medios);

}  // namespace detalle
}  // namespace vendrasil_comun::actualizacion
