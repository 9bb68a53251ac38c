#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plataforma/credenciales.h"
#include "plataforma/procesos.h"
#include "vendrasil_comun/errores.h"

// The settings every tool of the family shares, set once in the hub: the small settings file
// `ajustes.json` in the hub's folder, the AI providers with their keys in the user's credential
// store, and the environment that carries both to a tool when the hub opens it. An AI key never
// goes into a file, a log, a message or the hub's own environment.
//
// Failures of the file system and of the credential store never leave this module: they give
// the defaults, an empty text or false. A settings key or secret name outside its table is a
// programming error and raises at once.
namespace hub::nucleo::ajustes {

// ---- Settings file -----------------------------------------------------------------------------

// A setting's value as the file holds it: a text, a truth value or a number, in whatever type
// the file gives it.
using Valor = nlohmann::json;
// Settings by key.
using Ajustes = std::map<std::string, Valor, std::less<>>;

inline constexpr std::string_view PROVEEDOR_IA = "proveedor_ia";
inline constexpr std::string_view BUSCAR_ACTUALIZACIONES = "buscar_actualizaciones";
inline constexpr std::string_view IA_URL = "ia_url";
inline constexpr std::string_view IA_MODELO = "ia_modelo";
inline constexpr std::string_view TAMANO_DE_LETRA = "tamano_de_letra";

inline constexpr std::string_view CARPETA = "Hub";
inline constexpr std::string_view ARCHIVO = "ajustes.json";

// The five settings with their defaults, in the order of the file's members.
[[nodiscard]] const std::vector<std::pair<std::string, Valor>>& POR_OMISION();

// A settings key that the table does not hold: "ajuste desconocido: ['a', 'b']".
class AjusteDesconocido : public vendrasil_comun::Error {
  public:
    using Error::Error;
};

// The hub's folder, created with its parents when missing: the family's user-data root joined
// with "Hub" (when the root cannot be worked out, APPDATA or the home folder joined with
// "Vendrasil" takes its place). A failure to create it is a std::filesystem::filesystem_error.
[[nodiscard]] std::filesystem::path carpeta();

// The five settings: the defaults overlaid with what the file stores for those keys. An absent,
// unreadable or damaged file gives the defaults.
[[nodiscard]] Ajustes leer();

// Replaces the file with the stored settings overlaid with `cambios`, in one step: true when the
// new file is in place, false when the file system refused or a value has no form in the file (a
// number that is not finite, a text that is not UTF-8); the old file then stays whole.
// AjusteDesconocido, before anything is touched, for a key outside the table.
bool escribir_varias(const Ajustes& cambios);
bool escribir(std::string_view clave, Valor valor);

// The setting as a text; the empty text when it is absent or holds another type (a hand-edited
// file).
[[nodiscard]] std::string texto_de(const Ajustes& ajustes, std::string_view clave);

// ---- AI providers and their keys ---------------------------------------------------------------

// An AI provider the user can choose.
struct Proveedor {
    std::string nombre;
    // The environment variable under which a tool expects this provider's key.
    std::string variable;
    // The base address of an OpenAI-style API; empty for a provider with an API of its own.
    std::string url{};
    std::string modelo{};
    // The service runs on the user's own computer.
    bool local = false;
    // The provider needs a key.
    bool clave = true;
};

// The providers by key, in the order the settings dialog lists them.
[[nodiscard]] const std::vector<std::pair<std::string, Proveedor>>& PROVEEDORES();
// The provider of that key, or none.
[[nodiscard]] const Proveedor* proveedor(std::string_view clave);

// The provider whose address and model the user types.
inline constexpr std::string_view PERSONALIZADO = "personalizado";

// A secret's label for the dialog and the variable a launched tool reads it from.
struct Secreto {
    std::string etiqueta;
    std::string variable;
};

// One secret per provider that needs a key, in the order of PROVEEDORES.
[[nodiscard]] const std::vector<std::pair<std::string, Secreto>>& SECRETOS();

// The service word of every credential target.
inline constexpr std::string_view SERVICIO = "Vendrasil";

// A secret name outside SECRETOS: "secreto desconocido: 'x'".
class SecretoDesconocido : public vendrasil_comun::Error {
  public:
    using Error::Error;
};

// "Vendrasil - " + the secret's name.
[[nodiscard]] std::string servicio_de(std::string_view nombre);

// Each operation on secrets comes in two forms: one that uses the user's credential store, and
// one that takes the store to use (none: there is no store).
using Llavero = plataforma::credenciales::Almacen;

// Stores the key of `nombre` (trimmed), or removes it when `valor` holds only white space: true
// when done, false when the store refused or there is none. Keys of the earlier scheme are never
// removed.
bool guardar_secreto(std::string_view nombre, std::string_view valor);
bool guardar_secreto(std::string_view nombre, std::string_view valor, Llavero* llavero);

// The key of `nombre`, from its own target or else from the earlier scheme; the empty text when
// there is none or the store fails. Never moves or copies anything.
[[nodiscard]] std::string leer_secreto(std::string_view nombre);
[[nodiscard]] std::string leer_secreto(std::string_view nombre, Llavero* llavero);

// Whether a key of `nombre` is stored; the key itself never leaves the module this way.
[[nodiscard]] bool hay_secreto(std::string_view nombre);
[[nodiscard]] bool hay_secreto(std::string_view nombre, Llavero* llavero);

// Copies the keys that only the earlier scheme holds to their own targets; the names copied.
// Nothing is overwritten or deleted.
[[nodiscard]] std::vector<std::string> migrar_secretos();
[[nodiscard]] std::vector<std::string> migrar_secretos(Llavero* llavero);

// ---- Launch environment and old key files ------------------------------------------------------

// The environment for a tool the hub opens: the hub's own environment, with the stored keys
// under their providers' variables and the provider choice under VENDRASIL_IA,
// VENDRASIL_IA_CLAVE, VENDRASIL_IA_URL, VENDRASIL_IA_MODELO and VENDRASIL_IA_LOCAL. A variable
// the hub sets replaces an inherited one whose name differs only in letter case; nothing
// inherited is removed otherwise. The hub's own environment is never changed.
[[nodiscard]] plataforma::Entorno entorno_para_lanzar();
[[nodiscard]] plataforma::Entorno entorno_para_lanzar(const plataforma::Entorno& propio,
                                                      Llavero* llavero);

// The largest old key file that is read.
inline constexpr std::uintmax_t TOPE_IA_JSON_BYTES = 65536;

// The old plain-text key files "ia.json" (any letter case) below the user-data root, regular
// files only, links never followed, in path order with letter case ignored. Empty when the root
// cannot be reached.
[[nodiscard]] std::vector<std::filesystem::path> archivos_viejos();

// Stores the keys the old files carry for secrets that have none yet: the secrets imported, each
// with the file it came from. The files are never changed.
[[nodiscard]] std::map<std::string, std::string> importar_lo_viejo();
[[nodiscard]] std::map<std::string, std::string> importar_lo_viejo(Llavero* llavero);

namespace detalle {

// Stores the key of `nombre` (trimmed, not empty) as guardar_secreto does, with the store's
// failure thrown as it came.
void escribir_secreto(std::string_view nombre, std::string_view valor, Llavero& llavero);

// The settings file's path (creates the hub's folder).
[[nodiscard]] std::filesystem::path archivo();

// The file's exact text for these settings: the table's keys in order, two-blank indent, CR LF,
// no final line end.
[[nodiscard]] std::string serializar(const Ajustes& ajustes);

}  // namespace detalle

}  // namespace hub::nucleo::ajustes
