/*
 * Keeps a version number as its digit text without leading zeros, so ordering needs no integer
 * conversion.
 */
#include "vendrasil_comun/versiones.h"

namespace vendrasil_comun::versiones {

Numero::Numero(std::uint64_t valor) : digitos_(std::to_string(valor)) {}

Numero Numero::de_digitos(std::string_view digitos) {
    const auto primera = digitos.find_first_not_of('0');
    Numero numero;
    if (primera != std::string_view::npos) {
        numero.digitos_ = std::string(digitos.substr(primera));
    }
    return numero;
}

std::strong_ordering operator<=>(const Numero& a, const Numero& b) {
    // With no leading zeros, the longer text is the larger number: "10" beats "9" before digits
    // are compared.
    if (const auto por_largo = a.digitos_.size() <=> b.digitos_.size(); std::is_neq(por_largo)) {
        return por_largo;
    }
    return a.digitos_ <=> b.digitos_;
}

}  // namespace vendrasil_comun::versiones
