#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

// The numbers a version text is compared by. The hub and the in-app update read a version into
// these numbers by different rules; both compare them with this one type.
namespace vendrasil_comun::versiones {

// One number of a version: a non-negative integer of any size, so that a run of digits too long
// for 64 bits still compares by its value.
class Numero {
  public:
    Numero(std::uint64_t valor = 0);  // NOLINT(google-explicit-constructor): numbers read as such

    // From decimal digits; leading zeros count for nothing.
    [[nodiscard]] static Numero de_digitos(std::string_view digitos);

    [[nodiscard]] const std::string& digitos() const { return digitos_; }

    friend bool operator==(const Numero&, const Numero&) = default;
    friend std::strong_ordering operator<=>(const Numero& a, const Numero& b);

  private:
    std::string digitos_;  // without leading zeros; "0" for zero
};

}  // namespace vendrasil_comun::versiones
