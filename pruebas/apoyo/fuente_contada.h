#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

#include "plataforma/archivo_de_lectura.h"

namespace pruebas {

// The bytes of a file, counting what a reader reads and failing as soon as it has read `veces`
// times the file: a reader that goes over the same bytes again and again shows up at once.
class FuenteContada final : public plataforma::Fuente {
  public:
    FuenteContada(const std::string& bytes, std::uint64_t veces) : bytes_(bytes), veces_(veces) {}
    [[nodiscard]] std::uint64_t tamano() const override { return bytes_.size(); }
    void leer(std::uint64_t desde, std::span<std::byte> destino) const override {
        leidos_ += destino.size();
        if (leidos_ > veces_ * bytes_.size()) {
            throw std::runtime_error("lee el archivo una y otra vez");
        }
        std::memcpy(destino.data(), bytes_.data() + desde, destino.size());
    }

  private:
    const std::string& bytes_;
    std::uint64_t veces_;
    mutable std::uint64_t leidos_ = 0;
};

}  // namespace pruebas
