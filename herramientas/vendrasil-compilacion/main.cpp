/*
 * Hands the step name and its options to ejecutar, whose result becomes the exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "herramientas/vendrasil-compilacion/orden.h"

int main(int argc, char** argv) {
    return herramientas::vendrasil_compilacion::ejecutar(
        std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
