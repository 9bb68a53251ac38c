#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "plataforma/registro.h"

namespace plataforma::registro {

// The operations of an open key that a test can make fail.
enum class Operacion { abrir, contar, nombrar, leer_valor };

// Decides whether one operation fails, and with which Windows code (0 lets it run). `clave` is the
// full path of the key concerned as the caller wrote it, root name first
// ("HKEY_CURRENT_USER\Software\..."); for `abrir` it is the key being opened. `detalle` is the
// value's name for `leer_valor`, the index in decimal for `nombrar`, and empty otherwise.
using Fallo =
    std::function<int(Operacion operacion, std::string_view clave, std::string_view detalle)>;

// A registry held in memory, for tests: it behaves as the file-backed one (letter case ignored,
// sub-keys enumerated by folded name), can fail any operation on demand and counts the keys
// that are open, so a test can check that every key opened was closed.
class RegistroEnMemoria final : public RegistroEscribible {
  public:
    RegistroEnMemoria();
    ~RegistroEnMemoria() override;

    // Every later operation asks `fallo` first; an empty function fails nothing.
    void fallar_cuando(Fallo fallo);

    // Keys opened and not yet closed.
    [[nodiscard]] int claves_abiertas() const;

    [[nodiscard]] std::unique_ptr<Clave> abrir(Raiz raiz, std::string_view ruta) const override;
    void poner_valores(Raiz raiz, std::string_view ruta,
                       const std::vector<std::pair<std::string, Valor>>& valores) override;
    void borrar_clave(Raiz raiz, std::string_view ruta) override;

    struct Estado;

  private:
    std::shared_ptr<Estado> estado_;
};

}  // namespace plataforma::registro
