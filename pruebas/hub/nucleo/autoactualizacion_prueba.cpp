/*
 * Checks how the hub updates itself: which published entry counts as a pending update, and what
 * preparing that update leaves behind when a step fails. The first test feeds plain lists to
 * pendiente. The others share a fixture that points TEMP at a private folder and hand preparar a
 * fake download and, in some cases, a fake launcher. They look at both the exception that comes
 * out and what remains on disk, because a folder chosen by the caller and the temporary one follow
 * different rules.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hub/nucleo/autoactualizacion.h"
#include "plataforma/procesos.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/hub/nucleo/instalacion_apoyo.h"

namespace {

namespace fs = std::filesystem;
namespace autoactualizacion = hub::nucleo::autoactualizacion;
using hub::nucleo::manifiesto::Publicada;
using pruebas::instalacion::instalador_de_prueba;
using pruebas::instalacion::publicada_de;

// Key and version are the only fields that vary, so comparing whole entries tells two of them
// apart by those two alone.
Publicada entrada(std::string clave, std::string version) {
    return {.clave = std::move(clave),
            .version = std::move(version),
            .url = "https://x.invalid/hub.exe",
            .sha256 = "",
            .tamano = 0,
            .novedades = ""};
}

TEST(Pendiente, LaPrimeraEntradaDelHubDecideSola) {
    struct Caso {
        const char* que;
        std::vector<Publicada> publicadas;
        std::optional<std::size_t> esperada;  // index into publicadas
    };
    // The running version is 2.0.0 in all cases. A missing part counts as zero, so 2.0 is not
    // newer, while 2.0.1 is. Only the first hub entry is looked at: with 1.0 followed by 3.0 the
    // answer is none, although the second one is newer.
    const std::vector<Caso> casos{
        {"sin entradas", {}, std::nullopt},
        {"sin el hub", {entrada("miravol", "9.0")}, std::nullopt},
        {"la misma versión", {entrada("hub", "2.0.0")}, std::nullopt},
        {"la misma con ceros", {entrada("hub", "2.0")}, std::nullopt},
        {"una más vieja", {entrada("hub", "1.9.9")}, std::nullopt},
        {"una más nueva", {entrada("miravol", "9"), entrada("hub", "2.0.1")}, 1},
        {"la primera vieja y la segunda nueva",
         {entrada("hub", "1.0"), entrada("hub", "3.0")},
         std::nullopt},
        {"la primera nueva y la segunda vieja", {entrada("hub", "3.0"), entrada("hub", "1.0")}, 0},
    };
    for (const auto& caso : casos) {
        const auto hallada = autoactualizacion::pendiente(caso.publicadas, "2.0.0");
        if (caso.esperada) {
            // An empty result compares unequal to an entry, so a missed update fails here without
            // being dereferenced.
            EXPECT_EQ(hallada, caso.publicadas.at(*caso.esperada)) << caso.que;
        } else {
            EXPECT_EQ(hallada, std::nullopt) << caso.que;
        }
    }
}

// Members are initialised in the order they are declared: temporal_ needs casa_, and temp_ needs
// temporal_. Reordering them would read a member before it exists.
class Preparar : public testing::Test {
  protected:
    // This body runs after the member initialisers, so TEMP already names the folder when it is
    // created. The folder must exist, because fs::is_empty throws on a missing path.
    Preparar() { fs::create_directories(temporal_); }

    pruebas::CarpetaTemporal casa_;
    fs::path temporal_ = casa_ / "temp";
    pruebas::VariableTemporal temp_{"TEMP", temporal_.string()};
    Publicada hub_ = publicada_de("hub", "9.0.0", instalador_de_prueba("hub-nuevo.exe"));
};

TEST_F(Preparar, UnFalloDeLaRedSeExplicaYNoArrancaNada) {
    bool corrio = false;
    try {
        (void)autoactualizacion::preparar(
            hub_, {.abrir_url = [](const std::string&,
                                   double) -> std::unique_ptr<vendrasil_comun::https::Flujo> {
                       // Fails while the address is being opened, before there is any content to
                       // save or review.
                       throw std::runtime_error("sin conexión");
                   },
                   .correr = [&](const std::vector<std::string>&) { corrio = true; }});
        FAIL() << "no falló";
    } catch (const autoactualizacion::NoSePudoActualizar& error) {
        EXPECT_EQ(std::string(error.what()), "no se pudo preparar la actualización: sin conexión");
        try {
            // rethrow_if_nested simply returns when no cause is attached, so reaching the next
            // statement means the original error was lost.
            std::rethrow_if_nested(error);
            ADD_FAILURE() << "sin causa encadenada";
        } catch (const std::runtime_error& causa) {
            EXPECT_EQ(std::string(causa.what()), "sin conexión");
        }
    }
    EXPECT_FALSE(corrio);
    EXPECT_TRUE(fs::is_empty(temporal_)) << "la carpeta temporal nueva no queda";
}

// The entry and the served bytes come from the same installer, so the download agrees with what
// was published and the refusal comes from the review.
TEST_F(Preparar, UnaRevisionFallidaBorraElInstaladorPeroNoLaCarpetaAjena) {
    const auto sin_icono = instalador_de_prueba("hub-sin-icono.exe");
    const auto carpeta = casa_ / "elegida";
    bool corrio = false;
    try {
        (void)autoactualizacion::preparar(
            publicada_de("hub", "9.0.0", sin_icono),
            {.carpeta = carpeta,
             .abrir_url = pruebas::instalacion::sirve(sin_icono),
             .correr = [&](const std::vector<std::string>&) { corrio = true; }});
        FAIL() << "no falló";
    } catch (const autoactualizacion::NoSePudoActualizar& error) {
        EXPECT_TRUE(std::string(error.what())
                        .starts_with("el instalador bajado no parece de Vendrasil:\n  "))
            << error.what();
    }
    EXPECT_FALSE(corrio);
    // The test never creates this folder, so preparar made it. It stays because the caller named
    // it; only the rejected installer is removed.
    EXPECT_TRUE(fs::is_directory(carpeta));
    EXPECT_TRUE(fs::is_empty(carpeta));
}

// An exception from correr must arrive with its own type: wrapped in NoSePudoActualizar it would
// not match out_of_range. The temporary folder is still cleaned on the way out.
TEST_F(Preparar, UnErrorDeCorrerLlegaSinEnvolverYNoDejaElInstalador) {
    EXPECT_THROW(
        (void)autoactualizacion::preparar(
            hub_,
            {.abrir_url = pruebas::instalacion::sirve(instalador_de_prueba("hub-nuevo.exe")),
             .correr =
                 [](const std::vector<std::string>&) { throw std::out_of_range("no arrancó"); }}),
        std::out_of_range);
    EXPECT_TRUE(fs::is_empty(temporal_));
}

// Without correr the real launcher is used, and with its variable unset it throws SinLanzador.
TEST_F(Preparar, UnArranqueImposibleNoDejaElInstaladorEnLaCarpetaTemporal) {
    const pruebas::VariableTemporal sin_lanzador(plataforma::VARIABLE_LANZADOR, std::nullopt);
    EXPECT_THROW(
        (void)autoactualizacion::preparar(hub_, {.abrir_url = pruebas::instalacion::sirve(
                                                     instalador_de_prueba("hub-nuevo.exe"))}),
        plataforma::SinLanzador);
    EXPECT_TRUE(fs::is_empty(temporal_)) << "neither the reviewed installer nor its folder";
}

// Same failure as in the previous test, but with a folder given by the caller: the reviewed
// installer is kept there, named from key and version as hub-9.0.0.exe.
TEST_F(Preparar, UnArranqueImposibleLlegaSinEnvolverYElInstaladorQueda) {
    const pruebas::VariableTemporal sin_lanzador(plataforma::VARIABLE_LANZADOR, std::nullopt);
    const auto carpeta = casa_ / "elegida";
    EXPECT_THROW(
        (void)autoactualizacion::preparar(hub_, {.carpeta = carpeta,
                                                 .abrir_url = pruebas::instalacion::sirve(
                                                     instalador_de_prueba("hub-nuevo.exe"))}),
        plataforma::SinLanzador);
    EXPECT_TRUE(fs::exists(carpeta / "hub-9.0.0.exe"));
}

}  // namespace
