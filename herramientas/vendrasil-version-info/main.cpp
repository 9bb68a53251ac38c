/*
 * Gives ejecutar the arguments without the program name and returns its result as exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "herramientas/vendrasil-version-info/orden.h"

int main(int argc, char** argv) {
    return herramientas::vendrasil_version_info::ejecutar(
        std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
