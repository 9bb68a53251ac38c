#pragma once

#include <string>

// Shared libraries a program loads when it first needs them instead of at start-up, so that a
// window paints without mapping what only a connection or the keyring uses.
namespace plataforma::biblioteca_dinamica {

// The library of that name (searched for as the dynamic loader searches for any), loaded for the
// rest of the process, or nullptr; `razon` then says why, in the loader's words.
[[nodiscard]] void* abrir(const char* nombre, std::string& razon);

// Points `destino` at the function `nombre` of the library or of the libraries it depends on;
// false, with the loader's words in `razon`, when none has it.
template <typename Funcion>
[[nodiscard]] bool tomar(void* biblioteca, const char* nombre, Funcion& destino,
                         std::string& razon);

namespace detalle {
[[nodiscard]] void* simbolo(void* biblioteca, const char* nombre, std::string& razon);
}  // namespace detalle

template <typename Funcion>
bool tomar(void* biblioteca, const char* nombre, Funcion& destino, std::string& razon) {
    void* encontrado = detalle::simbolo(biblioteca, nombre, razon);
    // A function's address as the loader gives it: the one cast this requires.
    destino = reinterpret_cast<Funcion>(
        encontrado);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    return encontrado != nullptr;
}

}  // namespace plataforma::biblioteca_dinamica
