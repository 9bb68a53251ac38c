#pragma once

#include <functional>
#include <string>

// Shared libraries a program loads when it first needs them instead of at start-up, so that a
// window paints without mapping what only a connection or the keyring uses.
namespace plataforma::biblioteca_dinamica {

// One library being loaded, found as the dynamic loader finds any and kept for the rest of the
// process. Every failure goes to `fallar`, which must throw, with a Spanish sentence that ends
// in the loader's own words: "no se pudo cargar QUE: …" or "a QUE le falta FUNCION: …".
class Carga {
  public:
    using Fallar = std::function<void(const std::string& mensaje)>;

    Carga(const char* nombre, std::string que, Fallar fallar);

    // Points `destino` at the function `nombre` of the library or of those it depends on.
    template <typename Funcion>
    void tomar(const char* nombre, Funcion& destino) {
        // A function's address as the loader gives it: the one cast this requires.
        destino = reinterpret_cast<Funcion>(
            simbolo(nombre));  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    }

  private:
    [[nodiscard]] void* simbolo(const char* nombre);

    std::string que_;
    Fallar fallar_;
    void* biblioteca_;
};

}  // namespace plataforma::biblioteca_dinamica
