#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "vendrasil_comun/actualizacion.h"

// A small tool of our own that updates itself as every tool of the family does: it reads its
// installed version from the registry, asks the signed manifest for a newer one and, when there
// is one, offers it with the house notice. It shows the update kit working from end to end.
namespace herramientas::muestra {

// The key under which the manifest publishes it and its installer's application identifier.
inline constexpr std::string_view PRODUCTO = "muestra";
inline constexpr std::string_view APP_ID = "{7C3F5A2E-5D1B-4E0A-9B6C-0D2E4F6A8B1C}";
inline constexpr std::string_view NOMBRE_VISIBLE = "Muestra";

// How a run ends.
enum Codigo : int {
    AL_DIA = 0,          // nothing newer is published, or the new version was installed
    SIN_ACTUALIZAR = 1,  // a newer version was offered and is not installed
    USO = 2,             // arguments it does not take
};

// One run, on the thread of the running Qt application. `medios` says what the manifest check
// trusts: the maker's key and the shipped roots unless a build with test settings says otherwise.
[[nodiscard]] int ejecutar(const std::vector<std::string>& argumentos, std::ostream& salida,
                           std::ostream& error,
                           const vendrasil_comun::actualizacion::detalle::Medios& medios = {});

}  // namespace herramientas::muestra
