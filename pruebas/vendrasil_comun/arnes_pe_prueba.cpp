#include <gtest/gtest.h>

#include "pruebas/apoyo/fuente_contada.h"
#include "pruebas/fuzz/pe.h"
#include "pruebas/vendrasil_comun/fixturas_pe.h"

namespace {

// The fuzz harness reads as the product does: two thousand names of one type cost a few times
// the file, not the whole directory once per name.
TEST(ArnesPe, LeeEnProporcionAlArchivoYNoAlCuadradoDeLosNombres) {
    const std::string bytes = pruebas::leer_archivo(pruebas::pe::fixtura("muchos_nombres-64"));
    const pruebas::FuenteContada contada(bytes, 8);
    EXPECT_NO_THROW(pruebas::fuzz::leer_como_pe(contada)) << bytes.size() << " bytes";
}

}  // namespace
