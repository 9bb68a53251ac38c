/*
 * Checks which root certificates the shared network code trusts and what it logs about them,
 * against a local HTTPS server signed by a test authority. One test injects sources whose
 * certificate package is missing, so trust falls back to the system roots; the other uses the real
 * package. The fixture points the process-wide log at a temporary folder, and the tests read that
 * log back as text.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "pruebas/apoyo/apoyo.h"
#include "pruebas/apoyo/red_de_prueba.h"
#include "vendrasil_comun/red.h"
#include "vendrasil_comun/registro.h"

namespace {

namespace red = vendrasil_comun::red;
namespace registro = vendrasil_comun::registro;

// The first test cuts this template at %s and looks for both halves, so it has to match the logged
// warning character for character.
constexpr std::string_view AVISO =
    "certifi no está disponible (%s): se sale a HTTPS con las raíces del sistema, que en un "
    "Windows recién instalado pueden no estar";

class RedCompartida : public testing::Test {
  protected:
    void SetUp() override { registro::configurar("Prueba", "1.0.0", carpeta_ / "datos"); }
    // The log configuration outlives the test, so it is moved off the temporary folder before
    // carpeta_ is destroyed.
    void TearDown() override { registro::configurar("Vendrasil", "0.0.0"); }

    [[nodiscard]] std::string bitacora() const {
        const auto ruta = registro::archivo();
        return std::filesystem::exists(ruta) ? pruebas::leer_archivo(ruta) : std::string();
    }

    static std::size_t veces(const std::string& texto, std::string_view buscado) {
        std::size_t cuantas = 0;
        for (auto i = texto.find(buscado); i != std::string::npos; i = texto.find(buscado, i + 1)) {
            ++cuantas;
        }
        return cuantas;
    }

    pruebas::CarpetaTemporal carpeta_;
    pruebas::RedDePrueba red_;
};

TEST_F(RedCompartida, SinPaqueteAvisaEnCadaContextoYLlegaAServidoresDelSistema) {
    const vendrasil_comun::confianza::Fuentes fuentes{
        .localizar_paquete = [] { return std::filesystem::path("/no/existe/cacert.pem"); },
        .raices_del_sistema = [this] { return red_.autoridad_pem(); }};
    // Two contexts must leave two warnings: the notice is repeated for each context, not given
    // once per process.
    for (int i = 0; i < 2; ++i) {
        const auto contexto = red::detalle::contexto_con(fuentes);
        EXPECT_EQ(vendrasil_comun::https::abrir(red_.url("/manifiesto"), 5.0, contexto).estado(),
                  200);
    }
    const auto texto = bitacora();
    const auto inicio = std::string(AVISO.substr(0, AVISO.find("%s")));
    const auto fin = std::string(AVISO.substr(AVISO.find("%s") + 2));
    EXPECT_EQ(veces(texto, inicio), 2U) << texto;
    EXPECT_EQ(veces(texto, fin), 2U) << texto;
    // The reason is the loading error's own text, its path hidden by the privacy filter.
    EXPECT_EQ(veces(texto, "disponible (no se puede leer \"("), 2U) << texto;
    EXPECT_EQ(veces(texto, ")\" (No such file or directory)): se sale"), 2U) << texto;
    EXPECT_EQ(texto.find("/no/existe"), std::string::npos) << texto;
    EXPECT_NE(texto.find("WARNING  actualizacion"), std::string::npos) << texto;
}

TEST_F(RedCompartida, ConElPaqueteNoAvisaNiConfiaEnOtrasRaices) {
    const auto contexto = red::contexto();
    EXPECT_GT(contexto.cantidad_de_raices(), 0U);
    // The server's authority is not in the package, so the connection has to fail, and as a TLS
    // failure rather than, say, a refused connection.
    try {
        static_cast<void>(red::abrir(red_.url("/manifiesto"), 5.0));
        ADD_FAILURE() << "confió en una autoridad que no está en el paquete";
    } catch (const red::ErrorDeConexion& error) {
        EXPECT_TRUE(red::es_fallo_tls(error)) << error.what();
    }
    EXPECT_EQ(bitacora().find("certifi"), std::string::npos);
}

}  // namespace
