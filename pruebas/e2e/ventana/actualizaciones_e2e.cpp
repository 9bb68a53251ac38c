// The window's updates against the loopback update server and the installer simulator: the
// check and its offers, the silent failures, the batch, an install pressed twice and the hub's
// own update. The window runs in this process with the hub's test settings.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hub/nucleo/ajustes.h"
#include "hub/ui/ventana.h"
#include "plataforma/procesos.h"
#include "pruebas/apoyo/conductor.h"
#include "pruebas/e2e/ventana/apoyo_hub_e2e.h"
#include "vendrasil_ui/escala.h"

namespace {

namespace fs = std::filesystem;
using hub::ui::ventana::VentanaHub;
using pruebas::Conductor;
using pruebas::esperar_a;
using pruebas::VariableTemporal;
using pruebas::hub_e2e::Banco;
using servidor_https_prueba::Certificado;

// The entry is taken by value, so the caller's JSON stays as it was and the result can go straight
// into the list given to publicar.
nlohmann::json con_notas(nlohmann::json entrada, const std::string& novedades) {
    entrada["novedades"] = novedades;
    return entrada;
}

bool contiene(const std::string& texto, const std::string& buscado) {
    return texto.find(buscado) != std::string::npos;
}

// ventana_ is null until ventana() first builds the window, so a test calls ventana() or
// consultar() before it touches ventana_, cifra(), tarjeta() or aviso(). Programs written with
// banco_.instalar before that call are already registered when the window is made.
class ActualizacionesE2e : public pruebas::hub_e2e::ConVentana {
  protected:
    // The base class is built first, so the temporary environment variables already point at this
    // test's folders when the setting is written, and the window does not exist yet.
    ActualizacionesE2e() {
        // Only the checks a test starts: the automatic pass would race with them.
        (void)hub::nucleo::ajustes::escribir(hub::nucleo::ajustes::BUSCAR_ACTUALIZACIONES, false);
    }

