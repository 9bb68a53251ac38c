// firmar-manifiesto --clave PRIVADA.pem [CONTENIDO.json [SOBRE.json]]
// Signs the content of a manifest (a JSON object) with an Ed25519 private key and writes the
// signed envelope; without files it reads standard input and writes standard output.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "herramientas/firmar-manifiesto/firmante.h"
#include "plataforma/escritura_atomica.h"
#include "vendrasil_comun/sobre.h"

namespace {

constexpr const char* USO =
    "Uso: firmar-manifiesto --clave PRIVADA.pem [CONTENIDO.json [SOBRE.json]]\n";

// Copies the stream's buffer whole, with no parsing or splitting into lines.
std::string leer_todo(std::istream& entrada) {
    std::ostringstream texto;
    texto << entrada.rdbuf();
    return texto.str();
}

std::string leer_contenido(const std::vector<std::string>& archivos) {
    if (archivos.empty()) {
        return leer_todo(std::cin);
    }
    std::ifstream entrada(archivos[0], std::ios::binary);
    if (!entrada) {
        throw std::runtime_error("no se pudo leer " + archivos[0]);
    }
    return leer_todo(entrada);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> argumentos(argv + 1, argv + argc);
    // The option and its key are required and up to two paths may follow, so 2 to 4 arguments are
    // valid. Exit code 2 means wrong usage, 1 a failure while working.
    if (argumentos.size() < 2 || argumentos.size() > 4 || argumentos[0] != "--clave") {
        std::fputs(USO, stderr);
        return 2;
    }
    const std::string clave = argumentos[1];
    const std::vector<std::string> archivos(argumentos.begin() + 2, argumentos.end());
    try {
        const auto contenido = vendrasil_comun::sobre::leer_json(leer_contenido(archivos));
        if (!contenido.is_object()) {
            throw std::runtime_error("el contenido a firmar no es un objeto JSON");
        }
        // The key file is opened only here, once the content has parsed and proved to be an
        // object.
        const std::string sobre = herramientas::firmante::Firmante(clave).sobre_firmado(contenido);
        // The envelope is complete before anything is written, so a failure to read or sign leaves
        // an existing output file as it was. With only the content path given, the result goes to
        // standard output.
        if (archivos.size() == 2) {
            plataforma::escribir_atomico(archivos[1], sobre);
        } else {
            std::cout << sobre;
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << vendrasil_comun::texto_de_error(error);
        return 1;
    }
}
