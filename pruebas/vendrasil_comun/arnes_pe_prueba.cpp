#include <gtest/gtest.h>

#include <span>

#include "plataforma/archivo_de_lectura.h"
#include "pruebas/fuzz/pe.h"
#include "pruebas/vendrasil_comun/fixturas_pe.h"

namespace {

// A source that counts the bytes read through it.
class FuenteContada final : public plataforma::Fuente {
  public:
    explicit FuenteContada(const plataforma::Fuente& base) : base_(base) {}
    [[nodiscard]] std::uint64_t tamano() const override { return base_.tamano(); }
    void leer(std::uint64_t desde, std::span<std::byte> destino) const override {
        leidos_ += destino.size();
        base_.leer(desde, destino);
    }
    [[nodiscard]] std::uint64_t leidos() const { return leidos_; }

  private:
    const plataforma::Fuente& base_;
    mutable std::uint64_t leidos_ = 0;
};

// The fuzz harness reads as the product does: two thousand names of one type cost a few times
// the file, not the whole directory once per name.
TEST(ArnesPe, LeeEnProporcionAlArchivoYNoAlCuadradoDeLosNombres) {
    const std::string bytes = pruebas::leer_archivo(pruebas::pe::fixtura("muchos_nombres-64"));
    const plataforma::BytesEnMemoria base(std::as_bytes(std::span(bytes)));
    const FuenteContada contada(base);
    pruebas::fuzz::leer_como_pe(contada);
    EXPECT_LT(contada.leidos(), 8 * bytes.size()) << bytes.size() << " bytes";
}

}  // namespace
