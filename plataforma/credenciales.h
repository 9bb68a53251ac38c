#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The user's store of generic credentials, as the Windows Credential Manager keeps them: one
// entry per target name, holding a user name and a blob of bytes. Absence is an answer, not a
// failure; every other failure is a std::system_error in the category of Windows codes
// (plataforma::registro::categoria_windows), whose message never holds a blob.
//
// On Linux the store is the Secret Service of the desktop session (libsecret): one item per
// target, the user name and the comment as attributes, the blob as the item's secret. Nothing
// ever falls back to a file.
namespace plataforma::credenciales {

// Windows codes of the store's failures.
inline constexpr int NO_ENCONTRADA = 1168;      // ERROR_NOT_FOUND
inline constexpr int SIN_ALMACEN = 1312;        // ERROR_NO_SUCH_LOGON_SESSION
inline constexpr int CANCELADA = 1223;          // ERROR_CANCELLED
inline constexpr int TIEMPO_AGOTADO = 1460;     // ERROR_TIMEOUT
inline constexpr int FALLO_DEL_ALMACEN = 1610;  // ERROR_BAD_CONFIGURATION

// What a generic credential holds besides its target.
struct Credencial {
    std::string usuario{};
    // The secret's bytes, exactly as written.
    std::string blob{};
    // A description of who wrote the entry; nobody reads it back to decide anything.
    std::string comentario{};

    friend bool operator==(const Credencial&, const Credencial&) = default;
};

class Almacen {
  public:
    Almacen() = default;
    virtual ~Almacen() = default;
    Almacen(const Almacen&) = delete;
    Almacen& operator=(const Almacen&) = delete;
    Almacen(Almacen&&) = delete;
    Almacen& operator=(Almacen&&) = delete;

    // The credential stored under exactly this target, or none when there is none.
    [[nodiscard]] virtual std::optional<Credencial> leer(std::string_view objetivo) = 0;

    // Stores the credential under the target, replacing whatever the target held, so that one
    // target never holds two entries.
    virtual void escribir(std::string_view objetivo, const Credencial& credencial) = 0;

    // Deletes what the target holds; false when it held nothing.
    virtual bool borrar(std::string_view objetivo) = 0;
};

struct OpcionesDelSistema {
    // How long one operation may wait for the Secret Service. A store whose operation ran out of
    // time fails every later operation at once, so a silent keyring costs the caller this long
    // once, not once per call. The time the service spends prompting the user (to unlock a
    // locked keyring) does not count, and such a prompt is never cancelled: an operation that
    // may prompt belongs on a worker thread, and ends when the user answers. A prompt the user
    // dismissed fails the operation with CANCELADA.
    std::chrono::milliseconds plazo{1500};
};

// The store of the user's session (the Secret Service here). Creating it contacts nothing: an
// absent, locked or silent service shows as failures of its operations, each within the time
// limit.
[[nodiscard]] std::unique_ptr<Almacen> del_sistema(OpcionesDelSistema opciones = {});

}  // namespace plataforma::credenciales
