#include "vendrasil_comun/resumen.h"

#include <array>
#include <stdexcept>

#include "vendrasil_comun/openssl.h"

namespace vendrasil_comun::resumen {
// OpenSSL's functions; the library is loaded by the first use.
constexpr auto ssl = &openssl::funciones;

struct Resumen::Contexto {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md{ssl().EVP_MD_CTX_new(),
                                                               ssl().EVP_MD_CTX_free};
};

Resumen::Resumen() : contexto_(std::make_unique<Contexto>()) {
    if (!contexto_->md ||
        ssl().EVP_DigestInit_ex(contexto_->md.get(), ssl().EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("no se pudo iniciar el cálculo de SHA-256");
    }
}

Resumen::~Resumen() = default;
Resumen::Resumen(Resumen&&) noexcept = default;
Resumen& Resumen::operator=(Resumen&&) noexcept = default;

void Resumen::agregar(std::string_view bytes) {
    if (ssl().EVP_DigestUpdate(contexto_->md.get(), bytes.data(), bytes.size()) != 1) {
        throw std::runtime_error("falló el cálculo de SHA-256");
    }
}

std::string Resumen::hexadecimal() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digesto{};
    unsigned int largo = 0;
    if (ssl().EVP_DigestFinal_ex(contexto_->md.get(), digesto.data(), &largo) != 1) {
        throw std::runtime_error("falló el cálculo de SHA-256");
    }
    constexpr std::string_view CIFRAS = "0123456789abcdef";
    std::string texto;
    for (unsigned int i = 0; i < largo; ++i) {
        texto += CIFRAS[digesto.at(i) >> 4U];
        texto += CIFRAS[digesto.at(i) & 0x0FU];
    }
    return texto;
}

}  // namespace vendrasil_comun::resumen
