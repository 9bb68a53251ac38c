#pragma once

#include <ostream>
#include <string>
#include <vector>

// The entry point's choice among its four modes, and the run of the chosen one.
namespace hub::ui::arranque {

enum class Modo { foto, diagnostico, instalar, falta_la_clave, ventana };

struct Eleccion {
    Modo modo = Modo::ventana;
    // The picture's destination, or the tool's key.
    std::string operando{};

    friend bool operator==(const Eleccion&, const Eleccion&) = default;
};

// The first of "--foto", "--diagnostico" and "--instalar" (in that order of precedence) found as
// a whole argument decides; the argument after it is its operand, whatever it holds. The program's
// path comes first in `argumentos`.
[[nodiscard]] Eleccion elegir(const std::vector<std::string>& argumentos);

// Runs the mode the arguments choose and returns the exit status. An error the mode does not
// handle is described on `error` and gives 1.
int ejecutar(int& argc, char** argv, std::ostream& salida, std::ostream& error);

}  // namespace hub::ui::arranque
