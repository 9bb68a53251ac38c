#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

// The Windows registry as the programs of the house use it: open a key, count its sub-keys, name
// the i-th, read a typed value, close it (by destroying the open key). Failures are
// std::system_error in the category of Windows error codes, so callers can tell "not found" (2)
// from "access denied" (5) as they would on Windows. Key and value names compare without regard
// to letter case.
//
// On Linux the registry is a tree of folders: each hive is a folder under the registry's root,
// each key a folder, and a key's values live in its file "valores.json" as
// {"Nombre": {"tipo": "REG_SZ", "dato": "..."}}.
namespace plataforma::registro {

// Windows error codes the registry reports.
inline constexpr int NO_ENCONTRADO = 2;
inline constexpr int ACCESO_DENEGADO = 5;
inline constexpr int DATOS_INVALIDOS = 13;
inline constexpr int PARAMETRO_INCORRECTO = 87;
inline constexpr int NO_HAY_MAS = 259;
inline constexpr int REGISTRO_DANADO = 1015;

// The category of Windows error codes, with the system's Spanish messages.
[[nodiscard]] const std::error_category& categoria_windows();
[[nodiscard]] std::error_code error_windows(int codigo);

// A short Spanish name of the kind of a registry failure ("NoEncontrado", "AccesoDenegado", ...).
[[nodiscard]] std::string nombre_del_error(const std::error_code& codigo);

// The predefined roots the programs of the house read.
enum class Raiz { usuario_actual, maquina_local };

// "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE".
[[nodiscard]] std::string_view nombre_de_raiz(Raiz raiz);

// The root of that name; std::system_error PARAMETRO_INCORRECTO for any other name.
[[nodiscard]] Raiz raiz_por_nombre(std::string_view nombre);

// The value types of the registry that the programs of the house use.
enum class Tipo { cadena, cadena_expandible, dword, qword };

// "REG_SZ", "REG_EXPAND_SZ", "REG_DWORD", "REG_QWORD".
[[nodiscard]] std::string_view nombre_de_tipo(Tipo tipo);

// One value's data: text for the two string types (as stored, embedded null characters
// included), a number for the other two.
struct Valor {
    Tipo tipo = Tipo::cadena;
    std::string texto;
    std::uint64_t numero = 0;

    [[nodiscard]] static Valor cadena(std::string texto);
    [[nodiscard]] static Valor cadena_expandible(std::string texto);
    [[nodiscard]] static Valor dword(std::uint32_t numero);
    [[nodiscard]] static Valor qword(std::uint64_t numero);

    friend bool operator==(const Valor&, const Valor&) = default;
};

// An open key. Destroying it closes it.
class Clave {
  public:
    virtual ~Clave() = default;
    Clave() = default;
    Clave(const Clave&) = delete;
    Clave& operator=(const Clave&) = delete;

    // Opens the sub-key at `ruta` (names separated by backslashes) for reading.
    [[nodiscard]] virtual std::unique_ptr<Clave> abrir(std::string_view ruta) const = 0;

    // The number of sub-keys at this moment.
    [[nodiscard]] virtual std::uint32_t contar_subclaves() const = 0;

    // The name of the sub-key at `indice`; NO_HAY_MAS when there is none at that index.
    [[nodiscard]] virtual std::string nombre_de_subclave(std::uint32_t indice) const = 0;

    // The value of that name; NO_ENCONTRADO when the key has none.
    [[nodiscard]] virtual Valor valor(std::string_view nombre) const = 0;

    // The same, telling a failure by `error` and none instead of raising: a walk over the
    // uninstall keys asks for many values that are not there.
    [[nodiscard]] virtual std::optional<Valor> valor(std::string_view nombre,
                                                     std::error_code& error) const = 0;
};

// A registry to read from.
class Registro {
  public:
    virtual ~Registro() = default;
    Registro() = default;
    Registro(const Registro&) = delete;
    Registro& operator=(const Registro&) = delete;

    // Opens the key at `ruta` under `raiz` for reading.
    [[nodiscard]] virtual std::unique_ptr<Clave> abrir(Raiz raiz, std::string_view ruta) const = 0;
};

// A registry that installers and uninstallers also write.
class RegistroEscribible : public Registro {
  public:
    // Creates the key (and the keys above it) when missing and sets these values in one step,
    // replacing a value of the same name.
    virtual void poner_valores(Raiz raiz, std::string_view ruta,
                               const std::vector<std::pair<std::string, Valor>>& valores) = 0;

    // Deletes the key with its values and every key under it; NO_ENCONTRADO when it is missing.
    virtual void borrar_clave(Raiz raiz, std::string_view ruta) = 0;
};

// The key under which every installed program has its uninstall entry, in either hive.
inline constexpr std::string_view CLAVE_DE_DESINSTALACION =
    R"(Software\Microsoft\Windows\CurrentVersion\Uninstall)";

// The file-backed registry rooted at a folder. Writers replace "valores.json" atomically, so a
// reader sees a key's values before or after a write, never half of it.
class RegistroEnArchivos final : public RegistroEscribible {
  public:
    // Both hives' uninstall keys exist from the start, as on every Windows machine: an empty
    // folder is a fresh machine, not an unreadable registry. A folder that cannot be written is
    // left as it is.
    explicit RegistroEnArchivos(std::filesystem::path carpeta);

    [[nodiscard]] const std::filesystem::path& carpeta() const { return carpeta_; }

    [[nodiscard]] std::unique_ptr<Clave> abrir(Raiz raiz, std::string_view ruta) const override;
    void poner_valores(Raiz raiz, std::string_view ruta,
                       const std::vector<std::pair<std::string, Valor>>& valores) override;
    void borrar_clave(Raiz raiz, std::string_view ruta) override;

  private:
    // The folder of the key at `ruta`, made with the keys above it when missing; `que` names
    // the key for failure messages.
    std::filesystem::path crear_clave(Raiz raiz, std::string_view ruta, std::string& que);

    std::filesystem::path carpeta_;
};

// The folder of this computer's registry: VENDRASIL_REGISTRO when set and not empty, else
// ~/.local/share/vendrasil/registro.
[[nodiscard]] std::filesystem::path carpeta_del_registro();

// The registry of this computer.
[[nodiscard]] std::unique_ptr<RegistroEscribible> del_sistema();

namespace detalle {

// The key names of a path written with backslashes; empty names are left out.
[[nodiscard]] std::vector<std::string> partes(std::string_view ruta);

// Whether a key name can be stored: not empty, not "." or "..", no "/" and no null character.
[[nodiscard]] bool nombre_admisible(std::string_view nombre);

// The failure of one registry operation on `que`: std::system_error with the Windows code.
[[noreturn]] void fallar(int codigo, const std::string& que);

}  // namespace detalle

}  // namespace plataforma::registro
