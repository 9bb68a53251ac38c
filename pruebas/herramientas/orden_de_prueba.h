#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace pruebas {

// What one in-process run of a command line gave.
struct Salida {
    int codigo = 0;
    std::string salida;
    std::string error;
};

// Runs a tool's `ejecutar(argumentos, salida, error)` with streams of its own.
template <typename Ejecutar>
Salida correr(Ejecutar ejecutar, const std::vector<std::string>& argumentos) {
    std::ostringstream salida;
    std::ostringstream error;
    const int codigo = ejecutar(argumentos, salida, error);
    return {codigo, salida.str(), error.str()};
}

}  // namespace pruebas
