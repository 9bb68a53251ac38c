/*
 * Runs the lock wrapper on the arguments after the program name and returns its exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "herramientas/vendrasil-cerrojo/orden.h"

int main(int argc, char** argv) {
    return herramientas::vendrasil_cerrojo::ejecutar(
        std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
