/*
 * Turns the JSON script of a simulated installer into a checked Guion and works out from it what a
 * run needs: the switches, the install folder, the guard's file and the values of the uninstall
 * entry. leer_guion parses the text and passes its members through small typed readers; the first
 * one that does not fit throws GuionInvalido, so no half-read script comes back. The functions
 * after it build on that result, compute paths and values without touching disk or registry, and
 * keep no state between calls.
 */
#include "herramientas/inno-simulado/guion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "plataforma/json_estricto.h"

namespace inno_simulado {
namespace {

using nlohmann::json;

[[noreturn]] void invalido(const std::string& que) {
    throw GuionInvalido("El guion de la simulación no vale: " + que + ".");
}

// An explicit null counts as absent, so optional members need one test and a null never reaches
// the type checks. The pointer aims into `objeto` and holds only while that object lives
// unchanged.
const json* miembro(const json& objeto, const char* nombre) {
    const auto it = objeto.find(nombre);
    return it == objeto.end() || it->is_null() ? nullptr : &*it;
}

// The default stands in only for an absent or null member: a present "" is returned as it is, and
// a number or a list throws.
std::string texto(const json& objeto, const char* nombre, std::string por_omision = {}) {
    const json* valor = miembro(objeto, nombre);
    if (valor == nullptr) {
        return por_omision;
    }
    if (!valor->is_string()) {
        invalido(std::string("«") + nombre + "» debe ser un texto");
    }
    return valor->get<std::string>();
}

double segundos(const json& objeto, const char* nombre) {
    const json* valor = miembro(objeto, nombre);
    if (valor == nullptr) {
        return 0;
    }
    // The type test has to come first: asking a text for a double would throw the library's own
    // exception instead of GuionInvalido. NaN and infinity pass `< 0`, so isfinite turns them
    // down.
    if (!valor->is_number() || valor->get<double>() < 0 || !std::isfinite(valor->get<double>())) {
        invalido(std::string("«") + nombre + "» debe ser un número de segundos no negativo");
    }
    return valor->get<double>();
}

// A file name directly inside the install folder: nothing that climbs out of it.
bool nombre_de_archivo_admisible(const std::string& nombre) {
    // Either kind of slash is refused anywhere in the name, so "a/b" fails while "..a" passes. A
    // NUL would cut the name short once it reaches the system as a C string.
    return !nombre.empty() && nombre != "." && nombre != ".." &&
           nombre.find_first_of("/\\") == std::string::npos &&
           nombre.find('\0') == std::string::npos;
}

std::vector<Archivo> archivos(const json& guion) {
    std::vector<Archivo> leidos;
    const json* lista = miembro(guion, "archivos");
    if (lista == nullptr) {
        return leidos;
    }
    if (!lista->is_array()) {
        invalido("«archivos» debe ser una lista");
    }
    for (const auto& elemento : *lista) {
        if (!elemento.is_object()) {
            invalido("cada archivo debe ser un objeto");
        }
        // A missing name is read as empty, and the check below refuses it, so the name is
        // mandatory without a test of its own.
        Archivo archivo{.nombre = texto(elemento, "nombre"), .texto = texto(elemento, "texto")};
        if (!nombre_de_archivo_admisible(archivo.nombre)) {
            invalido("el archivo «" + archivo.nombre + "» no es un nombre dentro de la carpeta");
        }
        if (const json* programa = miembro(elemento, "programa")) {
            if (!programa->is_boolean()) {
                invalido("«programa» debe ser verdadero o falso");
            }
            archivo.programa = programa->get<bool>();
        }
        // Needs `programa` already read. The text is looked up again because an absent one and a
        // given "" both arrive here as empty, and only the absent one gets the default.
        if (archivo.programa && miembro(elemento, "texto") == nullptr) {
            archivo.texto = PROGRAMA_POR_OMISION;
        }
        leidos.push_back(std::move(archivo));
    }
    return leidos;
}

std::vector<std::pair<std::string, Dato>> valores(const json& guion) {
    std::vector<std::pair<std::string, Dato>> leidos;
    const json* objeto = miembro(guion, "valores");
    if (objeto == nullptr) {
        return leidos;
    }
    if (!objeto->is_object()) {
        invalido("«valores» debe ser un objeto");
    }
    // nlohmann's default object is sorted by key, so the values come out in name order and not as
    // the script wrote them.
    for (const auto& [nombre, valor] : objeto->items()) {
        if (valor.is_string()) {
            leidos.emplace_back(nombre, valor.get<std::string>());
        } else if (valor.is_number_unsigned() &&
                   valor.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
            // The limit checked above makes this narrowing lossless: 4294967295 is kept,
            // 4294967296 ends in the error, and so do -1 and 1.5.
            leidos.emplace_back(nombre, valor.get<std::uint32_t>());
        } else {
            invalido("el valor «" + nombre + "» debe ser un texto o un número de 32 bits");
        }
    }
    return leidos;
}

std::string reemplazar_app(std::string texto, const std::string& app) {
    static constexpr std::string_view MARCA = "{app}";
    // The search resumes after the inserted path, so a folder whose own name contains the mark is
    // not expanded again and the loop ends. With app "/x", "{app}/a {app}" becomes "/x/a {app}",
    // then "/x/a /x".
    for (auto donde = texto.find(MARCA); donde != std::string::npos;
         donde = texto.find(MARCA, donde + app.size())) {
        texto.replace(donde, MARCA.size(), app);
    }
    return texto;
}

// Changes ASCII letters only, whatever the locale; the bytes of accented UTF-8 letters stay as
// they are.
std::string mayusculas(std::string texto) {
    std::transform(texto.begin(), texto.end(), texto.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    });
    return texto;
}

}  // namespace

