#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vendrasil_comun/errores.h"

// Whether a text taken from outside (a product key, a version) can become a file name on
// Windows, checked before any file is made: a name that Windows reads as a folder, a stream of
// another file or a device would write somewhere else than meant.
namespace vendrasil_comun::nombre_de_archivo {

// The longest file name Windows holds, counted here in bytes of UTF-8 (never fewer than its
// UTF-16 units), so a name that passes fits on every system.
inline constexpr std::size_t LARGO_MAXIMO = 255;

// A text that cannot name a file; the message says why and is shown as it stands.
class NoValido : public Error {
  public:
    using Error::Error;
};

// Why `texto` cannot be a file name, or a part of one, on Windows; none when it can. Refused:
// an empty text, `/ \ : * ? " < > |`, control characters, a trailing dot or blank, the device
// names (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension), "." and "..", and
// more than LARGO_MAXIMO bytes.
[[nodiscard]] std::optional<std::string> por_que_no_sirve(std::string_view texto);

// NoValido unless `texto` can be part of a file name; `cual` names it with its article
// ("la versión"), for the message.
void exigir(std::string_view texto, std::string_view cual);

// NoValido when the whole name `nombre` is longer than LARGO_MAXIMO bytes.
void exigir_largo(std::string_view nombre);

}  // namespace vendrasil_comun::nombre_de_archivo
