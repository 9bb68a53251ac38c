/*
 * Checks that the hub's TLS context trusts the roots of the cacert.pem beside the executable, no
 * more and no fewer, and that a server signed by another authority is refused as a TLS failure.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "hub/nucleo/red.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/apoyo/red_de_prueba.h"

namespace {

namespace red = hub::nucleo::red;

TEST(RedDelHub, ConfiaExactamenteEnElPaqueteJuntoAlEjecutable) {
    const auto paquete = pruebas::leer_archivo(
        std::filesystem::canonical("/proc/self/exe").parent_path() / "cacert.pem");
    // Each certificate in a PEM file opens with this marker, so counting markers gives the
    // expected number of roots.
    std::size_t en_el_paquete = 0;
    for (auto i = paquete.find("-----BEGIN CERTIFICATE-----"); i != std::string::npos;
         i = paquete.find("-----BEGIN CERTIFICATE-----", i + 1)) {
        ++en_el_paquete;
    }
    const auto contexto = red::contexto();
    EXPECT_EQ(contexto.cantidad_de_raices(), en_el_paquete);
    EXPECT_EQ(contexto.raices().size(), en_el_paquete);
}

TEST(RedDelHub, UnServidorDeOtraAutoridadFallaLaVerificacion) {
    const pruebas::RedDePrueba prueba;
    try {
        static_cast<void>(red::abrir(prueba.url("/manifiesto"), 5.0));
        ADD_FAILURE() << "confió en una autoridad que no está en el paquete";
    } catch (const red::ErrorDeConexion& error) {
        EXPECT_TRUE(red::es_fallo_tls(error)) << error.what();
    }
}

}  // namespace
