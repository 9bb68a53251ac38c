#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

// SHA-256 of bytes fed piece by piece, so that a file or a download of any size passes through
// one small buffer.
namespace vendrasil_comun::resumen {

class Resumen {
  public:
    // std::runtime_error when the digest cannot be started.
    Resumen();

    void agregar(std::string_view bytes);

    // The digest of everything fed so far, as 64 lower-case hexadecimal characters; the object
    // is spent afterwards.
    [[nodiscard]] std::string hexadecimal();

  private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> contexto_;
};

}  // namespace vendrasil_comun::resumen