Guion leer_guion(std::string_view contenido) {
    json guion;
    try {
        guion = plataforma::leer_json(contenido);
    } catch (const plataforma::NoEsJson& error) {
        // Translated so that a caller meets one exception type for a bad script, whether the
        // syntax or a member is wrong.
        invalido(std::string("no es un objeto JSON: ") + error.what());
    }
    if (!guion.is_object()) {
        invalido("no es un objeto JSON");
    }
    Guion leido;
    leido.nombre = texto(guion, "nombre");
    if (!nombre_de_archivo_admisible(leido.nombre)) {
        invalido("«nombre» debe nombrar una carpeta, sin barras");
    }
    // An absent key leaves the optional unset, which means no entry is written; a present but
    // empty one is an error.
    if (miembro(guion, "entrada") != nullptr) {
        leido.entrada = texto(guion, "entrada");
        if (!nombre_de_archivo_admisible(*leido.entrada)) {
            invalido("«entrada» debe ser un nombre de clave, sin barras");
        }
    }
    leido.valores = valores(guion);
    leido.archivos = archivos(guion);
    if (const json* codigo = miembro(guion, "codigo")) {
        // 3.0 is refused because it is not stored as an integer. An unsigned number too large for
        // int64_t turns negative in the conversion and is caught by `< 0`.
        if (!codigo->is_number_integer() || codigo->get<std::int64_t>() < 0 ||
            codigo->get<std::int64_t>() > 255) {
            invalido("«codigo» debe ser un entero de 0 a 255");
        }
        leido.codigo = codigo->get<int>();
    }
    leido.demora = segundos(guion, "demora");
    leido.hijo = segundos(guion, "hijo");
    leido.guardia = texto(guion, "guardia");
    if (!leido.guardia.empty() && !nombre_de_archivo_admisible(leido.guardia)) {
        invalido("«guardia» debe ser un nombre, sin barras");
    }
    leido.mensaje = texto(guion, "mensaje");
    return leido;
}

Ordenes leer_ordenes(const std::vector<std::string>& argumentos) {
    Ordenes ordenes;
    for (const auto& argumento : argumentos) {
        // The whole argument must match, so "/SILENT=1" or an unknown switch is ignored without an
        // error.
        const std::string orden = mayusculas(argumento);
        ordenes.muy_silencioso = ordenes.muy_silencioso || orden == "/VERYSILENT";
        ordenes.silencioso = ordenes.silencioso || orden == "/SILENT";
        ordenes.sin_mensajes = ordenes.sin_mensajes || orden == "/SUPPRESSMSGBOXES";
        ordenes.sin_reinicio = ordenes.sin_reinicio || orden == "/NORESTART";
        ordenes.reabrir = ordenes.reabrir || orden == "/RESTARTAPPLICATIONS";
    }
    return ordenes;
}

std::vector<std::pair<std::string, Dato>> valores_de_la_entrada(const Guion& guion,
                                                                const std::filesystem::path& app) {
    const std::string carpeta = app.string();
    std::vector<std::pair<std::string, Dato>> resultado;
    // Compares without letter case, as the registry does with value names: a script's
    // "displayicon" suppresses the default, which would otherwise be a second value under the same
    // name.
    const auto dado = [&](std::string_view nombre) {
        return std::any_of(guion.valores.begin(), guion.valores.end(), [&](const auto& valor) {
            return mayusculas(valor.first) == mayusculas(std::string(nombre));
        });
    };
    for (const auto& [nombre, dato] : guion.valores) {
        if (const auto* cadena = std::get_if<std::string>(&dato)) {
            resultado.emplace_back(nombre, reemplazar_app(*cadena, carpeta));
        } else {
            resultado.emplace_back(nombre, dato);
        }
    }
    if (!dado("InstallLocation")) {
        resultado.emplace_back("InstallLocation", carpeta);
    }
    const auto programa = std::find_if(guion.archivos.begin(), guion.archivos.end(),
                                       [](const Archivo& archivo) { return archivo.programa; });
    if (!dado("DisplayIcon") && programa != guion.archivos.end()) {
        resultado.emplace_back("DisplayIcon", (app / programa->nombre).string());
    }
    if (!dado("UninstallString")) {
        // The quotes keep a path with spaces in one piece when the entry is run as a command line.
        resultado.emplace_back("UninstallString", "\"" + (app / DESINSTALADOR).string() + "\"");
    }
    return resultado;
}

std::filesystem::path archivo_de_guardia(std::string_view guardia,
                                         const std::filesystem::path& temporal) {
    return temporal / (std::string(guardia) + ".guardia");
}

std::filesystem::path carpeta_de_instalacion(const Guion& guion,
                                             const std::filesystem::path& datos) {
    // An absolute right-hand side would replace `datos` altogether; the refusal of slashes in
    // leer_guion is what keeps the result below it.
    return datos / "Programs" / guion.nombre;
}

}  // namespace inno_simulado
