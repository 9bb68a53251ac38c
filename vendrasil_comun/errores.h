#pragma once

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vendrasil_comun {

// Base of the system's own exception types. It carries the Spanish message unchanged and the
// calls it was raised through, so both logs can write a full trace. Causes are chained with
// std::throw_with_nested.
class Error : public std::runtime_error {
  public:
    // The last three say where the exception is made: the raising function, which the frames
    // alone often cannot name (the compiler moves throw paths into pieces no exported symbol
    // covers). Left to their defaults, they name the caller. (Builtins rather than
    // std::source_location, which the clang of the fuzz builds cannot compile.)
    explicit Error(const std::string& mensaje, const char* funcion = __builtin_FUNCTION(),
                   const char* archivo = __builtin_FILE(), int linea = __builtin_LINE());

    // The calls the exception passed through, outermost first; one text per frame, the last one
    // the raising function with its source file and line.
    [[nodiscard]] std::vector<std::string> traza() const;

  private:
    std::shared_ptr<const std::vector<void*>> direcciones_;
    const char* funcion_;
    const char* archivo_;
    int linea_;
};

// The class name of the exception, without namespaces (the type a chained cause was wrapped in
// by std::throw_with_nested is looked through).
[[nodiscard]] std::string nombre_de_tipo(const std::exception& excepcion);

// The full report of an exception as lines, without line ends: for each exception of the chain,
// the deepest cause first, its trace (when it carries one) and a closing line "Tipo: mensaje".
[[nodiscard]] std::vector<std::string> informe_de_error(const std::exception& excepcion);

// The report joined into one text, every line ending with "\n".
[[nodiscard]] std::string texto_de_error(const std::exception& excepcion);

}  // namespace vendrasil_comun
