/*
 * Turns a JSON report into indented text with CRLF line ends and saves it as a file in the hub's
 * folder. The text comes from one recursive writer, which keeps the keys in their insertion order
 * and mends ill-formed strings. Saving works out the folder, creates it and replaces the file
 * atomically; errors reach the caller.
 */
#include "hub/nucleo/diagnostico.h"

#include "hub/nucleo/bitacora.h"
#include "plataforma/entorno.h"
#include "plataforma/escritura_atomica.h"
#include "plataforma/utf8.h"
#include "vendrasil_comun/sobre.h"

namespace hub::nucleo::diagnostico {

namespace {

constexpr const char* FIN = "\r\n";

// Ill-formed UTF-8 (an environment value in another encoding) is mended, never refused.
std::string cadena(const std::string& texto) {
    std::string salida;
    vendrasil_comun::sobre::escribir_cadena(plataforma::utf8::reparado(texto), salida);
    return salida;
}

// The caller has already written the indentation before the value, so this adds only that of the
// inner lines and the closing bracket. At level 0 members get two spaces and the bracket none; at
// level 1 they get four and two.
void escribir(const nlohmann::ordered_json& valor, int nivel, std::string& salida) {
    const std::string sangria(static_cast<std::size_t>(nivel + 1) * 2, ' ');
    const std::string cierre(static_cast<std::size_t>(nivel) * 2, ' ');
    if (valor.is_object() || valor.is_array()) {
        const bool objeto = valor.is_object();
        if (valor.empty()) {
            salida += objeto ? "{}" : "[]";
            return;
        }
        salida += objeto ? "{" : "[";
        salida += FIN;
        std::size_t resto = valor.size();
        for (auto it = valor.begin(); it != valor.end(); ++it) {
            salida += sangria;
            if (objeto) {
                salida += cadena(it.key()) + ": ";
            }
            escribir(*it, nivel + 1, salida);
            // Counting down tells the last member, which takes no comma.
            salida += --resto > 0 ? std::string(",") + FIN : std::string(FIN);
        }
        salida += cierre + (objeto ? "}" : "]");
    } else if (valor.is_string()) {
        // Strings avoid dump(), which throws on ill-formed UTF-8.
        salida += cadena(valor.get_ref<const std::string&>());
    } else {
        // Numbers, true, false and null are pure ASCII.
        salida += valor.dump();
    }
}

}  // namespace

std::string como_texto(const nlohmann::ordered_json& informe) {
    std::string salida;
    escribir(informe, 0, salida);
    return salida;
}

std::filesystem::path carpeta() {
    // An empty APPDATA and an undefined one end in the same place, since candidatas also falls
    // back to the personal folder.
    const auto appdata = plataforma::variable("APPDATA");
    std::filesystem::path base;
    if (appdata && !appdata->empty()) {
        base = *appdata;
    } else if (appdata) {
        // Defined but empty: beside the hub log rather than under whatever the current folder is.
        return bitacora::candidatas().front().parent_path();
    } else {
        base = plataforma::carpeta_personal();
    }
    return base / "Vendrasil" / "Hub";
}

std::filesystem::path guardar(const nlohmann::ordered_json& informe) {
    const auto donde = carpeta();
    std::filesystem::create_directories(donde);
    auto archivo = donde / ARCHIVO;
    // como_texto ends without a line end, so the file gets its last one here.
    plataforma::escribir_atomico(archivo, como_texto(informe) + FIN);
    return archivo;
}

}  // namespace hub::nucleo::diagnostico
