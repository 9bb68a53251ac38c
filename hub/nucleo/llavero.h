#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plataforma/credenciales.h"
#include "vendrasil_comun/errores.h"

// The key store: keys kept as generic credentials, each addressed by a service and a user name.
// An entry sits under the service itself as its target, or, when that target is taken by
// another user name, under the compound target "usuario@servicio". Keys are texts; the
// credentials hold them as UTF-16 little-endian bytes, the form every program of the family
// reads. Failures of the credential store reach the caller as std::system_error; no message
// ever holds a key.
namespace hub::nucleo::llavero {

// The comment of every entry this store writes.
inline constexpr std::string_view COMENTARIO = "Vendrasil · claves compartidas del hub";

// A stored blob that is neither UTF-16 nor UTF-8.
class BlobIlegible : public vendrasil_comun::Error {
  public:
    BlobIlegible();
};

// There was nothing of that user name to delete under either target.
class NadaQueBorrar : public vendrasil_comun::Error {
  public:
    NadaQueBorrar();
};

// "usuario@servicio".
[[nodiscard]] std::string compuesto(std::string_view usuario, std::string_view servicio);

// The key stored for the service and the user name: the service's own target when its user name
// is exactly `usuario`, else the compound target when its user name is; none when neither.
[[nodiscard]] std::optional<std::string> leer(plataforma::credenciales::Almacen& almacen,
                                              std::string_view servicio, std::string_view usuario);

// Stores `valor` under the service's own target with the user name `usuario`. What the target
// held before is first copied, unchanged, to the compound target of its own user name, so a
// program that wrote it under another name keeps its key.
void escribir(plataforma::credenciales::Almacen& almacen, std::string_view servicio,
              std::string_view usuario, std::string_view valor);

// Deletes the entries of `usuario` under the service's own target and under the compound
// target; entries of other user names stay. NadaQueBorrar when neither held one.
void borrar(plataforma::credenciales::Almacen& almacen, std::string_view servicio,
            std::string_view usuario);

namespace detalle {

// The text (UTF-8) as UTF-16 little-endian code units, without terminator; none when the text
// is not UTF-8.
[[nodiscard]] std::optional<std::string> a_blob(std::string_view texto);

// The blob decoded: as UTF-16 (a byte-order mark decides the order and is dropped; without one,
// little-endian), else as UTF-8; none when it is neither.
[[nodiscard]] std::optional<std::string> de_blob(std::string_view blob);

}  // namespace detalle

}  // namespace hub::nucleo::llavero
