#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "vendrasil_comun/errores.h"

// Signs documents in the signed envelope with an Ed25519 private key, writing the bytes that the
// readers verify with the canonical writer they share.
namespace herramientas::firmante {

// The key file could not be read or is not an Ed25519 private key, or signing failed.
class NoSePudoFirmar : public vendrasil_comun::Error {
  public:
    using Error::Error;
};

// Standard base64 with padding.
[[nodiscard]] std::string codificar_base64(std::string_view bytes);

// The 64-byte Ed25519 signature of `bytes` with the private key in the PEM file `clave_privada`.
[[nodiscard]] std::string firmar(std::string_view bytes,
                                 const std::filesystem::path& clave_privada);

// The envelope {"contenido": ..., "firma": ...} of `contenido`, written in canonical form.
[[nodiscard]] std::string sobre_firmado(const nlohmann::json& contenido,
                                        const std::filesystem::path& clave_privada);

}  // namespace herramientas::firmante
