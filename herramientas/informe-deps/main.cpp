/*
 * Passes the arguments after the program's name to ejecutar() and exits with its code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "herramientas/informe-deps/orden.h"

int main(int argc, char** argv) {
    return herramientas::informe_deps::ejecutar(std::vector<std::string>(argv + 1, argv + argc),
                                                std::cout, std::cerr);
}
