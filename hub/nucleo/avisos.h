#pragma once

#include <string>
#include <string_view>

// Notices that join a reason (an error's message, an installer's verdict) to a sentence of the
// window's own. Reasons are worded to follow a colon, in small letters and without a final stop;
// the notice the user reads is whole sentences all the same.
namespace hub::nucleo::avisos {

// `frase` and then `razon`. After a lead that ends a sentence ("No se pudo actualizar el hub.")
// the reason begins the next one, with a capital; after a lead that opens onto it ("No se pudo
// instalar Quima:") it goes on as written. The notice ends with a stop; an empty reason leaves
// the lead alone, with its stop.
[[nodiscard]] std::string con_razon(std::string_view frase, std::string_view razon);

// `texto` as a sentence of its own: trimmed, its first letter a capital, a stop at its end.
[[nodiscard]] std::string como_oracion(std::string_view texto);

}  // namespace hub::nucleo::avisos
