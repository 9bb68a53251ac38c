#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "plataforma/credenciales.h"

namespace plataforma::credenciales {

// The operations of the store that a test can make fail.
enum class Operacion { leer, escribir, borrar };

// Decides whether one operation on `objetivo` fails, and with which Windows code (0 lets it run).
using Fallo = std::function<int(Operacion operacion, std::string_view objetivo)>;

// A credential store held in memory, for tests: targets compare exactly, and any operation can
// fail on demand.
class AlmacenEnMemoria final : public Almacen {
  public:
    using Entradas = std::map<std::string, Credencial, std::less<>>;

    // A store holding these entries, as other programs would have written them.
    explicit AlmacenEnMemoria(Entradas entradas = {}) : entradas_(std::move(entradas)) {}

    // Every later operation asks `fallo` first; an empty function fails nothing.
    void fallar_cuando(Fallo fallo);

    // What the store holds now, by target.
    [[nodiscard]] const Entradas& entradas() const { return entradas_; }
    // Puts an entry in place without asking `fallo`, as another program would have written it.
    void poner(std::string objetivo, Credencial credencial);
    // How many writes and deletions reached the store (failed ones included).
    [[nodiscard]] int cambios_pedidos() const { return cambios_pedidos_; }

    [[nodiscard]] std::optional<Credencial> leer(std::string_view objetivo) override;
    void escribir(std::string_view objetivo, const Credencial& credencial) override;
    bool borrar(std::string_view objetivo) override;

  private:
    void quizas_fallar(Operacion operacion, std::string_view objetivo) const;

    Entradas entradas_;
    Fallo fallo_;
    int cambios_pedidos_ = 0;
};

}  // namespace plataforma::credenciales
