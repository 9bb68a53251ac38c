/*
 * Decides whether a text can name a file on Windows. por_que_no_sirve runs its checks in order and
 * returns the first reason as a Spanish sentence fragment, which exigir wraps in a full message
 * and throws. exigir_largo looks at length alone, for the name once assembled.
 */
#include "vendrasil_comun/nombre_de_archivo.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vendrasil_comun::nombre_de_archivo {
namespace {

constexpr std::string_view PROHIBIDOS = "/\\:*?\"<>|";

// Bytes from 0x80 up are not control characters here, so the UTF-8 bytes of accented letters pass.
bool es_de_control(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20U || byte == 0x7FU;
}

std::string en_mayusculas(std::string_view texto) {
    std::string mayusculas(texto);
    // The lambda takes an unsigned char because toupper is undefined for negative values other
    // than EOF.
    std::transform(mayusculas.begin(), mayusculas.end(), mayusculas.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return mayusculas;
}

// Windows takes the part before the first dot, trailing blanks dropped, as the device name:
// "nul.txt" and "CON " are devices too.
bool es_dispositivo(std::string_view texto) {
    auto raiz = texto.substr(0, texto.find('.'));
    // When nothing but blanks remains, npos + 1 wraps to 0 and the root becomes empty, which
    // matches no device. "nul .txt" gives "nul ", then "nul", then "NUL".
    raiz = raiz.substr(0, raiz.find_last_not_of(' ') + 1);
    const std::string nombre = en_mayusculas(raiz);
    constexpr std::array<std::string_view, 4> FIJOS{"CON", "PRN", "AUX", "NUL"};
    if (std::find(FIJOS.begin(), FIJOS.end(), nombre) != FIJOS.end()) {
        return true;
    }
    // The exact size makes nombre[3] valid to read and lets "COM10" through, while "com1.log" is
    // refused.
    return nombre.size() == 4 && (nombre.starts_with("COM") || nombre.starts_with("LPT")) &&
           nombre[3] >= '1' && nombre[3] <= '9';
}

// One byte is a whole character here, since everything in PROHIBIDOS is ASCII.
std::string que_caracter(char c) {
    return es_de_control(c) ? std::string("un carácter de control")
                            : "el carácter «" + std::string(1, c) + "»";
}

}  // namespace

std::optional<std::string> por_que_no_sirve(std::string_view texto) {
    // Goes first because back() below needs a text that is not empty.
    if (texto.empty()) {
        return "está vacía";
    }
    if (texto.size() > LARGO_MAXIMO) {
        return "tiene " + std::to_string(texto.size()) + " bytes y un nombre de archivo admite " +
               std::to_string(LARGO_MAXIMO);
    }
    const auto malo = std::find_if(texto.begin(), texto.end(), [](char c) {
        return es_de_control(c) || PROHIBIDOS.find(c) != std::string_view::npos;
    });
    if (malo != texto.end()) {
        return "lleva " + que_caracter(*malo) + ", que Windows no admite en un nombre de archivo";
    }
    // Comes before the trailing dot check, which would catch both with a less fitting reason.
    if (texto == "." || texto == "..") {
        return "«" + std::string(texto) + "» no es un nombre de archivo";
    }
    if (texto.back() == '.' || texto.back() == ' ') {
        return "termina en punto o en blanco, que Windows quita del nombre";
    }
    if (es_dispositivo(texto)) {
        return "«" + std::string(texto) + "» es el nombre de un dispositivo de Windows";
    }
    return std::nullopt;
}

// The message agrees in the feminine ("publicada"), so `cual` has to be a feminine noun.
void exigir(std::string_view texto, std::string_view cual) {
    if (const auto razon = por_que_no_sirve(texto)) {
        throw NoValido(std::string(cual) + " publicada no sirve para nombrar un archivo: " +
                       *razon + ". No se descarga.");
    }
}

// Parts that each pass exigir can still be too long together: two of 200 bytes make at least 400.
void exigir_largo(std::string_view nombre) {
    if (nombre.size() > LARGO_MAXIMO) {
        throw NoValido("El nombre del archivo que se descargaría tiene " +
                       std::to_string(nombre.size()) + " bytes y Windows admite " +
                       std::to_string(LARGO_MAXIMO) + ". No se descarga.");
    }
}

}  // namespace vendrasil_comun::nombre_de_archivo
