// The catalogue window in process: its frame, its cards, the re-reads and the zero that persists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <set>

#include "hub/nucleo/version.h"
#include "hub/ui/idioma.h"
#include "hub/ui/ventana.h"
#include "pruebas/apoyo/conductor.h"
#include "pruebas/hub/ui/apoyo_ventana.h"
#include "pruebas/vendrasil_ui/apoyo_widgets.h"

namespace {

using hub::ui::ventana::VentanaHub;
using hub::ui::ventana::detalle::TarjetaApp;

class Ventana : public testing::Test {
  protected:
    std::unique_ptr<VentanaHub> abrir() {
        auto ventana = std::make_unique<VentanaHub>();
        ventana->show();
        return ventana;
    }

    [[nodiscard]] static std::vector<std::string> claves_de_tarjetas(const VentanaHub& ventana) {
        std::vector<std::string> claves;
        for (auto* tarjeta : ventana._lista->interior()->findChildren<TarjetaApp*>(
                 QString(), Qt::FindDirectChildrenOnly)) {
            claves.push_back(tarjeta->app().clave);
        }
        return claves;
    }

    pruebas::AplicacionGuardada aplicacion_;
    pruebas::EquipoDePrueba equipo_;
};

TEST_F(Ventana, SeConstruyeConSuMarcoYUnaLecturaDelRegistro) {
    equipo_.instalar("brelo", "Brelo", "2.1.0");
    equipo_.instalar("quima", "Quima", "");
    equipo_.instalar("velma", "Velma", "<b>4</b>");
    const auto ventana = abrir();

    const auto bitacora = equipo_.bitacora();
    ASSERT_GE(bitacora.size(), 2U);
    EXPECT_EQ(bitacora[0], "hub " + std::string(hub::VERSION) + " abre");
    EXPECT_EQ(bitacora[1], "lectura 1: 3 instaladas (brelo, quima, velma)");

    EXPECT_EQ(ventana->_version->text().toStdString(),
              "Vendrasil · hub " + std::string(hub::VERSION));
    EXPECT_FALSE(ventana->_aviso->isVisible());
    EXPECT_FALSE(ventana->_boton_todas->isVisible());
    EXPECT_FALSE(ventana->_boton_hub->isVisible());
    EXPECT_EQ(ventana->_c_instaladas->valor()->text(), "3");
    EXPECT_EQ(ventana->_c_novedades->valor()->text(), "—");
    EXPECT_EQ(ventana->_ultima_cuenta, 3);
    EXPECT_EQ(ventana->_relector->interval(), hub::ui::ventana::RELECTURA_MS);
    EXPECT_EQ(ventana->_ciclo_red->timerType(), Qt::PreciseTimer);

    // Nine cards, in catalogue order, each with its footer.
    const auto claves = claves_de_tarjetas(*ventana);
    ASSERT_EQ(claves.size(), 9U);
    EXPECT_EQ(claves[0], "brelo");
    EXPECT_EQ(ventana->_tarjetas.at("brelo")->pie()->text(), "Instalada · versión 2.1.0");
    EXPECT_EQ(ventana->_tarjetas.at("quima")->pie()->text(), "Instalada · versión ");
    EXPECT_EQ(ventana->_tarjetas.at("brelo")->boton_accion()->text(), "Abrir");
    EXPECT_EQ(ventana->_tarjetas.at("tesmo")->pie()->text(), "Gratuita · no instalada");
    EXPECT_EQ(ventana->_tarjetas.at("dunio")->pie()->text(), "No instalada");
    EXPECT_EQ(ventana->_tarjetas.at("dunio")->boton_accion()->text(), "Instalar");
    // A registry value is shown as the characters it holds.
    EXPECT_EQ(ventana->_tarjetas.at("velma")->pie()->text(), "Instalada · versión <b>4</b>");
    EXPECT_EQ(ventana->_tarjetas.at("velma")->pie()->textFormat(), Qt::PlainText);
    EXPECT_EQ(ventana->_tarjetas.at("velma")->novedades()->textFormat(), Qt::PlainText);
}

TEST_F(Ventana, CadaAvisoReemplazaAlAnteriorYLaLineaQuedaALaVista) {
    const auto ventana = abrir();
    ventana->_informar("<b>uno</b>", "info");
    ventana->_informar("<b>dos</b>", "aviso");
    EXPECT_TRUE(ventana->_aviso->isVisible());
    EXPECT_EQ(ventana->_aviso->texto()->text(), "<b>dos</b>");
    // Outside text is shown as the characters it holds.
    EXPECT_EQ(ventana->_aviso->texto()->textFormat(), Qt::PlainText);
}

// At large letters the window stays on its screen (the off-screen one is 800 pixels wide): the
// bottom band's buttons flow onto further lines instead of widening it, and none of them is cut.
TEST_F(Ventana, ConLetraGrandeNoSaleDeLaPantallaYLaBandaBajaDeLinea) {
    const pruebas::LetraTemporal letra(2.0);
    VentanaHub ventana;
    ventana._boton_todas->show();
    ventana._boton_hub->show();
    ventana.show();
    QApplication::processEvents();
    QApplication::processEvents();
    // The off-screen platform's frame is a fixed pair of pixels the window cannot shed.
    const QRect area = ventana.screen()->availableGeometry();
    EXPECT_LE(ventana.width(), area.width());
    EXPECT_GE(ventana.x(), area.x());
    EXPECT_GE(ventana.width(), ventana.minimumSizeHint().width());
    std::set<int> lineas;
    for (auto* boton : ventana._boton_todas->parentWidget()->findChildren<QPushButton*>()) {
        const QRect donde(boton->mapTo(&ventana, QPoint(0, 0)), boton->size());
        EXPECT_TRUE(ventana.rect().contains(donde)) << boton->text().toStdString();
        EXPECT_GE(boton->width(), boton->minimumSizeHint().width());
        lineas.insert(donde.y());
    }
    EXPECT_GT(lineas.size(), 1U);
}

// A fresh machine's registry is empty, not unreadable: its first window says no tool was found.
TEST_F(Ventana, UnCeroPersistenteSeReintentaUnaVezYLuegoSeExplica) {
    const auto ventana = abrir();
    EXPECT_FALSE(ventana->_aviso->isVisible());
    ASSERT_TRUE(pruebas::esperar_a([&] { return ventana->_lecturas == 2; }));
    EXPECT_TRUE(ventana->_aviso->isVisible());
    const std::string resumen =
        "CURRENT_USER: 0 entradas, 0 de la casa · LOCAL_MACHINE: 0 entradas, 0 de la casa";
    EXPECT_EQ(ventana->_aviso->texto()->text().toStdString(),
              "No se detectó ninguna herramienta de Vendrasil instalada (" + resumen +
                  "). Pulse «Buscar actualizaciones» o «Instalar desde archivo…». Si usted sí las "
                  "tiene instaladas, envíe %APPDATA%\\Vendrasil\\Hub\\hub.log a Vendrasil.");
    EXPECT_TRUE(std::filesystem::exists(equipo_.hub() / "diagnostico_hub.txt"));
    const auto bitacora = equipo_.bitacora();
    EXPECT_NE(std::find(bitacora.begin(), bitacora.end(), "cero persistente · " + resumen),
              bitacora.end());

    // A later zero goes to the diagnosis at once, with no further retry; a registry that cannot
    // be read at all says so.
    std::filesystem::remove_all(equipo_.registro_ruta());
    pruebas::escribir_archivo(equipo_.registro_ruta(), "no es una carpeta");
    ventana->_informar("otro", "info");
    ventana->releer_catalogo();
    EXPECT_EQ(ventana->_lecturas, 3);
    const QString aviso = ventana->_aviso->texto()->text();
    EXPECT_TRUE(
        aviso.startsWith("No se pudo leer el registro de Windows. CURRENT_USER: no se abrió ("))
        << aviso.toStdString();
    EXPECT_TRUE(aviso.endsWith(". Se guardó un diagnóstico en %APPDATA%\\Vendrasil\\Hub."));
}

TEST_F(Ventana, LaRelecturaRepintaSoloCuandoCambiaLaCuenta) {
    equipo_.instalar("brelo", "Brelo", "2.1.0");
    const auto ventana = abrir();
    ventana->_releer_si_cambio();
    EXPECT_EQ(ventana->_lecturas, 1);
    const auto antes = equipo_.bitacora().size();
    ventana->_releer_si_cambio();
    EXPECT_EQ(equipo_.bitacora().size(), antes);

    equipo_.instalar("quima", "Quima", "3.0.2");
    ventana->_releer_si_cambio();
    const auto bitacora = equipo_.bitacora();
    ASSERT_EQ(bitacora.size(), antes + 2);
    EXPECT_EQ(bitacora[antes], "relectura periódica: la cuenta pasó de 1 a 2; se repinta");
    EXPECT_EQ(bitacora[antes + 1], "lectura 2: 2 instaladas (brelo, quima)");
    EXPECT_EQ(ventana->_tarjetas.at("quima")->boton_accion()->text(), "Abrir");
}

TEST_F(Ventana, LaPreguntaDeInstalarHablaEnCastellano) {
    ASSERT_TRUE(hub::ui::idioma::poner_en_castellano(*qApp));
    equipo_.instalar("brelo", "Brelo", "2.1.0");
    const auto ventana = abrir();
    pruebas::Conductor conductor(pruebas::Conductor::pulsar(QMessageBox::Cancel));
    ventana->_tarjetas.at("velma")->_instalar();
    ASSERT_TRUE(conductor.respondio());
    EXPECT_EQ(conductor.titulo(), "Vendrasil");
    EXPECT_TRUE(conductor.texto().startsWith("¿Cómo quiere instalar Velma?\n\n«Sí» consulta"));
    EXPECT_TRUE(conductor.botones().contains("&Sí")) << conductor.botones().join('|').toStdString();
    EXPECT_TRUE(conductor.botones().contains("&No"));
    EXPECT_FALSE(ventana->_aviso->isVisible());
}

TEST_F(Ventana, UnRepintadoConLaPreguntaAbiertaNoDejaTocarLaTarjetaMuerta) {
    equipo_.instalar("brelo", "Brelo", "2.1.0");
    const auto ventana = abrir();
    const QPointer<TarjetaApp> tarjeta = ventana->_tarjetas.at("velma").data();
    // While the box is open, a repaint replaces every card; then the answer "No" goes to the
    // window with the key copied before the box opened.
    pruebas::Conductor conductor([&](QWidget* modal) {
        ventana->releer_catalogo();
        // "No" goes on to the file dialog, which is closed unanswered.
        pruebas::responder_a_la_siguiente([](QWidget* dialogo) { dialogo->close(); });
        pruebas::Conductor::pulsar(QMessageBox::No)(modal);
    });
    tarjeta->_instalar();
    EXPECT_TRUE(conductor.respondio());
    EXPECT_NE(ventana->_tarjetas.at("velma").data(), tarjeta.data());
    EXPECT_TRUE(pruebas::esperar_a([&] { return tarjeta.isNull(); }));
    EXPECT_EQ(ventana->_lecturas, 2);
}

TEST_F(Ventana, DosPulsacionesDeInstalarConOfertaArrancanUnSoloTrabajo) {
    equipo_.instalar("brelo", "Brelo", "2.1.0");
    const auto ventana = abrir();
    std::atomic<bool> soltar = false;
    // The same key held by a job that waits: the card's own job is refused.
    ASSERT_TRUE(ventana->_en_hilo(
        [&] {
            while (!soltar) {
                QThread::msleep(5);
            }
            return std::any();
        },
        {}, {.mensaje_fallo = "x", .claves = "velma"}));
    auto* tarjeta = ventana->_tarjetas.at("velma").data();
    hub::nucleo::manifiesto::Publicada publicada;
    publicada.clave = "velma";
    publicada.version = "1.0";
    tarjeta->ofrecer_instalacion(publicada);
    tarjeta->_instalar();
    EXPECT_EQ(ventana->_aviso->texto()->text(), "Velma ya se está instalando.");
    soltar = true;
    EXPECT_TRUE(pruebas::esperar_a([&] { return ventana->_instalando.empty(); }));
}

}  // namespace
