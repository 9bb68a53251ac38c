#include "vendrasil_marca/toponimos.h"

namespace vendrasil_marca::toponimos {
namespace {

constexpr bool todos_de_varias_palabras() {
    return std::all_of(NOMBRES_PROPIOS.begin(), NOMBRES_PROPIOS.end(),
                       [](std::string_view nombre) { return detalle::palabras(nombre) >= 2; });
}

// A single word would be protected wherever it occurs; only whole phrases are.
static_assert(todos_de_varias_palabras(), "cada nombre protegido tiene dos palabras o más");

}  // namespace
}  // namespace vendrasil_marca::toponimos
