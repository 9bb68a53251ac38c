/*
 * Drives the hub's window through its update offers: a manifest comes in, the cards, buttons and
 * notice line change, a question is answered and the jobs run. The fixture installs two tools at
 * 1.0 on a test machine, and a Conductor answers the modal boxes, which would otherwise wait for a
 * person. Downloads point at an address that refuses, so the jobs end in failure and the tests
 * check what the window says and still offers afterwards. Checks on a job's outcome first wait
 * until `_hilos` is empty.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hub/ui/ventana.h"
#include "pruebas/apoyo/conductor.h"
#include "pruebas/hub/ui/apoyo_ventana.h"
#include "vendrasil_ui/tema.h"

namespace {

using hub::ui::ventana::Publicada;
using hub::ui::ventana::VentanaHub;

// An address that refuses at once: jobs that download from it fail without waiting.
constexpr const char* CERRADA = "https://127.0.0.1:9/";

// The defaults stand for an entry with no notes and no size; the address joins CERRADA and the
// key.
Publicada de(const std::string& clave, std::string version, std::string novedades = "",
             std::int64_t tamano = 0) {
    return {.clave = clave,
            .version = std::move(version),
            .url = std::string(CERRADA) + clave + ".exe",
            .sha256 = std::string(64, '0'),
            .tamano = tamano,
            .novedades = std::move(novedades)};
}

using pruebas::Conductor;

// Presses `boton` on the box once `antes` has run with the box still open.
Conductor::Respuesta pulsar_tras(QMessageBox::StandardButton boton, std::function<void()> antes) {
    return [boton, antes = std::move(antes)](QWidget* modal) {
        antes();
        Conductor::pulsar(boton)(modal);
    };
}

// Whether the whole box and its Yes button are on the screen.
bool cabe_en_pantalla(QWidget* modal) {
    // A widget that is no message box, or a box without a Yes button, counts as not fitting. The
    // button is checked by itself in screen coordinates, apart from the box's outer frame.
    auto* caja = qobject_cast<QMessageBox*>(modal);
    const QRect area = modal->screen()->availableGeometry();
    QAbstractButton* si = caja != nullptr ? caja->button(QMessageBox::Yes) : nullptr;
    return si != nullptr && si->isVisible() && area.contains(modal->frameGeometry()) &&
           area.contains(QRect(si->mapToGlobal(QPoint(0, 0)), si->size()));
}

// Runs the event loop until every job of the window has been cleaned up.
bool trabajos_terminados(VentanaHub& ventana) {
    // Callers assert on the result, because the checks that follow read what the finished jobs
    // left behind.
    return pruebas::esperar_a([&] { return ventana._hilos.empty(); }, std::chrono::seconds(20));
}

// The line has to begin with the text, not just contain it, so callers can leave out the error
// detail that ends a log line.
bool contiene(const std::vector<std::string>& lineas, const std::string& buscada) {
    return std::any_of(lineas.begin(), lineas.end(),
                       [&](const std::string& linea) { return linea.find(buscada) == 0; });
}

// Members are built before the constructor's body runs, so the window exists before the two tools
// are installed. The order of the members matters too: the window is destroyed first, while the
// test machine is still there.
class Actualizaciones : public testing::Test {
  protected:
    Actualizaciones() {
        equipo_.instalar("brelo", "Brelo", "1.0");
        equipo_.instalar("quima", "Quima", "1.0");
    }

    QString aviso() const { return ventana_->_aviso->texto()->text(); }
    // Looks the card up on each call, since a repaint may replace it; a reference kept across
    // `releer_catalogo` can dangle. An unknown key throws.
    hub::ui::ventana::detalle::TarjetaApp& tarjeta(const std::string& clave) {
        return *ventana_->_tarjetas.at(clave);
    }

    pruebas::EquipoDePrueba equipo_;
    std::unique_ptr<VentanaHub> ventana_ = std::make_unique<VentanaHub>();
};

TEST_F(Actualizaciones, OfreceLoPendienteElHubYLaInstalacion) {
    // The first sentence and the blank after it take 31 characters once condensed, so the card
    // shows 129 of the 200 x's and then the ellipsis: 161 code points in all.
    const std::string largas = "Nuevo cálculo de <b>áreas</b>.\n\n" + std::string(200, 'x');
    ventana_->recordar_publicadas({de("brelo", "2.0", largas), de("hub", "99.0"),
                                   de("quima", "2.0", "##\n\n"), de("miravol", "1.4.0")});

    // Only brelo and quima count: they are installed and older. The hub has its own button, and
    // miravol is not installed.
    EXPECT_EQ(ventana_->_c_novedades->valor()->text(), "2");
    // The window is not shown in this test, so `isVisible` would be false for its widgets;
    // `isVisibleTo` asks whether they would appear along with it.
    EXPECT_TRUE(ventana_->_boton_todas->isVisibleTo(ventana_.get()));
    EXPECT_EQ(ventana_->_boton_todas->text(), "Actualizar todas (2)");
    EXPECT_TRUE(ventana_->_boton_hub->isVisibleTo(ventana_.get()));
    EXPECT_EQ(aviso(),
              "Hay una versión nueva del hub (99.0). Use «Actualizar el hub» para instalarla.");

    auto& brelo = tarjeta("brelo");
    EXPECT_EQ(brelo.boton_actualizar()->text(), "Actualizar a 2.0");
    EXPECT_TRUE(brelo.boton_actualizar()->isVisibleTo(&brelo));
    EXPECT_TRUE(brelo.novedades()->isVisibleTo(&brelo));
    EXPECT_EQ(brelo.novedades()->textFormat(), Qt::PlainText);
    const QString corta = brelo.novedades()->text();
    EXPECT_EQ(corta.toUcs4().size(), 161);
    EXPECT_TRUE(corta.startsWith("Nuevo cálculo de <b>áreas</b>. xxx"));
    EXPECT_TRUE(corta.endsWith(QStringLiteral("x…")));
    // The tooltip holds the whole line as the characters it is.
    EXPECT_TRUE(brelo.novedades()->toolTip().contains("&lt;b&gt;áreas&lt;/b&gt;"));
    EXPECT_TRUE(brelo.novedades()->toolTip().contains(QString(200, 'x')));

    // Notes that are only marks of the change log say nothing.
    auto& quima = tarjeta("quima");
    EXPECT_EQ(quima.boton_actualizar()->text(), "Actualizar a 2.0");
    EXPECT_FALSE(quima.novedades()->isVisibleTo(&quima));

    auto& miravol = tarjeta("miravol");
    // A tool that is not installed keeps the published entry on its card but gets no update
    // button.
    EXPECT_EQ(miravol.publicada(), de("miravol", "1.4.0"));
    EXPECT_FALSE(miravol.boton_actualizar()->isVisibleTo(&miravol));
    EXPECT_FALSE(tarjeta("tesmo").publicada().has_value());
}

TEST_F(Actualizaciones, UnRepintadoVuelveAOfrecerLoQueSigueFaltando) {
    ventana_->recordar_publicadas({de("brelo", "2.0"), de("quima", "2.0"), de("tesmo", "1.0")});
    equipo_.instalar("brelo", "Brelo", "2.0");
    // No new manifest arrives here: the window has to compare the remembered entries with what is
    // installed now. brelo has reached 2.0 and drops out, which leaves one update and hides the
    // button for all.
    ventana_->releer_catalogo();

    EXPECT_EQ(ventana_->_c_novedades->valor()->text(), "1");
    EXPECT_FALSE(ventana_->_boton_todas->isVisibleTo(ventana_.get()));
    EXPECT_EQ(ventana_->_boton_todas->text(), "Actualizar todas (1)");
    EXPECT_FALSE(ventana_->_boton_hub->isVisibleTo(ventana_.get()));
    EXPECT_FALSE(tarjeta("brelo").boton_actualizar()->isVisibleTo(&tarjeta("brelo")));
    EXPECT_TRUE(tarjeta("quima").boton_actualizar()->isVisibleTo(&tarjeta("quima")));
    EXPECT_EQ(tarjeta("tesmo").publicada(), de("tesmo", "1.0"));
    ASSERT_EQ(ventana_->_pendientes.size(), 1U);
    EXPECT_EQ(ventana_->_pendientes.front().clave, "quima");
}

TEST_F(Actualizaciones, UnaOfertaPosteriorReemplazaLaAnteriorEnLaTarjeta) {
    auto& brelo = tarjeta("brelo");
    // The card is called directly, without a manifest, to check that each offer replaces the
    // button's text, the notes and the pending entry together.
    brelo.ofrecer_actualizacion(de("brelo", "2.0", "Primeras notas."));
    brelo.ofrecer_actualizacion(de("brelo", "2.1", "Segundas notas."));
    EXPECT_EQ(brelo.boton_actualizar()->text(), "Actualizar a 2.1");
    EXPECT_EQ(brelo.novedades()->text(), "Segundas notas.");
    EXPECT_EQ(brelo.pendiente(), de("brelo", "2.1", "Segundas notas."));

    // A later entry without notes leaves no line of the earlier one behind.
    brelo.ofrecer_actualizacion(de("brelo", "2.2"));
    EXPECT_EQ(brelo.boton_actualizar()->text(), "Actualizar a 2.2");
    EXPECT_TRUE(brelo.boton_actualizar()->isVisibleTo(&brelo));
    EXPECT_FALSE(brelo.novedades()->isVisibleTo(&brelo));
}

TEST_F(Actualizaciones, UnManifiestoVacioNoCambiaNada) {
    ventana_->recordar_publicadas({de("brelo", "2.0")});
    // An empty list is not taken as the withdrawal of earlier offers.
    ventana_->recordar_publicadas({});
    EXPECT_EQ(ventana_->_c_novedades->valor()->text(), "1");
    EXPECT_EQ(ventana_->_pendientes.size(), 1U);
}

TEST_F(Actualizaciones, LaConfirmacionMuestraLoQueTraeYSoloSiDiceSi) {
    const auto* brelo = hub::nucleo::catalogo::por_clave("brelo");
    // The size is 2.5 times 1048576 bytes and the question says 2 MB, so the half is not rounded
    // up.
    const auto publicada = de("brelo", "2.0", "Trae <i>esto</i>.", 2621440);
    Qt::TextFormat formato = Qt::AutoText;
    {
        // The format can only be read while the box is open, hence the step before the answer. It
        // starts as AutoText, so the check below also fails if that step never runs. The block
        // ends this Conductor before the next one takes over.
        const Conductor conductor(pulsar_tras(QMessageBox::No, [&] {
            formato = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())->textFormat();
        }));
        EXPECT_FALSE(ventana_->confirmar_actualizacion(*brelo, publicada));
        EXPECT_EQ(conductor.titulo(), "Actualizar Brelo 2.0");
        EXPECT_EQ(conductor.texto(), "Brelo 2.0 2.0\nDescarga de 2 MB\n\nTrae <i>esto</i>.");
        EXPECT_EQ(formato, Qt::PlainText);
    }
    const Conductor conductor(Conductor::pulsar(QMessageBox::Yes));
    EXPECT_TRUE(ventana_->confirmar_actualizacion(*brelo, publicada));
}

TEST_F(Actualizaciones, NotasLargasALaLetraMayorDejanLosBotonesEnPantalla) {
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
    // The letter size belongs to the whole application, so it is put back to 1.0 as soon as the
    // box closes, or later tests would run with the large one.
    vendrasil_ui::tema::reaplicar(app, 2.5);
    std::string largas;
    for (int i = 0; i < 120; ++i) {
        largas += "Línea " + std::to_string(i) + " de las novedades, bastante larga.\n";
    }
    bool cabe = false;
    const Conductor conductor(pulsar_tras(
        QMessageBox::No, [&] { cabe = cabe_en_pantalla(QApplication::activeModalWidget()); }));
    (void)ventana_->confirmar_actualizacion(*hub::nucleo::catalogo::por_clave("brelo"),
                                            de("brelo", "2.0", largas));
    vendrasil_ui::tema::reaplicar(app, 1.0);
    EXPECT_TRUE(conductor.respondio());
    EXPECT_TRUE(cabe);
    // The last of the 120 lines must still be in the text: the box may not fit the screen by
    // dropping notes.
    EXPECT_TRUE(conductor.texto().contains("Línea 119 de las novedades"));
}

TEST_F(Actualizaciones, LaTandaInstalaUnaTrasOtraYResume) {
    // Each size is 1.5 times 1048576 bytes, so the total is 3 MB only if the bytes are added
    // before rounding; rounding each one first would give 2 or 4.
    ventana_->recordar_publicadas(
        {de("brelo", "2.0", "", 1572864), de("quima", "2.0", "", 1572864)});
    {
        const Conductor conductor(Conductor::pulsar(QMessageBox::Yes));
        ventana_->actualizar_todas();
        EXPECT_EQ(conductor.titulo(), "Actualizar todas");
        EXPECT_TRUE(
            conductor.texto().startsWith("Se instalarán 2 actualizaciones, una tras otra:"));
        EXPECT_TRUE(conductor.texto().contains("Descarga total de 3 MB."));
    }
    EXPECT_EQ(aviso(), "Actualizando 2 programas, uno tras otro…");
    // While the batch holds its tools, a card of one of them is refused.
    tarjeta("quima")._poner(de("quima", "2.0"), "Descargando");
    EXPECT_EQ(aviso(), "Quima ya se está instalando.");

    ASSERT_TRUE(trabajos_terminados(*ventana_));
    // Both downloads are refused, and the failure of brelo does not stop quima from being tried.
    EXPECT_EQ(aviso(), "0 actualizada(s); 2 no: brelo, quima. Mire el registro para el detalle.");
    const auto lineas = equipo_.bitacora();
    EXPECT_TRUE(contiene(lineas, "tanda: 1 de 2 · brelo 2.0"));
    EXPECT_TRUE(contiene(lineas, "tanda: 2 de 2 · quima 2.0"));
    EXPECT_TRUE(contiene(lineas, "tanda (brelo): no se pudo instalar: "));
    EXPECT_TRUE(contiene(lineas, "tanda (quima): no se pudo instalar: "));
    // The keys must be released even after failures, or later installations would be refused as
    // already under way.
    EXPECT_TRUE(ventana_->_instalando.empty());
}

// The repaint that ends a batch offers the newer hub again, but the batch's own summary is what
// the line keeps: it is the only place that says which tools were not updated.
TEST_F(Actualizaciones, ElResumenDeLaTandaNoLoTapaElAvisoDelHub) {
    ventana_->recordar_publicadas({de("brelo", "2.0"), de("quima", "2.0"), de("hub", "99.0")});
    EXPECT_EQ(aviso(),
              "Hay una versión nueva del hub (99.0). Use «Actualizar el hub» para instalarla.");
    {
        const Conductor conductor(Conductor::pulsar(QMessageBox::Yes));
        ventana_->actualizar_todas();
    }
    ASSERT_TRUE(trabajos_terminados(*ventana_));
    EXPECT_EQ(aviso(), "0 actualizada(s); 2 no: brelo, quima. Mire el registro para el detalle.");
    EXPECT_TRUE(ventana_->_boton_hub->isVisibleTo(ventana_.get()));

    // Nor does a repaint of its own cover what the line says.
    ventana_->_informar("Brelo 2.0 instalada (2.0).", "exito");
    ventana_->releer_catalogo();
    EXPECT_EQ(aviso(), "Brelo 2.0 instalada (2.0).");
}

TEST_F(Actualizaciones, LaTandaDeclinadaOBloqueadaNoEmpiezaNada) {
    ventana_->recordar_publicadas({de("brelo", "2.0"), de("quima", "2.0")});
    // A known text in the line makes it possible to see that declining writes nothing.
    ventana_->_informar("antes", "info");
    {
        const Conductor conductor(Conductor::pulsar(QMessageBox::No));
        ventana_->actualizar_todas();
    }
    EXPECT_EQ(aviso(), "antes");
    EXPECT_TRUE(ventana_->_hilos.empty());

    // Putting the key in by hand plays the part of an installation under way. The whole batch is
    // refused although brelo is free, and the Conductor would say Yes, so the refusal cannot come
    // from the answer.
    ventana_->_instalando.insert("quima");
    const Conductor conductor(Conductor::pulsar(QMessageBox::Yes));
    ventana_->actualizar_todas();
    EXPECT_EQ(aviso(), "Ya hay una instalación en curso; espere a que termine.");
    EXPECT_TRUE(ventana_->_hilos.empty());
    // A refused batch must neither add its own keys nor release the one that another installation
    // holds.
    EXPECT_EQ(ventana_->_instalando, std::set<std::string>{"quima"});
}

TEST_F(Actualizaciones, ElHubQueNoSePuedePrepararSigueAbierto) {
    // The window is really shown here because the checks below use `isVisible`, which needs
    // visible ancestors.
    ventana_->show();
    ventana_->recordar_publicadas({de("hub", "99.0")});
    ASSERT_TRUE(ventana_->_hub_pendiente.has_value());
    {
        const Conductor conductor(Conductor::pulsar(QMessageBox::Yes));
        ventana_->actualizar_el_hub();
        EXPECT_EQ(conductor.titulo(), "Actualizar Vendrasil (el hub)");
    }
    EXPECT_EQ(aviso(), "Descargando la versión nueva del hub…");
    ASSERT_TRUE(trabajos_terminados(*ventana_));
    // After the failure the window stays open and the button remains, so the update can be tried
    // again.
    EXPECT_TRUE(aviso().startsWith("No se pudo actualizar el hub. "));
    EXPECT_TRUE(ventana_->isVisible());
    EXPECT_TRUE(ventana_->_boton_hub->isVisible());
    EXPECT_TRUE(contiene(equipo_.bitacora(), "el hub no se pudo actualizar: "));

    ventana_->_instalando.insert("__hub__");
    const Conductor conductor(Conductor::pulsar(QMessageBox::Yes));
    ventana_->actualizar_el_hub();
    EXPECT_EQ(aviso(), "Ya hay una instalación en curso; espere a que termine.");
    EXPECT_TRUE(ventana_->_hilos.empty());
}

TEST_F(Actualizaciones, SinHubPendienteNoPreguntaNada) {
    // No Conductor is set up in this test, so nothing would answer a question if one were asked.
    ventana_->_informar("antes", "info");
    ventana_->actualizar_el_hub();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(aviso(), "antes");
    EXPECT_TRUE(ventana_->_hilos.empty());
}

TEST_F(Actualizaciones, UnRepintadoConLaPreguntaDeLaTarjetaAbiertaNoLaToca) {
    ventana_->recordar_publicadas({de("brelo", "2.0")});
    // The QPointer turns null when the card is destroyed, which proves below that the old card was
    // really gone.
    const QPointer<QWidget> vieja = &tarjeta("brelo");
    {
        // The repaint comes while the card's question is open, and its old card is gone before
        // the answer.
        const Conductor conductor(pulsar_tras(QMessageBox::Yes, [this] {
            ventana_->releer_catalogo();
            // A deferred deletion normally waits for the event loop; sending it here carries it
            // out before Yes is pressed. The click's handler then resumes without its card, so
            // whatever it needs after the question must not be read from there.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }));
        tarjeta("brelo").boton_actualizar()->click();
        EXPECT_TRUE(conductor.respondio());
    }
    EXPECT_TRUE(vieja.isNull());
    EXPECT_EQ(aviso(), "Descargando Brelo 2.0 2.0…");
    ASSERT_TRUE(trabajos_terminados(*ventana_));
    EXPECT_EQ(aviso(), "No se pudo instalar Brelo 2.0.");
    // This looks up the new card, which has to offer the update again once the job has failed.
    EXPECT_TRUE(tarjeta("brelo").boton_actualizar()->isVisibleTo(&tarjeta("brelo")));
}

TEST_F(Actualizaciones, LaPreguntaDeclinadaDejaLaOferta) {
    ventana_->recordar_publicadas({de("brelo", "2.0", "Notas.")});
    {
        const Conductor conductor(Conductor::pulsar(QMessageBox::No));
        tarjeta("brelo").boton_actualizar()->click();
    }
    // Declining starts no job, and the card keeps both its button and its notes.
    EXPECT_TRUE(ventana_->_hilos.empty());
    EXPECT_EQ(tarjeta("brelo").boton_actualizar()->text(), "Actualizar a 2.0");
    EXPECT_EQ(tarjeta("brelo").novedades()->text(), "Notas.");
}

}  // namespace
