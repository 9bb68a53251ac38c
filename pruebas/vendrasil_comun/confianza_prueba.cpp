/*
 * Checks how the set of trusted root certificates is built and where it comes from. Certificates
 * made on the spot with Autoridad are first parsed directly as PEM, then passed through crear,
 * whose sources can be replaced by functions that locate the bundle, supply the system's roots and
 * hear about a fallback. Because the sources are injected, a test can tell from the subject of the
 * loaded root which one was used. The last test connects to a test HTTPS server to show what that
 * choice does to verification.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "pruebas/apoyo/apoyo.h"
#include "pruebas/apoyo/red_de_prueba.h"
#include "vendrasil_comun/confianza.h"
#include "vendrasil_comun/https.h"

namespace {

namespace confianza = vendrasil_comun::confianza;
namespace https = vendrasil_comun::https;
using servidor_https_prueba::Autoridad;

// Counts opening markers without decoding anything, which gives a figure independent of the loader
// under test. Searching again from i + 1 keeps it from finding the same marker twice.
std::size_t certificados_en(const std::string& pem) {
    std::size_t cuantos = 0;
    for (auto i = pem.find("-----BEGIN CERTIFICATE-----"); i != std::string::npos;
         i = pem.find("-----BEGIN CERTIFICATE-----", i + 1)) {
        ++cuantos;
    }
    return cuantos;
}

TEST(ContextoDesdePem, ListaCadaRaizPorSuSujeto) {
    const auto primera = Autoridad::crear("Primera").identidad().certificado;
    const auto segunda = Autoridad::crear("Segunda").identidad().certificado;
    // Text between blocks, as in real bundles, is no damage.
    const auto contexto =
        confianza::Contexto::desde_pem("# raíces\n" + primera + "\n# otra\n" + segunda, "prueba");
    EXPECT_EQ(contexto.cantidad_de_raices(), 2U);
    const auto raices = contexto.raices();
    ASSERT_EQ(raices.size(), 2U);
    EXPECT_NE(raices[0].find("CN=Primera"), std::string::npos) << raices[0];
    EXPECT_NE(raices[1].find("CN=Segunda"), std::string::npos) << raices[1];
}

TEST(ContextoDesdePem, RechazaUnTextoSinCertificadosOConUnoDanado) {
    auto danado = Autoridad::crear("Dañada").identidad().certificado;
    // Starts at the tenth character after the BEGIN line and overwrites twenty with #, which is
    // outside the base64 alphabet. Both marker lines stay intact, so the block is still recognised
    // as a certificate and is reported as damaged, not as absent.
    danado.replace(danado.find('\n') + 10, 20, "####################");
    const std::vector<std::pair<std::string, std::string>> casos{
        {"", "no contiene ningún certificado"},
        {"esto no es PEM", "no contiene ningún certificado"},
        {danado, "tiene un certificado dañado"},
    };
    for (const auto& [texto, motivo] : casos) {
        try {
            static_cast<void>(confianza::Contexto::desde_pem(texto, "el paquete"));
            ADD_FAILURE() << "aceptó " << texto;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "el paquete " + motivo);
        }
    }
}

TEST(PaqueteJuntoAlEjecutable, EsElCacertPemDeLaCarpetaDelPrograma) {
    const auto esperado = std::filesystem::canonical("/proc/self/exe").parent_path() / "cacert.pem";
    EXPECT_EQ(confianza::paquete_junto_al_ejecutable(), esperado);
    // With no arguments crear uses its default sources, so cacert.pem must lie beside the test
    // program. Equal counts show that no block of the bundle was dropped.
    const auto contexto = confianza::crear();
    EXPECT_EQ(contexto.cantidad_de_raices(), certificados_en(pruebas::leer_archivo(esperado)));
    EXPECT_GT(contexto.cantidad_de_raices(), 0U);
}

// Where trust comes from, with the shipped bundle and the system's store replaced.
struct Caso {
    const char* nombre;
    // Takes the folder as a parameter because each case gets a fresh one, made after the table of
    // cases.
    std::function<std::filesystem::path(const pruebas::CarpetaTemporal&)> paquete;
    bool cae_al_sistema;
    const char* motivo;  // part of the text the fallback is told
};

TEST(Crear, CaeALasRaicesDelSistemaSoloCuandoElPaqueteNoCarga) {
    const auto del_paquete = Autoridad::crear("Del paquete").identidad().certificado;
    const auto del_sistema = Autoridad::crear("Del sistema").identidad().certificado;
    // An exception from the locator is handled like an unreadable bundle: its text becomes the
    // reason given for the fallback.
    const std::vector<Caso> casos{
        {"paquete válido", [](const auto& c) { return c / "cacert.pem"; }, false, ""},
        {"paquete ausente", [](const auto& c) { return c / "no-esta.pem"; }, true,
         "no se puede leer"},
        {"paquete vacío", [](const auto& c) { return c / "vacio.pem"; }, true,
         "no contiene ningún certificado"},
        {"localizador que falla",
         [](const auto&) -> std::filesystem::path { throw std::runtime_error("sin datos"); }, true,
         "sin datos"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const pruebas::CarpetaTemporal carpeta;
        pruebas::escribir_archivo(carpeta / "cacert.pem", del_paquete);
        pruebas::escribir_archivo(carpeta / "vacio.pem", "");
        std::vector<std::string> avisos;
        int consultas_al_sistema = 0;
        const auto contexto = confianza::crear(
            {.localizar_paquete = [&] { return caso.paquete(carpeta); },
             .raices_del_sistema =
                 [&] {
                     ++consultas_al_sistema;
                     return std::string(del_sistema);
                 },
             .al_faltar_paquete = [&](const std::string& motivo) { avisos.push_back(motivo); }});
        // Each source holds a single certificate, so one root means the two were not merged, and
        // its subject tells which was used.
        ASSERT_EQ(contexto.cantidad_de_raices(), 1U);
        const auto raiz = contexto.raices().front();
        if (caso.cae_al_sistema) {
            EXPECT_NE(raiz.find("Del sistema"), std::string::npos) << raiz;
            ASSERT_EQ(avisos.size(), 1U);
            EXPECT_NE(avisos.front().find(caso.motivo), std::string::npos) << avisos.front();
            EXPECT_EQ(consultas_al_sistema, 1);
        } else {
            EXPECT_NE(raiz.find("Del paquete"), std::string::npos) << raiz;
            EXPECT_TRUE(avisos.empty());
            // The system's store must not even be read when the bundle loads.
            EXPECT_EQ(consultas_al_sistema, 0);
        }
    }
}

TEST(Crear, SinQuienEscucheCaeEnSilencioYUnSistemaSinRaicesLlegaAlLlamador) {
    const auto ausente = [] { return std::filesystem::path("/no/existe/cacert.pem"); };
    // al_faltar_paquete is left unset, so the fallback has to work with nobody to tell.
    const auto contexto =
        confianza::crear({.localizar_paquete = ausente, .raices_del_sistema = [] {
                              return Autoridad::crear("S").identidad().certificado;
                          }});
    EXPECT_EQ(contexto.cantidad_de_raices(), 1U);
    // When both sources fail there is nothing left to try; an empty set of roots is not accepted
    // and the error goes to the caller.
    EXPECT_THROW(static_cast<void>(confianza::crear(
                     {.localizar_paquete = ausente, .raices_del_sistema = [] { return ""; }})),
                 std::runtime_error);
}

TEST(Crear, CadaLlamadaLeeElPaqueteOtraVez) {
    const pruebas::CarpetaTemporal carpeta;
    const auto paquete = carpeta / "cacert.pem";
    const auto uno = Autoridad::crear("Uno").identidad().certificado;
    const auto dos = Autoridad::crear("Dos").identidad().certificado;
    pruebas::escribir_archivo(paquete, uno);
    // One Fuentes serves both calls, so the count going from 1 to 2 can come only from reading the
    // file again.
    const confianza::Fuentes fuentes{
        .localizar_paquete = [&] { return std::filesystem::path(paquete); }};
    EXPECT_EQ(confianza::crear(fuentes).cantidad_de_raices(), 1U);
    pruebas::escribir_archivo(paquete, uno + dos);
    EXPECT_EQ(confianza::crear(fuentes).cantidad_de_raices(), 2U);
}

// With the bundle loaded, a server that only the system's store trusts fails verification;
// without it, the system's roots reach that server.
TEST(Crear, LasRaicesDelSistemaSoloCuentanSinPaquete) {
    const pruebas::RedDePrueba red;
    const pruebas::CarpetaTemporal carpeta;
    pruebas::escribir_archivo(carpeta / "cacert.pem",
                              Autoridad::crear("Otra").identidad().certificado);
    const auto sistema = [&] { return red.autoridad_pem(); };

    const auto con_paquete =
        confianza::crear({.localizar_paquete = [&] { return carpeta / "cacert.pem"; },
                          .raices_del_sistema = sistema});
    try {
        static_cast<void>(https::abrir(red.url("/manifiesto"), 5.0, con_paquete));
        ADD_FAILURE() << "el servidor se verificó con raíces que no son del paquete";
    } catch (const https::ErrorDeConexion& error) {
        // The failure has to be a TLS one; another connection error would not show that the
        // server's root was rejected.
        EXPECT_TRUE(https::es_fallo_tls(error)) << error.what();
    }

    const auto sin_paquete =
        confianza::crear({.localizar_paquete = [&] { return carpeta / "no-esta.pem"; },
                          .raices_del_sistema = sistema});
    // Same address and same system roots as before: reaching the server now shows that the earlier
    // refusal was due to the loaded bundle.
    EXPECT_EQ(https::abrir(red.url("/manifiesto"), 5.0, sin_paquete).estado(), 200);
}

}  // namespace
