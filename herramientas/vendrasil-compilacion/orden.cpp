/*
 * Runs one of two steps around a build: one saves a snapshot of the shared packages as JSON, the
 * other reads it back and has it compared with their present state. The command line is checked in
 * full before either step starts, so both can dereference their required option without a test.
 * a_texto and de_texto are the two halves of the file format, and a member changed in one must
 * change in the other.
 */
#include "herramientas/vendrasil-compilacion/orden.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "plataforma/archivo.h"
#include "plataforma/escritura_atomica.h"
#include "vendrasil_comun/sobre.h"

namespace herramientas::vendrasil_compilacion {
namespace {

namespace compilacion = vendrasil_comun::compilacion;
namespace fs = std::filesystem;

constexpr std::string_view USO_TEXTO =
    "Uso: vendrasil-compilacion foto --salida FOTO.json [--raiz CARPETA] [--paquete NOMBRE]...\n"
    "     vendrasil-compilacion exigir --foto FOTO.json [--raiz CARPETA] [--informe "
    "INFORME.xml]\n";

// A shared package is a folder beside the others in the portfolio root: a name that climbs out
// of it, or names another place, would have the guard read and fingerprint files elsewhere.
bool es_paquete(std::string_view nombre) {
    return !nombre.empty() && nombre != "." && nombre != ".." &&
           nombre.find('/') == std::string_view::npos;
}

// The options of one step: each name once, except those that may repeat.
using Valores = std::multimap<std::string, std::string, std::less<>>;

// Reads pairs from index 1, as index 0 holds the step. One bad pair rejects the whole line: for
// {"foto", "--salida", "a.json", "--raiz"} the loop reaches i = 3, where i + 1 equals the size 4,
// so the name has no value and the result is nullopt.
std::optional<Valores> opciones(const std::vector<std::string>& argumentos,
                                const std::vector<std::string_view>& admitidas,
                                std::string_view repetible) {
    Valores valores;
    for (std::size_t i = 1; i < argumentos.size(); i += 2) {
        const std::string& nombre = argumentos[i];
        const bool admitida =
            std::find(admitidas.begin(), admitidas.end(), nombre) != admitidas.end();
        // The size test must stay ahead of the es_paquete call, which reads argumentos[i + 1].
        if (!admitida || i + 1 >= argumentos.size() ||
            (nombre != repetible && valores.contains(nombre)) ||
            (nombre == "--paquete" && !es_paquete(argumentos[i + 1]))) {
            return std::nullopt;
        }
        valores.emplace(nombre, argumentos[i + 1]);
    }
    return valores;
}

// An absent option gives nullopt, which is passed on as it is for --raiz and --informe.
std::optional<fs::path> una(const Valores& valores, std::string_view nombre) {
    const auto encontrada = valores.find(nombre);
    return encontrada == valores.end() ? std::nullopt : std::optional<fs::path>(encontrada->second);
}

int foto(const Valores& valores, std::ostream& salida) {
    std::vector<std::string> paquetes;
    // Equal keys of a multimap keep their insertion order, so the packages come out in the order
    // of the command line, and one named twice appears twice.
    for (auto [desde, hasta] = valores.equal_range("--paquete"); desde != hasta; ++desde) {
        paquetes.push_back(desde->second);
    }
    if (paquetes.empty()) {
        paquetes.assign(compilacion::COMPARTIDOS.begin(), compilacion::COMPARTIDOS.end());
    }
    const auto fotos = compilacion::fotografiar(una(valores, "--raiz"), paquetes);
    // The file is written before the description is printed: if the write throws, no output
    // suggests that a snapshot exists.
    plataforma::escribir_atomico(*una(valores, "--salida"), a_texto(fotos));
    salida << compilacion::describir(fotos) << '\n';
    return BIEN;
}

int exigir(const Valores& valores, std::ostream& error) {
    const auto archivo = *una(valores, "--foto");
    compilacion::Foto antes;
    // Reading has its own try so that an unreadable or malformed snapshot is reported with its
    // path and ends as FALLO, before any comparison begins.
    try {
        antes = de_texto(plataforma::Archivo::para_leer(archivo).leer_todo());
    } catch (const std::exception& fallo) {
        error << "No se pudo leer la foto " << archivo.string() << ": " << fallo.what() << '\n';
        return FALLO;
    }
    try {
        static_cast<void>(compilacion::exigir_que_no_cambio(antes, una(valores, "--raiz"),
                                                            una(valores, "--informe")));
    } catch (const compilacion::CambioDuranteLaCompilacion& cambio) {
        // Only this exception type means CAMBIO. Any other std::exception leaves the function and
        // becomes FALLO in ejecutar, so a comparison that could not be completed is not reported
        // as a change.
        error << cambio.what() << '\n';
        return CAMBIO;
    }
    return BIEN;
}

// The result refers into `objeto`, which must outlive it; de_texto therefore keeps the parsed
// document in a local variable.
const nlohmann::json& miembro(const nlohmann::json& objeto, const char* nombre) {
    if (!objeto.is_object() || !objeto.contains(nombre)) {
        throw std::invalid_argument(nombre);
    }
    return objeto.at(nombre);
}

std::string texto_de(const nlohmann::json& valor) {
    if (!valor.is_string()) {
        throw std::invalid_argument("no es un texto");
    }
    return valor.get<std::string>();
}

}  // namespace

std::string a_texto(const compilacion::Foto& fotos) {
    nlohmann::json lista = nlohmann::json::array();
    for (const auto& estado : fotos) {
        lista.push_back({{"paquete", estado.paquete},
                         {"commit", estado.commit},
                         {"sucio", estado.sucio},
                         {"huellas", estado.huellas}});
    }
    return vendrasil_comun::sobre::serializar({{"fotos", lista}});
}

// The try block covers the entire body, so parser errors, missing members and wrong types all
// leave as the single std::invalid_argument at the end, and the messages thrown inside do not
// reach the caller.
compilacion::Foto de_texto(const std::string& texto) try {
    const auto documento = vendrasil_comun::sobre::leer_json(texto);
    const auto& lista = miembro(documento, "fotos");
    if (!lista.is_array()) {
        throw std::invalid_argument("fotos");
    }
    compilacion::Foto fotos;
    for (const auto& registro : lista) {
        compilacion::Estado estado{.paquete = texto_de(miembro(registro, "paquete")),
                                   .commit = texto_de(miembro(registro, "commit"))};
        // A name from the file meets the same test as one from the command line: a record with the
        // package "../x" contains a slash and rejects the whole snapshot, not just that record.
        if (!es_paquete(estado.paquete)) {
            throw std::invalid_argument("paquete");
        }
        const auto& sucio = miembro(registro, "sucio");
        const auto& huellas = miembro(registro, "huellas");
        if (!sucio.is_boolean() || !huellas.is_object()) {
            throw std::invalid_argument("sucio, huellas");
        }
        estado.sucio = sucio.get<bool>();
        for (const auto& [clave, huella] : huellas.items()) {
            estado.huellas.emplace(clave, texto_de(huella));
        }
        fotos.push_back(std::move(estado));
    }
    return fotos;
} catch (const std::exception&) {
    throw std::invalid_argument("no es una foto de los paquetes compartidos");
}

int ejecutar(const std::vector<std::string>& argumentos, std::ostream& salida,
             std::ostream& error) {
    const std::string paso = argumentos.empty() ? "" : argumentos.front();
    const auto valores =
        paso == "foto"     ? opciones(argumentos, {"--salida", "--raiz", "--paquete"}, "--paquete")
        : paso == "exigir" ? opciones(argumentos, {"--foto", "--raiz", "--informe"}, "")
                           : std::nullopt;
    // An unknown step leaves `valores` null, so that test comes first. Past this check --salida is
    // present for foto and --foto for exigir, which their unchecked dereferences rely on.
    if (!valores || !valores->contains(paso == "foto" ? "--salida" : "--foto")) {
        error << USO_TEXTO;
        return USO;
    }
    try {
        return paso == "foto" ? foto(*valores, salida) : exigir(*valores, error);
    } catch (const std::exception& fallo) {
        error << fallo.what() << '\n';
        return FALLO;
    }
}

}  // namespace herramientas::vendrasil_compilacion
