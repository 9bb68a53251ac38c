#include "vendrasil_comun/resumen.h"

#include <array>
#include <stdexcept>

namespace vendrasil_comun::resumen {

Resumen::Resumen() : contexto_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    if (!contexto_ || EVP_DigestInit_ex(contexto_.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("no se pudo iniciar el cálculo de SHA-256");
    }
}

void Resumen::agregar(std::string_view bytes) {
    if (EVP_DigestUpdate(contexto_.get(), bytes.data(), bytes.size()) != 1) {
        throw std::runtime_error("falló el cálculo de SHA-256");
    }
}

std::string Resumen::hexadecimal() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digesto{};
    unsigned int largo = 0;
    if (EVP_DigestFinal_ex(contexto_.get(), digesto.data(), &largo) != 1) {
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
