#pragma once

#include <filesystem>
#include <memory>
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

class Firmante {
  public:
    // Signs with the private key in a PEM file.
    explicit Firmante(const std::filesystem::path& clave_privada);

    // Signs with a key pair made now, held in memory only.
    [[nodiscard]] static Firmante con_clave_nueva();

    // The public half, 32 bytes in standard base64.
    [[nodiscard]] std::string clave_publica_b64() const;

    // The 64-byte Ed25519 signature of `bytes`.
    [[nodiscard]] std::string firmar(std::string_view bytes) const;

    // The envelope {"contenido": ..., "firma": ...} of `contenido`, written in canonical form.
    [[nodiscard]] std::string sobre_firmado(const nlohmann::json& contenido) const;

    struct Clave;

  private:
    explicit Firmante(std::shared_ptr<const Clave> clave);
    std::shared_ptr<const Clave> clave_;
};

}  // namespace herramientas::firmante
