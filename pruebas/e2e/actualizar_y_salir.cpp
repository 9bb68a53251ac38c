// actualizar-y-salir URL SHA256 VERSION
// Does what the hub does when the user accepts its own update: downloads and checks the hub's
// installer with the hub's own opener, starts it detached, and ends at once. It prints the
// installer's path, or the error's message with exit code 1.
#include <exception>
#include <iostream>

#include "hub/nucleo/autoactualizacion.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "Uso: actualizar-y-salir URL SHA256 VERSION\n";
        return 2;
    }
    const std::vector<std::string> argumentos(argv + 1, argv + argc);  // NOLINT
    try {
        const hub::nucleo::manifiesto::Publicada publicada{
            .clave = std::string(hub::nucleo::autoactualizacion::CLAVE),
            .version = argumentos[2],
            .url = argumentos[0],
            .sha256 = argumentos[1],
            .tamano = 0,
            .novedades = ""};
        std::cout << hub::nucleo::autoactualizacion::preparar(publicada).string() << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
