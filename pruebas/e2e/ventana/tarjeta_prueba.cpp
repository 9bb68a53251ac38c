// A card's installation from the update server, in process: the worker downloads, checks and
// runs the installer, and the completion reports on the window and repaints it.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>

#include "hub/ui/ventana.h"
#include "pruebas/apoyo/conductor.h"
#include "pruebas/e2e/ventana/apoyo_hub_e2e.h"

namespace {

namespace fs = std::filesystem;
using hub::nucleo::manifiesto::Publicada;
using hub::ui::ventana::VentanaHub;
using pruebas::hub_e2e::Banco;

// The window runs inside the test process, so the hub's folders are set through this process's own
// environment and restored when the fixture goes.
class TarjetaE2e : public testing::Test {
  protected:
    // Builds the offer that a card receives, straight from a manifest entry, so these tests need
    // not publish one or wait for the update check. A missing field throws.
    static Publicada publicada(const nlohmann::json& entrada) {
        Publicada leida;
        leida.clave = entrada.at("clave");
        leida.version = entrada.at("version");
        leida.url = entrada.at("url");
        leida.sha256 = entrada.at("sha256");
        return leida;
    }

    [[nodiscard]] std::string bitacora() const {
        const auto archivo = banco_.hub_datos() / "hub.log";
        return fs::exists(archivo) ? pruebas::leer_archivo(archivo) : std::string();
    }

    // Must stay the first member: the variables below take their paths from it as they are built,
    // and they are undone before it is destroyed.
    Banco banco_;
    pruebas::VariableTemporal registro_{"VENDRASIL_REGISTRO",
                                        (banco_.casa() / "registro").string()};
    pruebas::VariableTemporal datos_{"APPDATA", (banco_.casa() / "datos").string()};
    pruebas::VariableTemporal temp_{"TEMP", (banco_.casa() / "temp").string()};
    pruebas::VariableTemporal lanzador_{plataforma::VARIABLE_LANZADOR, VENDRASIL_INNO_SIMULADO};
};

TEST_F(TarjetaE2e, InstalarDesdeElServidorYRepintar) {
    banco_.servir();
    banco_.instalar("quima", "Quima", "3.0.2");
    VentanaHub ventana;
    // This pointer is for use before the installation ends. The repaint puts a new card in its
    // place, which is why the checks afterwards look the card up again.
    auto* tarjeta = ventana._tarjetas.at("brelo").data();
    tarjeta->ofrecer_instalacion(publicada(Banco::entrada("brelo", "2.1.0", "brelo-anota.exe")));
    tarjeta->_instalar();
    // The event loop has not run since the click, so these lines see the start of the work and not
    // its end. "Brelo 2.0" is the tool's name and 2.1.0 the version offered.
    EXPECT_EQ(ventana._aviso->texto()->text(), "Instalando Brelo 2.0 2.1.0…");
    EXPECT_EQ(ventana._instalando, std::set<std::string>{"brelo"});

    ASSERT_TRUE(
        pruebas::esperar_a([&] { return ventana._instalando.empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(ventana._aviso->texto()->text(), "Brelo 2.0 instalada (2.1.0).");
    EXPECT_NE(bitacora().find("instalación (brelo): instalada la 2.1.0"), std::string::npos);
    // Repainted: a new card, now installed.
    EXPECT_EQ(ventana._lecturas, 2);
    EXPECT_EQ(ventana._tarjetas.at("brelo")->boton_accion()->text(), "Abrir");
    // Quima, installed before the window opened, and now Brelo.
    EXPECT_EQ(ventana._c_instaladas->valor()->text(), "2");
}

TEST_F(TarjetaE2e, UnaDescargaQueNoEsLaPublicadaSoloLaDiceLaBitacora) {
    banco_.servir();
    banco_.instalar("quima", "Quima", "3.0.2");
    VentanaHub ventana;
    auto* tarjeta = ventana._tarjetas.at("brelo").data();
    // The hash is well formed but not the file's, so the download completes and the check after it
    // is what fails.
    tarjeta->ofrecer_instalacion(
        publicada(Banco::entrada("brelo", "2.1.0", "brelo-anota.exe", std::string(64, 'b'))));
    tarjeta->_instalar();
    ASSERT_TRUE(
        pruebas::esperar_a([&] { return ventana._instalando.empty(); }, std::chrono::seconds(60)));
    // The window keeps to a short sentence; the kind of error and its reason go to the log.
    EXPECT_EQ(ventana._aviso->texto()->text(), "No se pudo instalar Brelo 2.0.");
    EXPECT_NE(bitacora().find("hilo de fondo: NoSeInstalo: lo que se bajó no es lo que el "
                              "manifiesto dice"),
              std::string::npos);
    // Nothing was installed, so the cards are not read again and the count stays at the opening
    // reading.
    EXPECT_EQ(ventana._lecturas, 1);
    EXPECT_TRUE(fs::is_empty(banco_.casa() / "temp"));
}

}  // namespace
