#include <gtest/gtest.h>

#include <system_error>

#include "plataforma/escritura_atomica.h"
#include "pruebas/apoyo/apoyo.h"

namespace {

TEST(EscrituraAtomica, ReemplazaElArchivoYNoDejaTemporales) {
    const pruebas::CarpetaTemporal carpeta;
    const auto destino = carpeta / "valores.json";
    pruebas::escribir_archivo(destino, "viejo");
    plataforma::escribir_atomico(destino, "nuevo\r\n");
    EXPECT_EQ(pruebas::leer_archivo(destino), "nuevo\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(carpeta.ruta()), {}), 1);
}

TEST(EscrituraAtomica, SinCarpetaFallaConErrorDelSistema) {
    const pruebas::CarpetaTemporal carpeta;
    EXPECT_THROW(plataforma::escribir_atomico(carpeta / "no" / "x.json", "x"), std::system_error);
}

}  // namespace
