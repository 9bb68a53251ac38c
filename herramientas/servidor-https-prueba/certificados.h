#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Certificates for test servers, made on the spot: a certificate authority and the server
// identities it issues. Keys are P-256 and kept unencrypted; nothing here is for production.
namespace servidor_https_prueba {

// A certificate with its private key, both as PEM text.
struct Identidad {
    std::string certificado;
    std::string clave;
};

class Autoridad {
  public:
    // A new self-signed authority whose common name is `nombre`.
    [[nodiscard]] static Autoridad crear(const std::string& nombre);
    // An authority saved earlier with `guardar`.
    [[nodiscard]] static Autoridad cargar(const std::filesystem::path& carpeta);

    // Writes ca.pem and ca.key (readable by the owner only) into `carpeta`, creating it.
    void guardar(const std::filesystem::path& carpeta) const;

    [[nodiscard]] const Identidad& identidad() const { return identidad_; }

    // A server certificate for `nombres`: IPv4 addresses become IP entries, the rest DNS names.
    // A `caducado` one expired an hour ago.
    [[nodiscard]] Identidad emitir(const std::vector<std::string>& nombres,
                                   bool caducado = false) const;

  private:
    explicit Autoridad(Identidad identidad);

    Identidad identidad_;
};

}  // namespace servidor_https_prueba
