/*
 * Answers look-ups of environment variables and finds the user's folders, with the system's user
 * database as a fallback. variable asks the process environment first and turns to a counterpart
 * only when the name is not set. The folder functions read through no_vacia, for which an empty
 * value counts as not set. That path uses variable_del_proceso and not variable, which for an
 * unset TEMP would call carpeta_temporal again without end.
 */
#include "plataforma/entorno.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <variant>
#include <vector>

namespace plataforma {
namespace {

std::optional<std::string> no_vacia(std::string_view nombre) {
    auto valor = variable_del_proceso(nombre);
    if (valor && valor->empty()) {
        return std::nullopt;
    }
    return valor;
}

struct CuentaDelSistema {
    std::string nombre;
    std::string carpeta;
};

// The account of the running user in the system's user database; the error number otherwise.
std::variant<CuentaDelSistema, int> cuenta_del_sistema() {
    // getpwuid_r puts the strings that `entrada` points to in this buffer, so the result copies
    // them before it goes. An entry that does not fit comes back as ERANGE.
    std::vector<char> memoria(16384);
    passwd entrada{};
    passwd* resultado = nullptr;
    const int error =
        ::getpwuid_r(::getuid(), &entrada, memoria.data(), memoria.size(), &resultado);
    if (error != 0 || resultado == nullptr) {
        // No matching user is a return of 0 with a null result; ENOENT marks it, so the error
        // number handed back is never 0.
        return error != 0 ? error : ENOENT;
    }
    return CuentaDelSistema{resultado->pw_name != nullptr ? resultado->pw_name : "",
                            resultado->pw_dir != nullptr ? resultado->pw_dir : ""};
}

std::optional<std::string> usuario_del_sistema() {
    if (auto usuario = no_vacia("USER")) {
        return usuario;
    }
    // A failed account look-up gives no name here, while carpeta_personal throws for it.
    const auto cuenta = cuenta_del_sistema();
    if (const auto* encontrada = std::get_if<CuentaDelSistema>(&cuenta)) {
        return encontrada->nombre;
    }
    return std::nullopt;
}

std::filesystem::path carpeta_de_datos_xdg() {
    if (auto datos = no_vacia("XDG_DATA_HOME")) {
        return *datos;
    }
    return carpeta_personal() / ".local" / "share";
}

}  // namespace

std::optional<std::string> variable_del_proceso(std::string_view nombre) {
    // getenv needs a terminating zero, which a string_view does not promise.
    const std::string clave(nombre);
    if (const char* valor = std::getenv(clave.c_str())) {
        return std::string(valor);
    }
    return std::nullopt;
}

std::optional<std::string> variable(std::string_view nombre) {
    // A variable set to nothing is still an answer: an empty APPDATA gives "", not the XDG folder.
    if (auto valor = variable_del_proceso(nombre)) {
        return valor;
    }
    if (nombre == "USERPROFILE") {
        return carpeta_personal().string();
    }
    if (nombre == "APPDATA") {
        return carpeta_de_datos_xdg().string();
    }
    if (nombre == "TEMP" || nombre == "TMP") {
        return carpeta_temporal().string();
    }
    if (nombre == "USERNAME") {
        return usuario_del_sistema();
    }
    return std::nullopt;
}

BuscarVariable entorno_fijo(std::map<std::string, std::string, std::less<>> valores) {
    // The lambda owns the map, so the look-up does not depend on the caller's copy.
    return [valores = std::move(valores)](std::string_view nombre) -> std::optional<std::string> {
        if (const auto it = valores.find(nombre); it != valores.end()) {
            return it->second;
        }
        return std::nullopt;
    };
}

std::filesystem::path carpeta_personal() {
    if (auto casa = no_vacia("HOME")) {
        return *casa;
    }
    const auto cuenta = cuenta_del_sistema();
    if (const auto* error = std::get_if<int>(&cuenta)) {
        throw std::system_error(*error, std::generic_category(),
                                "No se pudo saber la carpeta personal del usuario");
    }
    return std::get<CuentaDelSistema>(cuenta).carpeta;
}

std::filesystem::path carpeta_temporal() {
    // The first value that is not empty wins: an empty TEMP, no TMP and TMPDIR=/var/tmp give
    // /var/tmp.
    for (const char* nombre : {"TEMP", "TMP", "TMPDIR"}) {
        if (auto valor = no_vacia(nombre)) {
            return *valor;
        }
    }
    return "/tmp";
}

}  // namespace plataforma
