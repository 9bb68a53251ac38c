#pragma once

#include <memory>
#include <string>
#include <string_view>

// The SHA-256 digest by which a downloaded installer is compared with what the manifest
// publishes.
namespace vendrasil_comun::resumen {

// SHA-256 of everything fed to it, in order. Failures of the library are std::runtime_error.
class Resumen {
  public:
    Resumen();
    ~Resumen();
    Resumen(Resumen&&) noexcept;
    Resumen& operator=(Resumen&&) noexcept;
    Resumen(const Resumen&) = delete;
    Resumen& operator=(const Resumen&) = delete;

    void agregar(std::string_view bytes);

    // The digest as 64 lower-case hexadecimal characters. Call once, after the last bytes.
    [[nodiscard]] std::string hexadecimal();

  private:
    struct Contexto;
    std::unique_ptr<Contexto> contexto_;
};

}  // namespace vendrasil_comun::resumen
