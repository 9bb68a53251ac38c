#include "vendrasil_comun/rutas.h"

#include <optional>
#include <string>

#include "plataforma/sistema_de_archivos.h"
#include "plataforma/utf8.h"

namespace vendrasil_comun::rutas {
namespace {

std::optional<std::string> leer(const Opciones& opciones, std::string_view nombre) {
    return opciones.entorno ? opciones.entorno(nombre) : plataforma::variable(nombre);
}

std::string sin_blancos_ascii(const std::string& texto) {
    constexpr std::string_view BLANCOS = " \t\n\r\f\v";
    const auto inicio = texto.find_first_not_of(BLANCOS);
    if (inicio == std::string::npos) {
        return {};
    }
    return texto.substr(inicio, texto.find_last_not_of(BLANCOS) - inicio + 1);
}

// Any white space, not only ASCII: a value pasted from a document often ends in a no-break
// space. Bytes of another encoding are kept exactly, and there only ASCII blanks can be told.
std::string sin_blancos_alrededor(const std::string& texto) {
    if (!plataforma::utf8::es_valido(texto)) {
        return sin_blancos_ascii(texto);
    }
    return std::string(plataforma::utf8::recortar(texto));
}

}  // namespace

std::filesystem::path carpeta_de_documentos(const Opciones& opciones) {
    const auto perfil = leer(opciones, "USERPROFILE");
    if (!perfil || perfil->empty()) {
        return plataforma::carpeta_personal() / "Documents";
    }
    const std::filesystem::path base(*perfil);
    for (const char* nombre : {"Documents", "Documentos"}) {
        if (plataforma::es_carpeta(base / nombre)) {
            return base / nombre;
        }
    }
    return base / "Documents";
}

std::filesystem::path raiz_de_datos(const Opciones& opciones) {
    const std::string propia = sin_blancos_alrededor(leer(opciones, VARIABLE).value_or(""));
    if (!propia.empty()) {
        return propia;
    }
    return carpeta_de_documentos(opciones) / RAIZ;
}

std::filesystem::path carpeta_de(std::string_view aplicacion, const Opciones& opciones) {
    return raiz_de_datos(opciones) / aplicacion;
}

}  // namespace vendrasil_comun::rutas
