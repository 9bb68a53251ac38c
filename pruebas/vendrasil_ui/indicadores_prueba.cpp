/*
 * Drives three small widgets directly and reads back their text, style rules, properties, mouse
 * handling and, for Aviso, painted pixels. Insignia and Cifra carry style rules of their own with
 * sizes written into them, so a new letter size reaches them only when those rules are rebuilt.
 * Aviso has no sheet and only sets tone properties, which the application's sheet turns into
 * colours. The letter-size factor, the application's sheet and the numbering of Cifra objects are
 * shared beyond a single widget, so the tests change the first two through helper objects or read
 * the number instead of assuming it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <initializer_list>
#include <stdexcept>

#include "apoyo_widgets.h"
#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/tema.h"
#include "vendrasil_ui/widgets_indicadores.h"

namespace {

using pruebas::BOTONES_DEL_RATON;
using pruebas::enviar_raton;
using pruebas::FactorTemporal;
using pruebas::PadreQueEscucha;
using vendrasil_ui::widgets::Aviso;
using vendrasil_ui::widgets::Cifra;
using vendrasil_ui::widgets::Insignia;

// The comparison is on the exact string, so the order and spacing of these declarations count. The
// first arg call fills %1 and %2 in one pass and leaves %3 for the size.
QString regla_de_insignia(const char* suave, const char* fuerte, int puntos) {
    return QString(
               "background: %1; color: %2; border-radius: 3px; padding: 4px 8px; "
               "font-size: %3pt; font-weight: 600;")
        .arg(suave, fuerte)
        .arg(puntos);
}

TEST(Insignia, MuestraElPuntoYElTextoEnElTonoPedido) {
    Insignia neutra;
    EXPECT_EQ(neutra.text(), "\u25CF  ");
    EXPECT_EQ(neutra.styleSheet(), regla_de_insignia("#F5F9F9", "#595959", 9));
    // Maximum makes the size hint the upper limit, so a layout with room to spare doesn't stretch
    // the badge.
    EXPECT_EQ(neutra.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    EXPECT_EQ(neutra.sizePolicy().verticalPolicy(), QSizePolicy::Maximum);

    const struct {
        const char* tono;
        const char* suave;
        const char* fuerte;
    } tonos[] = {{"exito", "#E8F1ED", "#167248"},
                 {"aviso", "#F4EFE7", "#90620B"},
                 {"error", "#F4EAE9", "#912A24"},
                 {"info", "#E6F0F0", "#006666"},
                 {"neutro", "#F5F9F9", "#595959"}};
    for (const auto& caso : tonos) {
        Insignia insignia("Vigente", caso.tono);
        EXPECT_EQ(insignia.text(), "\u25CF  Vigente");
        EXPECT_EQ(insignia.styleSheet(), regla_de_insignia(caso.suave, caso.fuerte, 9))
            << caso.tono;
    }
}

// A rejected tone must leave the old text and rule in place, so actualizar has to check the tone
// before it changes anything. Names are case-sensitive: "info" is valid and "Info" is not.
TEST(Insignia, UnTonoDesconocidoFallaSinCambiarNada) {
    Insignia insignia("Vigente", "exito");
    const QString regla = insignia.styleSheet();
    for (const char* tono : {"Info", "", "EXITO", "peligro"}) {
        try {
            insignia.actualizar("Caducado", tono);
            ADD_FAILURE() << tono;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), "tono desconocido: '" + std::string(tono) + "'");
        }
        EXPECT_EQ(insignia.text(), "\u25CF  Vigente");
        EXPECT_EQ(insignia.styleSheet(), regla);
    }
    EXPECT_THROW(Insignia("x", "rojo"), std::invalid_argument);
}

TEST(Insignia, SuTamanoCambiaSoloEnElSiguienteActualizar) {
    Insignia insignia("Vigente", "info");
    // Raised after the badge is built, so its rule still says 9pt. Only the next actualizar writes
    // 9 * 2 = 18.
    const FactorTemporal doble(2.0);
    EXPECT_TRUE(insignia.styleSheet().contains("font-size: 9pt;"));
    insignia.actualizar("Vigente", "info");
    EXPECT_TRUE(insignia.styleSheet().contains("font-size: 18pt;"));
}

TEST(Cifra, NumeraSusObjetosYPintaSuMarcoConElRadioDeLaMarca) {
    Cifra primera;
    Cifra segunda(7, "Instaladas");
    // The number can't be assumed to start at a fixed value, since any Cifra made earlier in the
    // process has used one up. It is read from the first object, "cifra_4" giving 4, and the
    // second must be one higher.
    const int n = primera.objectName().section('_', 1).toInt();
    EXPECT_EQ(primera.objectName(), QString("cifra_%1").arg(n));
    EXPECT_EQ(segunda.objectName(), QString("cifra_%1").arg(n + 1));
    // The object name in the selector keeps the frame's border off the labels inside, because
    // QLabel derives from QFrame and a plain QFrame rule would match them too.
    EXPECT_EQ(segunda.styleSheet(),
              QString("QFrame#%1 { background: #FFFFFF; border: 1px solid #D9E8E8; "
                      "border-radius: 8px; }")
                  .arg(segunda.objectName()));
    EXPECT_EQ(segunda.layout()->contentsMargins(), QMargins(12, 8, 12, 8));
    EXPECT_EQ(segunda.layout()->spacing(), 0);
    EXPECT_EQ(segunda.layout()->indexOf(segunda.valor()), 0);
    EXPECT_EQ(segunda.layout()->indexOf(segunda.leyenda()), 1);
    EXPECT_EQ(segunda.leyenda()->property("rol"), QVariant("mini"));
    EXPECT_TRUE(segunda.leyenda()->wordWrap());
    EXPECT_EQ(primera.valor()->text(), "");
}

TEST(Cifra, PonerMuestraLoQueRecibeSinTocarReglasNiCursor) {
    Cifra cifra(7, "Instaladas");
    cifra.setToolTip("Herramientas instaladas");
    const QString reglas = cifra.valor()->styleSheet() + cifra.leyenda()->styleSheet();
    EXPECT_EQ(cifra.valor()->text(), "7");
    cifra.poner("?");
    EXPECT_EQ(cifra.valor()->text(), "?");
    cifra.poner(12);
    EXPECT_EQ(cifra.valor()->text(), "12");
    cifra.poner("\u2014");
    EXPECT_EQ(cifra.valor()->text(), "\u2014");
    EXPECT_EQ(cifra.valor()->styleSheet() + cifra.leyenda()->styleSheet(), reglas);
    EXPECT_EQ(cifra.toolTip(), "Herramientas instaladas");
    // Qt sets this attribute when a widget is given its own cursor, so it shows that poner never
    // did so.
    EXPECT_FALSE(cifra.testAttribute(Qt::WA_SetCursor));
}

TEST(Cifra, ElColorDelNumeroEsElAcentoSalvoQueSeDiga) {
    Cifra acento(3, "Pendientes");
    EXPECT_TRUE(acento.valor()->styleSheet().startsWith("color: #006666;"));
    Cifra aviso(3, "Pendientes", {.tono = "#90620B"});
    EXPECT_TRUE(aviso.valor()->styleSheet().startsWith("color: #90620B;"));
}

TEST(Cifra, NumeroYLeyendaSiguenAlTamanoDeLetra) {
    Cifra cifra(3, "Pendientes");
    const auto reglas = [&](int numero, int leyenda) {
        EXPECT_EQ(cifra.valor()->styleSheet(),
                  QString("color: #006666; background: transparent; border: none; font-family: "
                          "%1; font-size: %2pt; font-weight: 700;")
                      .arg(vendrasil_ui::escala::Fuente::pila_css(u"display"))
                      .arg(numero));
        EXPECT_EQ(cifra.leyenda()->styleSheet(),
                  QString("color: #595959; background: transparent; border: none; "
                          "font-size: %1pt;")
                      .arg(leyenda));
    };
    reglas(14, 9);
    {
        // No reestilar call follows inside this block, so the change of letter size must reach the
        // figure by itself: 14 and 9 become 28 and 18. Once the block ends the factor is back to
        // normal and reestilar has to rebuild the original rules.
        const pruebas::LetraTemporal doble(2.0);
        reglas(28, 18);
    }
    cifra.reestilar();
    reglas(14, 9);
}

TEST(Cifra, SinOrdenLosClicsLleganAlPadre) {
    PadreQueEscucha padre;
    auto* cifra = new Cifra(3, "Pendientes", {.padre = &padre});
    EXPECT_EQ(cifra->cursor().shape(), Qt::ArrowCursor);
    for (const auto boton : BOTONES_DEL_RATON) {
        enviar_raton(cifra, QEvent::MouseButtonRelease, boton);
        enviar_raton(cifra->valor(), QEvent::MouseButtonRelease, boton);
    }
    // Two releases per button, one on the figure and one on its number, make six for three
    // buttons. Each passes up through unhandled widgets to the parent, which must count it once.
    EXPECT_EQ(padre.soltadas, 6);
}

TEST(Cifra, ConOrdenCadaBotonDelRatonLaLlamaUnaVezYElPadreNoRecibeNada) {
    PadreQueEscucha padre;
    int pulsaciones = 0;
    auto* cifra =
        new Cifra(3, "Pendientes", {.al_pulsar = [&] { ++pulsaciones; }, .padre = &padre});
    EXPECT_EQ(cifra->cursor().shape(), Qt::PointingHandCursor);
    for (const auto boton : BOTONES_DEL_RATON) {
        const int antes = pulsaciones;
        enviar_raton(cifra, QEvent::MouseButtonRelease, boton);
        EXPECT_EQ(pulsaciones, antes + 1) << boton;
        // A release on the caption has to climb to the figure and run the order there. The exact
        // count catches an order that runs both for the label and for its parent.
        enviar_raton(cifra->leyenda(), QEvent::MouseButtonRelease, boton);
        EXPECT_EQ(pulsaciones, antes + 2) << boton;
    }
    EXPECT_EQ(padre.soltadas, 0);
}

// The owner may rebuild its dashboard, this figure included, from a click on it.
TEST(Cifra, UnaOrdenQueDestruyeLaCifraTerminaSinTocarla) {
    PadreQueEscucha padre;
    int pulsaciones = 0;
    Cifra* cifra = nullptr;
    cifra = new Cifra(3, "Pendientes",
                      {.al_pulsar =
                           [&cifra, &pulsaciones] {
                               // The lines after the delete still use the lambda's captured
                               // references, so the callable being run must not be the copy
                               // destroyed with the figure. After the order returns, the event
                               // handler may not touch any member.
                               delete cifra;
                               cifra = nullptr;
                               ++pulsaciones;
                           },
                       .padre = &padre});
    EXPECT_TRUE(enviar_raton(cifra, QEvent::MouseButtonRelease, Qt::LeftButton));
    EXPECT_EQ(cifra, nullptr);
    EXPECT_EQ(pulsaciones, 1);
    EXPECT_EQ(padre.soltadas, 0);
}

TEST(Aviso, NaceVisibleConSuBandaYUnMensajeVacio) {
    QWidget ventana;
    auto* aviso = new Aviso({}, "info", &ventana);
    // The window is never shown, so isVisible would be false whatever the notice does. isVisibleTo
    // tells whether it would appear along with its parent.
    EXPECT_TRUE(aviso->isVisibleTo(&ventana));
    auto* fila = aviso->layout();
    EXPECT_EQ(fila->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(fila->spacing(), 0);
    ASSERT_EQ(fila->count(), 2);
    auto* banda = qobject_cast<QFrame*>(fila->itemAt(0)->widget());
    auto* texto = qobject_cast<QLabel*>(fila->itemAt(1)->widget());
    ASSERT_NE(banda, nullptr);
    ASSERT_NE(texto, nullptr);
    EXPECT_EQ(banda->minimumWidth(), 3);
    EXPECT_EQ(banda->maximumWidth(), 3);
    EXPECT_EQ(texto->text(), "");
    EXPECT_TRUE(texto->wordWrap());
    EXPECT_EQ(texto->contentsMargins(), QMargins(12, 8, 12, 8));
    EXPECT_EQ(aviso->property("tono_aviso").toString(), "info");
    EXPECT_EQ(banda->property("tono_banda").toString(), "info");
    EXPECT_EQ(texto->property("tono_texto").toString(), "info");
}

TEST(Aviso, ActualizarCambiaMensajeYTonoPeroNuncaLaVisibilidad) {
    QWidget ventana;
    auto* aviso = new Aviso({}, "info", &ventana);
    aviso->hide();
    aviso->actualizar("No se pudo instalar Catastro.", "error");
    EXPECT_FALSE(aviso->isVisibleTo(&ventana));
    auto* banda = qobject_cast<QFrame*>(aviso->layout()->itemAt(0)->widget());
    auto* texto = qobject_cast<QLabel*>(aviso->layout()->itemAt(1)->widget());
    EXPECT_EQ(texto->text(), "No se pudo instalar Catastro.");
    // The application's sheet colours the three pieces by their tone; none has a sheet of its
    // own, so a new letter size reaches the notice with the rest.
    EXPECT_EQ(aviso->property("tono_aviso").toString(), "error");
    EXPECT_EQ(banda->property("tono_banda").toString(), "error");
    EXPECT_EQ(texto->property("tono_texto").toString(), "error");
    // The element type is spelled out because the three pointers have different types and a bare
    // braced list couldn't deduce one.
    for (const QWidget* pieza : std::initializer_list<const QWidget*>{aviso, banda, texto}) {
        EXPECT_EQ(pieza->styleSheet(), "");
    }
    aviso->show();
    aviso->actualizar("Listo.", "exito");
    EXPECT_TRUE(aviso->isVisibleTo(&ventana));
    EXPECT_EQ(banda->maximumWidth(), 3);
}

// Under the house sheet each tone paints its band and its background, and a change of tone
// repaints both.
TEST(Aviso, LaHojaDeLaCasaPintaCadaTono) {
    const pruebas::AplicacionGuardada aplicacion;
    qApp->setStyleSheet(vendrasil_ui::tema::hoja_de_estilos());
    Aviso aviso("Texto", "info");
    aviso.resize(300, 40);
    for (const auto& [tono, par] : Aviso::TONOS()) {
        // Qt doesn't re-evaluate property selectors when a dynamic property changes, so actualizar
        // has to make the style apply again; otherwise the later tones would keep the first one's
        // colours.
        aviso.actualizar("Texto", tono);
        const QImage foto = aviso.grab().toImage();
        // The band covers x 0 to 2, so x = 1 is its middle. The second point, 298 of 300 across
        // and 2 down, lies in the label's 12 and 8 pixel margins, clear of the letters, where the
        // transparent label lets the notice's background through.
        EXPECT_EQ(foto.pixelColor(1, 20), QColor(par.fuerte)) << tono.toStdString();
        EXPECT_EQ(foto.pixelColor(298, 2), QColor(par.suave)) << tono.toStdString();
    }
}

TEST(Aviso, NoTieneTonoNeutro) {
    Aviso aviso("Preparado", "aviso");
    for (const char* tono : {"neutro", "Info", ""}) {
        try {
            aviso.actualizar("Otro", tono);
            ADD_FAILURE() << tono;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), "tono desconocido: '" + std::string(tono) + "'");
        }
    }
    EXPECT_EQ(aviso.property("tono_aviso").toString(), "aviso");
    // Insignia accepts one tone more than Aviso, the neutral one. The first entries are checked as
    // well, so the order of both lists is fixed.
    EXPECT_EQ(Aviso::TONOS().size(), 4U);
    EXPECT_EQ(Aviso::TONOS().front().first, "info");
    EXPECT_EQ(Insignia::TONOS().size(), 5U);
    EXPECT_EQ(Insignia::TONOS().front().first, "exito");
}

TEST(Aviso, UnMensajeLargoSeParteEnVezDeEnsancharLaVentana) {
    QWidget ventana;
    auto* caja = new QVBoxLayout(&ventana);
    auto* aviso = new Aviso(QString("Mensaje muy largo. ").repeated(30), "aviso");
    caja->addWidget(aviso);
    ventana.resize(300, 200);
    // Layouts normally wait for the window to be shown or for the event loop. This forces the
    // geometry now, before width and height are read.
    caja->activate();
    EXPECT_LE(aviso->width(), 300);
    EXPECT_LT(ventana.minimumSizeHint().width(), 300);
    EXPECT_GT(aviso->height(), 2 * aviso->fontMetrics().height());
}

}  // namespace