    [[nodiscard]] QString cifra() const { return ventana_->_c_novedades->valor()->text(); }
    hub::ui::ventana::detalle::TarjetaApp& tarjeta(const std::string& clave) {
        return *ventana_->_tarjetas.at(clave);
    }
    // Reads the whole log again at each call. A log that does not exist yet gives an empty string,
    // so an expectation on it fails plainly instead of stopping on a read error.
    [[nodiscard]] std::string bitacora() const {
        const auto archivo = banco_.hub_datos() / "hub.log";
        return fs::exists(archivo) ? pruebas::leer_archivo(archivo) : std::string();
    }
    // Starts a check and waits for its outcome.
    bool consultar(bool silencioso, const QString& esperado) {
        // Waiting for both conditions matters: the text alone could be left from an earlier check,
        // and idle threads alone say nothing of the outcome. When the notice may already hold the
        // expected text, the test first overwrites it with _informar.
        ventana()._buscar_actualizaciones(silencioso);
        return esperar_a([&] { return ventana_->_hilos.empty() && aviso() == esperado; },
                         std::chrono::seconds(20));
    }
};

TEST_F(ActualizacionesE2e, OfreceDosActualizacionesElHubYUnaInstalacion) {
    banco_.instalar("brelo", "Brelo", "1.0");
    banco_.instalar("quima", "Quima", "1.0");
    // The text is longer than a card shows: bold marks, a paragraph break and 200 letters, to see
    // the marks dropped, the break flattened to a space and the tail cut.
    const std::string notas = "**Nuevo** cálculo de áreas.\n\n" + std::string(200, 'x');
    banco_.servir();
    banco_.publicar({con_notas(Banco::entrada("brelo", "2.1.0", "brelo-correcto.exe"), notas),
                     Banco::entrada("quima", "3.0.2", "quima-correcto.exe"),
                     Banco::entrada("miravol", "1.4.0", "miravol-correcto.exe"),
                     Banco::entrada("hub", "9.0.0", "hub-reabre.exe")});

    // Four entries give two updates: brelo and quima are installed at 1.0, miravol is not
    // installed, and the hub is offered through its own button, outside the count.
    ASSERT_TRUE(consultar(false, "Hay 2 actualización(es) disponible(s)."));
    EXPECT_EQ(cifra(), "2");
    EXPECT_TRUE(ventana_->_boton_todas->isVisible());
    EXPECT_EQ(ventana_->_boton_todas->text(), "Actualizar todas (2)");
    EXPECT_TRUE(ventana_->_boton_hub->isVisible());
    EXPECT_TRUE(contiene(bitacora(), "manifiesto: 4 publicadas, 2 actualizaciones"));

    const QString linea = tarjeta("brelo").novedades()->text();
    // Counted in code points: "Nuevo cálculo de áreas. " takes 24, then 136 of the 200 x's make
    // 160, and the ellipsis is the last one.
    EXPECT_EQ(linea.toUcs4().size(), 161);
    EXPECT_TRUE(linea.startsWith(QStringLiteral("Nuevo cálculo de áreas. xxx")));
    EXPECT_TRUE(linea.endsWith(QStringLiteral("x…")));
    EXPECT_TRUE(tarjeta("quima").boton_actualizar()->isVisible());
    // A published program that is not installed is known to its card but has no update to offer.
    EXPECT_TRUE(tarjeta("miravol").publicada().has_value());
    EXPECT_FALSE(tarjeta("miravol").boton_actualizar()->isVisible());
}

// The picture of the window that checked by itself once it opened: the offered updates are the
// only things drawn in the success colour.
TEST_F(ActualizacionesE2e, LaFotoMuestraLasOfertas) {
    banco_.instalar("brelo", "Brelo", "1.0");
    banco_.instalar("quima", "Quima", "1.0");
    banco_.servir();
    (void)hub::nucleo::ajustes::escribir(hub::nucleo::ajustes::BUSCAR_ACTUALIZACIONES, true);
    // Runs the hub as a separate process, which reads the setting just written because its APPDATA
    // is the same folder. The relative picture name lands in casa() since that is the process's
    // working folder. The result is the number of pixels near the success colour.
    const auto verdes = [this](const std::string& nombre) {
        const auto fin = banco_.hub_con_pantalla({"--foto", nombre});
        EXPECT_EQ(fin.codigo, 0) << fin.errores;
        const QImage imagen(QString::fromStdString((banco_.casa() / nombre).string()));
        return pruebas::pixeles_de_color(imagen, imagen.rect(),
                                         QColor(vendrasil_ui::escala::Color::EXITO), 16);
    };
    // The published version equals the installed one, so this picture gives the level without
    // offers. The two limits, 100 and 2000, lie far apart so that small drawing differences do not
    // decide the test.
    banco_.publicar({Banco::entrada("brelo", "1.0", "brelo-correcto.exe")});
    EXPECT_LT(verdes("al_dia.png"), 100);
    banco_.publicar({Banco::entrada("brelo", "2.1.0", "brelo-correcto.exe"),
                     Banco::entrada("quima", "3.0.2", "quima-correcto.exe")});
    EXPECT_GT(verdes("ofertas.png"), 2000);
}

TEST_F(ActualizacionesE2e, LosFallosCallanSalvoLaIdentidadYUnAciertoQuitaLaDuda) {
    banco_.instalar("brelo", "Brelo", "1.0");
    // A marker: a check that stays silent must leave this text in place.
    ventana()._informar("antes", "info");

    // No server: the figure doubts, the notice line says nothing.
    ventana_->_buscar_actualizaciones(true);
    // The notice is not meant to change here, so the figure is what tells that the check has
    // failed.
    ASSERT_TRUE(esperar_a([&] { return cifra() == "?"; }, std::chrono::seconds(20)));
    EXPECT_TRUE(ventana_->_c_novedades->toolTip().contains(
        "No se pudo consultar el servidor, así que no se sabe si hay actualizaciones."));
    ASSERT_TRUE(esperar_a([&] { return ventana_->_hilos.empty(); }));
    EXPECT_EQ(aviso(), "antes");
    EXPECT_TRUE(contiene(bitacora(), "AVISO manifiesto no consultado: "));

    const QString identidad = QStringLiteral(
        "No se pudo comprobar la identidad del servidor de Vendrasil, así que no se sabe si hay "
        "actualizaciones. Esto no se arregla solo: escríbanos.");
    // With a certificate from a foreign authority the connection is refused before any request is
    // sent, which is why the manifest counter is still 0 below.
    banco_.servir(Certificado::ca_ajena);
    EXPECT_TRUE(consultar(true, identidad));
    EXPECT_EQ(banco_.pedidos(), 0);

    // The notice already holds the identity text, so without this reset the next wait could be met
    // by the old message.
    ventana_->_informar("antes", "info");
    banco_.servir();
    // Now the connection is good and the signature is not: the manifest is signed with a key other
    // than the test key. The user gets the same identity message as for the certificate.
    banco_.publicar({Banco::entrada("brelo", "2.1.0", "brelo-correcto.exe")},
                    herramientas::firmante::Firmante::con_clave_nueva());
    EXPECT_TRUE(consultar(true, identidad));
    EXPECT_EQ(cifra(), "?");

    // A manifest that publishes nothing offers nothing, and still takes the doubt back.
    banco_.publicar({});
    ventana_->_buscar_actualizaciones(true);
    // The figure has to leave "?" as well, since the notice gives no sign of the outcome in this
    // step.
    ASSERT_TRUE(esperar_a([&] { return ventana_->_hilos.empty() && cifra() != "?"; }));
    EXPECT_EQ(cifra(), "—");
    EXPECT_TRUE(ventana_->_c_novedades->toolTip().isEmpty());
    EXPECT_EQ(aviso(), identidad);  // a silent check with nothing pending says nothing

    // The running server asks for its mode at each request, so the change applies without starting
    // it again.
    banco_.fallar(servidor_https_prueba::Manifiesto::error_500);
    ventana_->_buscar_actualizaciones(true);
    // The previous step left "—", so a "?" here can only come from this check.
    ASSERT_TRUE(esperar_a([&] { return cifra() == "?"; }));
    ASSERT_TRUE(esperar_a([&] { return ventana_->_hilos.empty(); }));
    EXPECT_EQ(aviso(), identidad);  // an error status is no question of identity

    // Back to serving the manifest text. This silent check does speak, because brelo 1.0 now has
    // 2.1.0 pending.
    banco_.fallar(servidor_https_prueba::Manifiesto::texto);
    banco_.publicar({Banco::entrada("brelo", "2.1.0", "brelo-correcto.exe")});
    EXPECT_TRUE(consultar(true, "Hay 1 actualización(es) disponible(s)."));
    EXPECT_EQ(cifra(), "1");
    EXPECT_TRUE(ventana_->_c_novedades->toolTip().isEmpty());
}

// A check the user asked for says that it asks, and any failure, of trust or of connection,
// gets the same answer.
TEST_F(ActualizacionesE2e, UnaConsultaPedidaQueFallaLoDice) {
    const QString fallo = QStringLiteral(
        "No se pudo consultar el servidor de actualizaciones. Si no tiene conexión, puede "
        "instalar desde un archivo.");
    // No server has been started yet. The notice is read before anything waits, while it still
    // holds the progress text.
    ventana()._buscar_actualizaciones(false);
    EXPECT_EQ(aviso(), "Consultando el servidor de Vendrasil…");
    ASSERT_TRUE(esperar_a([&] { return ventana_->_hilos.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(aviso(), fallo);
    EXPECT_EQ(cifra(), "?");
    // The "?" explains itself in Spanish; the client's English stays in the log.
    const auto globo = [this] { return ventana_->_c_novedades->toolTip().toStdString(); };
    EXPECT_NE(globo().find("el servidor no acepta la conexión"), std::string::npos) << globo();
    EXPECT_EQ(globo().find("Failed"), std::string::npos) << globo();
    EXPECT_EQ(globo().find("Couldn't"), std::string::npos) << globo();

    banco_.servir(Certificado::ca_ajena);
    // Clears the failure text of the first half, so that the one awaited next belongs to this
    // check.
    ventana_->_informar("antes", "info");
    EXPECT_TRUE(consultar(false, fallo));
    EXPECT_EQ(banco_.pedidos(), 0);
    EXPECT_NE(globo().find("el certificado del servidor no es de confianza"), std::string::npos)
        << globo();
    EXPECT_EQ(globo().find("SSL"), std::string::npos) << globo();
}

// The failing installer goes in the middle, so the test also shows that the batch carries on to
// quima after miravol fails.
TEST_F(ActualizacionesE2e, UnaTandaDeTresConUnFallo) {
    banco_.instalar("brelo", "Brelo", "1.0");
    banco_.instalar("miravol", "Miravol", "1.0");
    banco_.instalar("quima", "Quima", "1.0");
    banco_.servir();
    banco_.publicar({Banco::entrada("brelo", "2.1.0", "brelo-correcto.exe"),
                     Banco::entrada("miravol", "1.4.0", "miravol-sin-registro.exe"),
                     Banco::entrada("quima", "3.0.2", "quima-correcto.exe")});
    ASSERT_TRUE(consultar(false, "Hay 3 actualización(es) disponible(s)."));

    {
        // The driver has to exist before the call, because the question is modal and
        // actualizar_todas does not return until it is answered.
        const Conductor conductor(Conductor::pulsar(QMessageBox::Yes));
        ventana_->actualizar_todas();
        // Each entry declares 1048576 bytes, so three of them add up to 3 MB.
        EXPECT_TRUE(conductor.texto().contains("Descarga total de 3 MB."));
    }
    EXPECT_EQ(aviso(), "Actualizando 3 programas, uno tras otro…");
    ASSERT_TRUE(esperar_a([&] { return ventana_->_hilos.empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(aviso(), "2 actualizada(s); 1 no: miravol. Mire el registro para el detalle.");
    const std::string log = bitacora();
    for (const char* linea :
         {"INFO  tanda: 1 de 3 · brelo 2.1.0", "INFO  tanda: 2 de 3 · miravol 1.4.0",
          "INFO  tanda: 3 de 3 · quima 3.0.2", "INFO  tanda (brelo): instalada la 2.1.0",
          "INFO  tanda (miravol): quedó la 1.0 y se pedía la 1.4.0: la instalación no se aplicó",
          "INFO  tanda (quima): instalada la 3.0.2"}) {
        EXPECT_TRUE(contiene(log, linea)) << linea;
    }
    // All three programs are gone through before the first result is logged. The loop above has
    // already shown that both lines exist, so neither position is npos.
    EXPECT_LT(log.find("tanda: 3 de 3"), log.find("tanda (brelo)"));
    // Read again: only miravol is still pending.
    EXPECT_EQ(cifra(), "1");
    EXPECT_EQ(tarjeta("brelo").pie()->text(), "Instalada · versión 2.1.0");
    EXPECT_TRUE(tarjeta("miravol").boton_actualizar()->isVisible());
}

TEST_F(ActualizacionesE2e, InstalarDosVecesMientrasElInstaladorTarda) {
    banco_.instalar("quima", "Quima", "3.0.2");
    banco_.servir();
    banco_.publicar({Banco::entrada("brelo", "2.1.0", "brelo-lento.exe")});
    // brelo is published but not installed, and quima is installed but not published, so nothing
    // counts as an update.
    ASSERT_TRUE(consultar(false, "Todo está al día."));

    auto* instalar = tarjeta("brelo").boton_accion();
    // No driver stands by: installing from the card must not open a modal question, or the click
    // would not return.
    instalar->click();
    // The card's name is "Brelo 2.0" and the version being installed is 2.1.0, hence the two
    // numbers in a row.
    EXPECT_EQ(aviso(), "Instalando Brelo 2.0 2.1.0…");
    // The slow installer keeps the first install running, so this click meets it and only changes
    // the notice.
    instalar->click();
    EXPECT_EQ(aviso(), "Brelo 2.0 ya se está instalando.");
    ASSERT_TRUE(esperar_a([&] { return ventana_->_hilos.empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(aviso(), "Brelo 2.0 instalada (2.1.0).");
}

TEST_F(ActualizacionesE2e, ElHubSeCierraSoloTrasLanzarElInstaladorYVuelveAAbrirse) {
    banco_.instalar("brelo", "Brelo", "1.0");
    banco_.servir();
    banco_.publicar({Banco::entrada("brelo", "2.1.0", "brelo-correcto.exe"),
                     Banco::entrada("hub", "9.0.0", "hub-reabre.exe")});
    ASSERT_TRUE(consultar(false, "Hay 1 actualización(es) disponible(s)."));
    {
        const Conductor conductor(Conductor::pulsar(QMessageBox::Yes));
        ventana_->actualizar_el_hub();
    }
    // The call returns with the download still under way, and the window stays open until it ends.
    EXPECT_EQ(aviso(), "Descargando la versión nueva del hub…");
    EXPECT_TRUE(ventana_->isVisible());

    // A card's question is open when the hub closes: it is answered no, and nothing starts.
    bool abierta = false;
    {
        // This driver only notes that the question appeared and leaves it unanswered. click() then
        // stays inside the modal loop, where the download finishes and the closing hub dismisses
        // the question.
        const Conductor mirar([&](QWidget* /*modal*/) { abierta = true; },
                              std::chrono::seconds(20));
        tarjeta("brelo").boton_actualizar()->click();
    }
    EXPECT_TRUE(abierta);
    EXPECT_FALSE(ventana_->isVisible());
    EXPECT_FALSE(ventana_->_instalando.contains("brelo"));
    EXPECT_EQ(aviso(),
              "El hub se cerrará para instalar la versión nueva y volverá a abrirse solo.");
    EXPECT_TRUE(contiene(bitacora(), "INFO  el hub se cierra para actualizarse a 9.0.0"));

    // The mark is left by another process after the window has closed, so it has to be polled for.
    const fs::path marca = banco_.casa() / "datos" / "Programs" / "Vendrasil" / "reabierto.txt";
    EXPECT_TRUE(esperar_a([&] { return fs::exists(marca); }, std::chrono::seconds(20)));
}

TEST_F(ActualizacionesE2e, UnHashQueNoCoincideDejaElHubAbiertoYNadaEnDisco) {
    banco_.servir();
    // Sixty-four hexadecimal digits have the form of a SHA-256, so only the comparison with the
    // downloaded file can reject them.
    banco_.publicar({Banco::entrada("hub", "9.0.0", "hub-reabre.exe", std::string(64, 'a'))});
    ASSERT_TRUE(consultar(false, "Todo está al día."));
    {
        const Conductor conductor(Conductor::pulsar(QMessageBox::Yes));
        ventana_->actualizar_el_hub();
    }
    ASSERT_TRUE(esperar_a([&] { return ventana_->_hilos.empty(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(aviso().startsWith("No se pudo actualizar el hub. ")) << aviso().toStdString();
    // The reason begins a sentence of its own, and the notice ends like one.
    EXPECT_TRUE(aviso().at(QStringLiteral("No se pudo actualizar el hub. ").size()).isUpper())
        << aviso().toStdString();
    EXPECT_TRUE(aviso().endsWith(u'.')) << aviso().toStdString();
    EXPECT_TRUE(ventana_->isVisible());
    EXPECT_TRUE(ventana_->_boton_hub->isVisible());
    EXPECT_TRUE(contiene(bitacora(), "AVISO el hub no se pudo actualizar: "));
    // Banco created this folder, so it exists, and being empty means the rejected download was
    // removed.
    EXPECT_TRUE(fs::is_empty(banco_.casa() / "temp"));
    EXPECT_FALSE(fs::exists(banco_.casa() / "datos" / "Programs" / "Vendrasil"));
}

TEST_F(ActualizacionesE2e, SinElAjusteLaVueltaDeRedNoPreguntaNada) {
    banco_.servir();
    banco_.publicar({});
    // The constructor switched the setting off: the pass runs and is logged, but starts no thread
    // and sends no request.
    ventana()._vuelta_de_red();
    EXPECT_TRUE(ventana_->_hilos.empty());
    EXPECT_EQ(banco_.pedidos(), 0);
    EXPECT_TRUE(contiene(bitacora(), "INFO  vuelta de red automática"));

    (void)hub::nucleo::ajustes::escribir(hub::nucleo::ajustes::BUSCAR_ACTUALIZACIONES, true);
    // The same window now asks once, so the setting is read at each pass and not kept from when
    // the window was made.
    ventana_->_vuelta_de_red();
    ASSERT_TRUE(esperar_a([&] { return ventana_->_hilos.empty(); }));
    EXPECT_EQ(banco_.pedidos(), 1);
}

}  // namespace
