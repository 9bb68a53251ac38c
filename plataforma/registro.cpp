#include "plataforma/registro.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "plataforma/entorno.h"
#include "plataforma/error_windows.h"
#include "plataforma/escritura_atomica.h"
#include "plataforma/json_estricto.h"
#include "plataforma/utf8.h"

namespace plataforma::registro {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::string_view ARCHIVO_DE_VALORES = "valores.json";

class CategoriaWindows final : public std::error_category {
  public:
    [[nodiscard]] const char* name() const noexcept override { return "windows"; }
    [[nodiscard]] std::string message(int codigo) const override {
        return texto_de_windows(codigo);
    }
};

// A failure of the file system, told in Windows codes where Windows has one for it.
[[noreturn]] void fallar_por(const std::error_code& codigo, const std::string& que) {
    if (codigo == std::errc::no_such_file_or_directory || codigo == std::errc::not_a_directory) {
        detalle::fallar(NO_ENCONTRADO, que);
    }
    if (codigo == std::errc::permission_denied || codigo == std::errc::operation_not_permitted) {
        detalle::fallar(ACCESO_DENEGADO, que);
    }
    throw std::system_error(codigo, que);
}

std::string unir(std::string_view base, const std::string& nombre) {
    std::string ruta(base);
    if (!ruta.empty()) {
        ruta += '\\';
    }
    ruta += nombre;
    return ruta;
}

// Each parent folder keeps an index of its children: one symbolic link per child, named by the
// child's folded name and pointing at the child's folder as first written, so finding or
// claiming a name costs the same among ten siblings or ten thousand. Key names never hold a
// backslash, so neither the index nor a half-built one can be taken for a key.
constexpr std::string_view INDICE = "\\plegadas";

bool puede_ser_clave(const std::string& nombre) {
    return !nombre.empty() && nombre.front() != '\\';
}

fs::path indice_de(const fs::path& carpeta) {
    return carpeta / std::string(INDICE);
}

// Calls `visitar` with the name of each sub-folder of `carpeta` that can be a key, until it
// returns true; whether it did.
template <typename Visita>
bool recorrer_hijas(const fs::path& carpeta, const std::string& que, Visita visitar) {
    std::error_code codigo;
    fs::directory_iterator it(carpeta, codigo);
    if (codigo) {
        fallar_por(codigo, que);
    }
    for (; it != fs::directory_iterator(); it.increment(codigo)) {
        std::string nombre = it->path().filename().string();
        std::error_code es_carpeta;
        if (puede_ser_clave(nombre) && it->is_directory(es_carpeta) && visitar(std::move(nombre))) {
            return true;
        }
    }
    if (codigo) {
        fallar_por(codigo, que);
    }
    return false;
}

// The sub-folders of a key's folder, in the registry's enumeration order: by folded name.
std::vector<std::string> subcarpetas(const fs::path& carpeta, const std::string& que) {
    std::vector<std::pair<std::string, std::string>> nombres;
    recorrer_hijas(carpeta, que, [&](std::string nombre) {
        nombres.emplace_back(utf8::plegar(nombre), std::move(nombre));
        return false;
    });
    std::sort(nombres.begin(), nombres.end());
    std::vector<std::string> ordenados;
    ordenados.reserve(nombres.size());
    for (auto& [plegado, nombre] : nombres) {
        ordenados.push_back(std::move(nombre));
    }
    return ordenados;
}

// The name of the sub-folder whose name folds to `plegado`, by one pass over the siblings: for
// parents without an index and for names whose folded form is too long for a link.
std::optional<std::string> buscar_plegada(const fs::path& carpeta, const std::string& plegado,
                                          const std::string& que) {
    std::optional<std::string> hallada;
    recorrer_hijas(carpeta, que, [&](std::string nombre) {
        if (utf8::plegar(nombre) == plegado) {
            hallada = std::move(nombre);
        }
        return hallada.has_value();
    });
    return hallada;
}

// The child folder an index entry names. Only a link to a plain name that folds to `plegado` is
// trusted, so an entry edited by hand can neither lead outside the parent nor to another key.
std::optional<std::string> enlazada(const fs::path& enlace, const std::string& plegado,
                                    std::error_code& codigo) {
    std::string nombre = fs::read_symlink(enlace, codigo).string();
    if (codigo) {
        return std::nullopt;
    }
    if (!detalle::nombre_admisible(nombre) || utf8::plegar(nombre) != plegado) {
        codigo = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    return nombre;
}

// The sub-folder of `carpeta` whose name equals `nombre` without regard to letter case: the name
// as written, else the one the index names (none when its folder is missing: a writer stopped
// between claiming the name and making the folder). A parent without an index (written by hand
// or by an older writer) is scanned.
std::optional<fs::path> subcarpeta(const fs::path& carpeta, const std::string& nombre,
                                   const std::string& que) {
    std::error_code codigo;
    if (fs::is_directory(carpeta / nombre, codigo)) {
        return carpeta / nombre;
    }
    const std::string plegado = utf8::plegar(nombre);
    const fs::path indice = indice_de(carpeta);
    if (const auto hija = enlazada(indice / plegado, plegado, codigo)) {
        return fs::is_directory(carpeta / *hija, codigo) ? std::optional(carpeta / *hija)
                                                         : std::nullopt;
    }
    std::error_code sin_indice;
    if (codigo == std::errc::no_such_file_or_directory && fs::is_directory(indice, sin_indice)) {
        return std::nullopt;
    }
    const auto hallada = buscar_plegada(carpeta, plegado, que);
    return hallada ? std::optional(carpeta / *hallada) : std::nullopt;
}

// A folder removed with all it holds when the object goes, unless kept.
class CarpetaProvisional {
  public:
    explicit CarpetaProvisional(fs::path ruta) : ruta_(std::move(ruta)) {}
    ~CarpetaProvisional() {
        if (!ruta_.empty()) {
            std::error_code ignorado;
            fs::remove_all(ruta_, ignorado);
        }
    }
    CarpetaProvisional(const CarpetaProvisional&) = delete;
    CarpetaProvisional& operator=(const CarpetaProvisional&) = delete;

    [[nodiscard]] const fs::path& ruta() const { return ruta_; }
    void conservar() { ruta_.clear(); }

  private:
    fs::path ruta_;
};

// Links every present child of `carpeta` into `indice`. Of two children folding alike (possible
// only by hand) the first keeps the name; a folded name too long for a link is left to the scan.
void enlazar_hijas(const fs::path& carpeta, const fs::path& indice, const std::string& que) {
    recorrer_hijas(carpeta, que, [&](const std::string& nombre) {
        std::error_code codigo;
        fs::create_symlink(nombre, indice / utf8::plegar(nombre), codigo);
        if (codigo && codigo != std::errc::file_exists && codigo != std::errc::filename_too_long) {
            fallar_por(codigo, que);
        }
        return false;
    });
}

// The index of `carpeta`, built from its present children when it has none. It is built aside
// and renamed into place whole, so no writer trusts an index that lacks a child.
fs::path asegurar_indice(const fs::path& carpeta, const std::string& que) {
    fs::path indice = indice_de(carpeta);
    std::error_code codigo;
    if (fs::is_directory(indice, codigo)) {
        return indice;
    }
    std::string plantilla = indice.string() + ".XXXXXX";
    if (::mkdtemp(plantilla.data()) == nullptr) {
        fallar_por(std::error_code(errno, std::generic_category()), que);
    }
    CarpetaProvisional provisional{fs::path(plantilla)};
    // Readable like the values files, so other accounts reading the registry use it too.
    if (::chmod(provisional.ruta().c_str(), 0755) != 0) {
        fallar_por(std::error_code(errno, std::generic_category()), que);
    }
    enlazar_hijas(carpeta, provisional.ruta(), que);
    if (::rename(provisional.ruta().c_str(), indice.c_str()) == 0) {
        provisional.conservar();
    } else if (errno != ENOTEMPTY && errno != EEXIST) {
        // Otherwise another writer's index took the place first, and serves as well as ours.
        fallar_por(std::error_code(errno, std::generic_category()), que);
    }
    return indice;
}

// The folder name a new key `nombre` takes under `carpeta`. Its folded name is claimed in the
// index before the folder is made, so writers of names differing only in case end in one key,
// and a claim left by a writer stopped before making the folder is taken up here.
std::string reclamar(const fs::path& carpeta, const std::string& nombre, const std::string& que) {
    const std::string plegado = utf8::plegar(nombre);
    const fs::path enlace = asegurar_indice(carpeta, que) / plegado;
    std::error_code codigo;
    fs::create_symlink(nombre, enlace, codigo);
    if (!codigo) {
        return nombre;
    }
    if (codigo == std::errc::file_exists) {
        if (auto hija = enlazada(enlace, plegado, codigo)) {
            return std::move(*hija);
        }
    } else if (codigo != std::errc::filename_too_long) {
        fallar_por(codigo, que);
    }
    return buscar_plegada(carpeta, plegado, que).value_or(nombre);
}

// The sub-folder of key `nombre` under `carpeta`, made when no sibling has that name in any case.
fs::path crear_subcarpeta(const fs::path& carpeta, const std::string& nombre,
                          const std::string& que) {
    std::error_code codigo;
    fs::path hija = carpeta / nombre;
    if (!fs::is_directory(hija, codigo)) {
        hija = carpeta / reclamar(carpeta, nombre, que);
    }
    fs::create_directory(hija, codigo);
    if (codigo) {
        fallar_por(codigo, que);
    }
    return hija;
}

// Drops the parent's index entry of a deleted key when it names that key's folder. A failure is
// harmless: an entry whose folder is gone reads as absent, and creating the key again reuses it.
void desenlazar(const fs::path& hija) {
    const std::string nombre = hija.filename().string();
    const fs::path enlace = indice_de(hija.parent_path()) / utf8::plegar(nombre);
    std::error_code codigo;
    if (fs::read_symlink(enlace, codigo) == nombre) {
        fs::remove(enlace, codigo);
    }
}

fs::path carpeta_de_la_clave(const fs::path& base, std::string_view ruta_base,
                             std::string_view ruta) {
    fs::path carpeta = base;
    std::string que(ruta_base);
    for (const auto& nombre : detalle::partes(ruta)) {
        que = unir(que, nombre);
        if (!detalle::nombre_admisible(nombre)) {
            detalle::fallar(NO_ENCONTRADO, que);
        }
        auto encontrada = subcarpeta(carpeta, nombre, que);
        if (!encontrada) {
            detalle::fallar(NO_ENCONTRADO, que);
        }
        carpeta = std::move(*encontrada);
    }
    if (::access(carpeta.c_str(), R_OK | X_OK) != 0) {
        fallar_por(std::error_code(errno, std::generic_category()), que);
    }
    return carpeta;
}

// The values of a key as stored; an empty object when the key has none.
json leer_valores(const fs::path& carpeta, const std::string& que) {
    const fs::path archivo = carpeta / ARCHIVO_DE_VALORES;
    std::ifstream entrada(archivo, std::ios::binary);
    if (!entrada) {
        std::error_code codigo;
        if (!fs::exists(archivo, codigo) && !codigo) {
            return json::object();
        }
        fallar_por(std::error_code(errno, std::generic_category()), que);
    }
    std::ostringstream texto;
    texto << entrada.rdbuf();
    // Values files are ours, but a hand-edited one is read as the JSON library always read it: a
    // byte-order mark skipped, a repeated name taking its last value.
    constexpr LecturaJson TOLERANTE{.admite_bom = true, .admite_repetidos = true};
    json valores;
    try {
        valores = leer_json(texto.str(), TOLERANTE);
    } catch (const NoEsJson&) {
        detalle::fallar(REGISTRO_DANADO, que);
    }
    if (!valores.is_object()) {
        detalle::fallar(REGISTRO_DANADO, que);
    }
    return valores;
}

std::optional<Tipo> tipo_por_nombre(std::string_view nombre) {
    for (const Tipo tipo : {Tipo::cadena, Tipo::cadena_expandible, Tipo::dword, Tipo::qword}) {
        if (nombre_de_tipo(tipo) == nombre) {
            return tipo;
        }
    }
    return std::nullopt;
}

Valor valor_guardado(const json& guardado, const std::string& que) {
    if (!guardado.is_object()) {
        detalle::fallar(DATOS_INVALIDOS, que);
    }
    const auto tipo_escrito = guardado.find("tipo");
    const auto tipo = tipo_escrito != guardado.end() && tipo_escrito->is_string()
                          ? tipo_por_nombre(tipo_escrito->get_ref<const std::string&>())
                          : std::nullopt;
    const auto dato = guardado.find("dato");
    if (!tipo || dato == guardado.end()) {
        detalle::fallar(DATOS_INVALIDOS, que);
    }
    if (*tipo == Tipo::cadena || *tipo == Tipo::cadena_expandible) {
        if (!dato->is_string()) {
            detalle::fallar(DATOS_INVALIDOS, que);
        }
        return Valor{*tipo, dato->get<std::string>(), 0};
    }
    const std::uint64_t tope = *tipo == Tipo::dword ? std::numeric_limits<std::uint32_t>::max()
                                                    : std::numeric_limits<std::uint64_t>::max();
    if (!dato->is_number_unsigned() &&
        !(dato->is_number_integer() && dato->get<std::int64_t>() >= 0)) {
        detalle::fallar(DATOS_INVALIDOS, que);
    }
    const auto numero = dato->get<std::uint64_t>();
    if (numero > tope) {
        detalle::fallar(DATOS_INVALIDOS, que);
    }
    return Valor{*tipo, {}, numero};
}

json valor_a_guardar(const Valor& valor) {
    json guardado = json::object();
    guardado["tipo"] = nombre_de_tipo(valor.tipo);
    if (valor.tipo == Tipo::cadena || valor.tipo == Tipo::cadena_expandible) {
        guardado["dato"] = valor.texto;
    } else {
        guardado["dato"] = valor.numero;
    }
    return guardado;
}

class ClaveEnArchivos final : public Clave {
  public:
    ClaveEnArchivos(fs::path carpeta, std::string ruta)
        : carpeta_(std::move(carpeta)), ruta_(std::move(ruta)) {}

    [[nodiscard]] std::unique_ptr<Clave> abrir(std::string_view ruta) const override {
        auto carpeta = carpeta_de_la_clave(carpeta_, ruta_, ruta);
        std::string visible = ruta_;
        for (const auto& nombre : detalle::partes(ruta)) {
            visible = unir(visible, nombre);
        }
        return std::make_unique<ClaveEnArchivos>(std::move(carpeta), std::move(visible));
    }

    [[nodiscard]] std::uint32_t contar_subclaves() const override {
        return static_cast<std::uint32_t>(subclaves().size());
    }

    [[nodiscard]] std::string nombre_de_subclave(std::uint32_t indice) const override {
        const auto& nombres = subclaves();
        if (indice >= nombres.size()) {
            detalle::fallar(NO_HAY_MAS, ruta_);
        }
        return nombres[indice];
    }

    [[nodiscard]] Valor valor(std::string_view nombre) const override {
        std::error_code error;
        auto leido = valor(nombre, error);
        if (!leido) {
            throw std::system_error(error, unir(ruta_, std::string(nombre)));
        }
        return std::move(*leido);
    }

    [[nodiscard]] std::optional<Valor> valor(std::string_view nombre,
                                             std::error_code& error) const override {
        error.clear();
        try {
            const auto& indice = valores();
            if (const auto it = indice.find(utf8::plegar(nombre)); it != indice.end()) {
                return valor_guardado(it->second, unir(ruta_, std::string(nombre)));
            }
            error = error_windows(NO_ENCONTRADO);
        } catch (const std::system_error& fallo) {
            error = fallo.code();
        }
        return std::nullopt;
    }

  private:
    // The key's values by folded name, read once per open key.
    const std::map<std::string, json>& valores() const {
        if (!valores_) {
            json leidos = leer_valores(carpeta_, ruta_);
            std::map<std::string, json> indice;
            for (auto& [nombre, dato] : leidos.items()) {
                indice.emplace(utf8::plegar(nombre), std::move(dato));
            }
            valores_ = std::move(indice);
        }
        return *valores_;
    }

    // The sub-keys are listed once per open key: enumerating by index then costs nothing more,
    // and, as on Windows, keys added while a walk runs may be missed.
    const std::vector<std::string>& subclaves() const {
        if (!subclaves_) {
            subclaves_ = subcarpetas(carpeta_, ruta_);
        }
        return *subclaves_;
    }

    fs::path carpeta_;
    std::string ruta_;
    mutable std::optional<std::vector<std::string>> subclaves_;
    mutable std::optional<std::map<std::string, json>> valores_;
};

}  // namespace

const std::error_category& categoria_windows() {
    static const CategoriaWindows categoria;
    return categoria;
}

std::error_code error_windows(int codigo) {
    return {codigo, categoria_windows()};
}

std::string nombre_del_error(const std::error_code& codigo) {
    if (codigo.category() == categoria_windows()) {
        switch (codigo.value()) {
            case NO_ENCONTRADO:
                return "NoEncontrado";
            case ACCESO_DENEGADO:
                return "AccesoDenegado";
            case NO_HAY_MAS:
                return "NoHayMas";
            case REGISTRO_DANADO:
                return "RegistroDanado";
            default:
                break;
        }
    }
    return "ErrorDelSistema";
}

std::string_view nombre_de_raiz(Raiz raiz) {
    return raiz == Raiz::usuario_actual ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

Raiz raiz_por_nombre(std::string_view nombre) {
    for (const Raiz raiz : {Raiz::usuario_actual, Raiz::maquina_local}) {
        if (nombre_de_raiz(raiz) == nombre) {
            return raiz;
        }
    }
    detalle::fallar(PARAMETRO_INCORRECTO, std::string(nombre));
}

std::string_view nombre_de_tipo(Tipo tipo) {
    switch (tipo) {
        case Tipo::cadena:
            return "REG_SZ";
        case Tipo::cadena_expandible:
            return "REG_EXPAND_SZ";
        case Tipo::dword:
            return "REG_DWORD";
        case Tipo::qword:
            return "REG_QWORD";
    }
    return "REG_NONE";
}

Valor Valor::cadena(std::string texto) {
    return {Tipo::cadena, std::move(texto), 0};
}
Valor Valor::cadena_expandible(std::string texto) {
    return {Tipo::cadena_expandible, std::move(texto), 0};
}
Valor Valor::dword(std::uint32_t numero) {
    return {Tipo::dword, {}, numero};
}
Valor Valor::qword(std::uint64_t numero) {
    return {Tipo::qword, {}, numero};
}

RegistroEnArchivos::RegistroEnArchivos(fs::path carpeta) : carpeta_(std::move(carpeta)) {
    for (const Raiz raiz : {Raiz::usuario_actual, Raiz::maquina_local}) {
        // Every read opens the registry anew: a key already made costs one look.
        std::error_code codigo;
        fs::path hecha = carpeta_ / std::string(nombre_de_raiz(raiz));
        for (const auto& nombre : detalle::partes(CLAVE_DE_DESINSTALACION)) {
            hecha /= nombre;
        }
        if (fs::is_directory(hecha, codigo)) {
            continue;
        }
        try {
            std::string que;
            crear_clave(raiz, CLAVE_DE_DESINSTALACION, que);
        } catch (const std::system_error&) {
            // Reading then reports the folder's own failure, which is what the user must see.
        }
    }
}

std::unique_ptr<Clave> RegistroEnArchivos::abrir(Raiz raiz, std::string_view ruta) const {
    const std::string colmena(nombre_de_raiz(raiz));
    auto base = carpeta_de_la_clave(carpeta_, "", colmena);
    return ClaveEnArchivos(std::move(base), colmena).abrir(ruta);
}

fs::path RegistroEnArchivos::crear_clave(Raiz raiz, std::string_view ruta, std::string& que) {
    fs::path carpeta = carpeta_ / std::string(nombre_de_raiz(raiz));
    que = nombre_de_raiz(raiz);
    const auto nombres = detalle::partes(ruta);
    if (nombres.empty()) {
        detalle::fallar(PARAMETRO_INCORRECTO, que);
    }
    std::error_code codigo;
    fs::create_directories(carpeta, codigo);
    if (codigo) {
        fallar_por(codigo, que);
    }
    for (const auto& nombre : nombres) {
        que = unir(que, nombre);
        if (!detalle::nombre_admisible(nombre)) {
            detalle::fallar(PARAMETRO_INCORRECTO, que);
        }
        carpeta = crear_subcarpeta(carpeta, nombre, que);
    }
    return carpeta;
}

void RegistroEnArchivos::poner_valores(Raiz raiz, std::string_view ruta,
                                       const std::vector<std::pair<std::string, Valor>>& valores) {
    std::string que;
    const fs::path carpeta = crear_clave(raiz, ruta, que);
    json guardados = leer_valores(carpeta, que);
    for (const auto& [nombre, valor] : valores) {
        const std::string plegado = utf8::plegar(nombre);
        for (auto it = guardados.begin(); it != guardados.end();) {
            it = utf8::plegar(it.key()) == plegado ? guardados.erase(it) : std::next(it);
        }
        guardados[nombre] = valor_a_guardar(valor);
    }
    std::string bytes;
    try {
        bytes = guardados.dump(2) + "\n";
    } catch (const json::type_error&) {
        detalle::fallar(PARAMETRO_INCORRECTO, que);
    }
    plataforma::escribir_atomico(carpeta / ARCHIVO_DE_VALORES, bytes);
}

void RegistroEnArchivos::borrar_clave(Raiz raiz, std::string_view ruta) {
    const std::string colmena(nombre_de_raiz(raiz));
    if (detalle::partes(ruta).empty()) {
        detalle::fallar(PARAMETRO_INCORRECTO, colmena);
    }
    const auto clave_de_colmena = carpeta_de_la_clave(carpeta_, "", colmena);
    const auto carpeta = carpeta_de_la_clave(clave_de_colmena, colmena, ruta);
    std::error_code codigo;
    fs::remove_all(carpeta, codigo);
    if (codigo) {
        fallar_por(codigo, unir(colmena, std::string(ruta)));
    }
    desenlazar(carpeta);
}

fs::path carpeta_del_registro() {
    if (auto carpeta = variable_del_proceso("VENDRASIL_REGISTRO"); carpeta && !carpeta->empty()) {
        return *carpeta;
    }
    return carpeta_personal() / ".local" / "share" / "vendrasil" / "registro";
}

std::unique_ptr<RegistroEscribible> del_sistema() {
    return std::make_unique<RegistroEnArchivos>(carpeta_del_registro());
}

namespace detalle {

std::vector<std::string> partes(std::string_view ruta) {
    std::vector<std::string> nombres;
    while (!ruta.empty()) {
        const auto corte = ruta.find('\\');
        const auto nombre = ruta.substr(0, corte);
        if (!nombre.empty()) {
            nombres.emplace_back(nombre);
        }
        if (corte == std::string_view::npos) {
            break;
        }
        ruta.remove_prefix(corte + 1);
    }
    return nombres;
}

bool nombre_admisible(std::string_view nombre) {
    return !nombre.empty() && nombre != "." && nombre != ".." &&
           nombre.find('/') == std::string_view::npos &&
           nombre.find('\0') == std::string_view::npos;
}

void fallar(int codigo, const std::string& que) {
    throw std::system_error(error_windows(codigo), que);
}

}  // namespace detalle
}  // namespace plataforma::registro
