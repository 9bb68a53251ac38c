// vendrasil-vigilante [CARTERA]: reports what the applications of the portfolio CARTERA (by default
// the one that holds this repository) depart from the brand manual. Exit status: 0 when nothing
// blocks, 1 when something does (or the run failed), 2 when CARTERA is not a folder.
#include <iostream>
#include <string>
#include <vector>

#include "vendrasil_marca/vigilante.h"

int main(int argc, char** argv) {
    const std::vector<std::string> argumentos(argv + 1, argv + argc);
    return static_cast<int>(vendrasil_marca::vigilante::ejecutar(argumentos, std::cout, std::cerr));
}
