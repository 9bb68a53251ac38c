/*
 * Feeds bytes to one OpenSSL SHA-256 context: the constructor starts it, agregar adds to it, and
 * hexadecimal finalises it, after which the object can take no more.
 */
#include "vendrasil_comun/resumen.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace vendrasil_comun::resumen {

// Defined here so the header needs no OpenSSL include.
struct Resumen::Contexto {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Resumen::Resumen() : contexto_(std::make_unique<Contexto>()) {
    if (!contexto_->md || EVP_DigestInit_ex(contexto_->md.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("no se pudo iniciar el cálculo de SHA-256");
    }
}

// Defaulted where Contexto is complete, since unique_ptr needs the full type to delete it.
Resumen::~Resumen() = default;
Resumen::Resumen(Resumen&&) noexcept = default;
Resumen& Resumen::operator=(Resumen&&) noexcept = default;

void Resumen::agregar(std::string_view bytes) {
    if (EVP_DigestUpdate(contexto_->md.get(), bytes.data(), bytes.size()) != 1) {
        throw std::runtime_error("falló el cálculo de SHA-256");
    }
}

std::string Resumen::hexadecimal() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digesto{};
    unsigned int largo = 0;
    if (EVP_DigestFinal_ex(contexto_->md.get(), digesto.data(), &largo) != 1) {
        throw std::runtime_error("falló el cálculo de SHA-256");
    }
    constexpr std::string_view CIFRAS = "0123456789abcdef";
    std::string texto;
    for (unsigned int i = 0; i < largo; ++i) {
        // High half first, so the byte 0xA7 becomes "a7" and 32 bytes give 64 characters.
        texto += CIFRAS[digesto.at(i) >> 4U];
        texto += CIFRAS[digesto.at(i) & 0x0FU];
    }
    return texto;
}

}  // namespace vendrasil_comun::resumen
