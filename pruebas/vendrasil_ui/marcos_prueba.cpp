/*
 * Checks the framed containers: their object names, the style sheets built on those names, their
 * margins and what their layouts hold. A sheet rule selects one frame by its object name, so the
 * numbering tested first is what keeps a frame's colours off the widgets inside it, as the pixel
 * test confirms. Layouts and visibility are read from the objects themselves, and no window is
 * shown.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "vendrasil_ui/widgets.h"
#include "vendrasil_ui/widgets_marcos.h"

namespace {

using vendrasil_ui::widgets::Banda;
using vendrasil_ui::widgets::Boton;
using vendrasil_ui::widgets::Cabecera;
using vendrasil_ui::widgets::Tarjeta;

// The number in an object name such as "tarjeta_7".
int numero_de(const QObject& objeto) {
    // Takes what follows the first underscore: "tarjeta_7" gives 7, and a name without a number
    // would give 0.
    return objeto.objectName().section('_', 1).toInt();
}

// Fills the body from its constructor, which works because the Tarjeta base is already built by
// then.
class TarjetaDeHerramienta : public Tarjeta {
  public:
    TarjetaDeHerramienta() { cuerpo()->addWidget(new QLabel("Catastro")); }
};

TEST(Marcos, CadaClaseNumeraSusObjetosConSuPropioContador) {
    Cabecera primera("Catálogo");
    Cabecera segunda("Catálogo");
    Banda banda;
    // Built just before the plain card, so the two numbers have to be consecutive.
    TarjetaDeHerramienta derivada;
    Tarjeta tarjeta;
    EXPECT_TRUE(primera.objectName().startsWith("cabecera_"));
    // Compared with the previous number, not with a fixed one, since the counter may have advanced
    // before this test.
    EXPECT_EQ(numero_de(segunda), numero_de(primera) + 1);
    EXPECT_TRUE(banda.objectName().startsWith("banda_"));
    // A subclass advances the counter of the class it derives from and takes its word.
    EXPECT_TRUE(derivada.objectName().startsWith("tarjeta_"));
    EXPECT_EQ(numero_de(tarjeta), numero_de(derivada) + 1);
    EXPECT_EQ(
        tarjeta.styleSheet(),
        QString("QFrame#%1 { background: #FFFFFF; border: 1px solid #D9E8E8; border-radius: 4px; }")
            .arg(tarjeta.objectName()));
}

TEST(Marcos, LaCabeceraLlevaTituloEnCasoDeFraseYContextoEnTextoPlano) {
    // Sentence case keeps the first capital and lowers the rest, "Visor De Planos" to "Visor de
    // planos"; the tags in the context must show literally.
    Cabecera cabecera("Visor De Planos",
                      "<b>Expediente</b> 2024/117 con una línea de contexto larga");
    EXPECT_EQ(cabecera.styleSheet(),
              QString("QFrame#%1 { background: #006666; }").arg(cabecera.objectName()));
    EXPECT_EQ(cabecera.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(cabecera.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(cabecera.layout()->contentsMargins(), QMargins(24, 16, 24, 16));
    EXPECT_EQ(cabecera.layout()->spacing(), 2);
    EXPECT_EQ(cabecera.titulo()->text(), "Visor de planos");
    EXPECT_EQ(cabecera.titulo()->property("rol"), QVariant("titulo-sobre-acento"));
    EXPECT_EQ(cabecera.contexto()->property("rol"), QVariant("sobre-acento-tenue"));
    EXPECT_EQ(cabecera.contexto()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(cabecera.contexto()->wordWrap());
    // isVisibleTo answers as if the header were shown, so the test needs no window.
    EXPECT_TRUE(cabecera.contexto()->isVisibleTo(&cabecera));
    EXPECT_EQ(cabecera.layout()->indexOf(cabecera.titulo()), 0);
    EXPECT_EQ(cabecera.layout()->indexOf(cabecera.contexto()), 1);

    Cabecera sin_contexto("Ajustes");
    EXPECT_TRUE(sin_contexto.contexto()->text().isEmpty());
    EXPECT_FALSE(sin_contexto.contexto()->isVisibleTo(&sin_contexto));
}

TEST(Marcos, LaBandaPintaSuFondoYSoloConBordeArribaSiSeLePide) {
    Banda simple;
    EXPECT_EQ(simple.styleSheet(),
              QString("QFrame#%1 { background: #F5F9F9; }").arg(simple.objectName()));
    Banda con_borde({.borde_arriba = true});
    EXPECT_EQ(con_borde.styleSheet(),
              QString("QFrame#%1 { background: #F5F9F9; border-top: 1px solid #D9E8E8; }")
                  .arg(con_borde.objectName()));
    Banda oscura({.fondo = "#004C4C"});
    EXPECT_EQ(oscura.styleSheet(),
              QString("QFrame#%1 { background: #004C4C; }").arg(oscura.objectName()));
    // The body is the band's own layout here, while a card nests its body inside an outer one.
    EXPECT_EQ(simple.layout(), simple.cuerpo());
    EXPECT_EQ(simple.cuerpo()->contentsMargins(), QMargins(24, 12, 24, 12));
    EXPECT_EQ(simple.cuerpo()->spacing(), 8);
    EXPECT_EQ(simple.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(simple.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

// The band's rule is scoped to its name, so a button inside keeps the sheet's look.
TEST(Marcos, UnBotonEnLaBandaNoTomaElFondoDeLaBanda) {
    QWidget ventana;
    ventana.setStyleSheet("QPushButton { background: #006666; border: none; }");
    auto* caja = new QVBoxLayout(&ventana);
    auto* fuera = new Boton("Exportar");
    caja->addWidget(fuera);
    auto* banda = new Banda({.fondo = "#F4EAE9"});
    auto* dentro = new Boton("Exportar");
    banda->cuerpo()->addWidget(dentro);
    caja->addWidget(banda);
    ventana.resize(400, 140);
    // Places the children without showing the window, so that their positions can be sampled.
    caja->activate();
    const QImage foto = ventana.grab().toImage();
    const auto color_en = [&](const QWidget* pieza, QPoint punto) {
        return foto.pixelColor(pieza->mapTo(&ventana, punto));
    };
    // This point falls in the band's 24 by 12 margin, where no child covers the background.
    EXPECT_EQ(color_en(banda, {4, 4}), QColor("#F4EAE9"));
    // The same point of two equal buttons, one of them outside the band, must have the same
    // colour; the next check rules out the band's own.
    EXPECT_EQ(color_en(dentro, {3, 3}), color_en(fuera, {3, 3}));
    EXPECT_NE(color_en(dentro, {3, 3}), QColor("#F4EAE9"));
}

TEST(Marcos, LaTarjetaPoneSuTituloEnMayusculasSobreElCuerpo) {
    Tarjeta titulada("Acciones de ubicación");
    auto* exterior = qobject_cast<QVBoxLayout*>(titulada.layout());
    ASSERT_NE(exterior, nullptr);
    EXPECT_EQ(exterior->contentsMargins(), QMargins(16, 12, 16, 16));
    EXPECT_EQ(exterior->spacing(), 8);
    ASSERT_EQ(exterior->count(), 2);
    auto* titulo = qobject_cast<QLabel*>(exterior->itemAt(0)->widget());
    ASSERT_NE(titulo, nullptr);
    // Accented letters are raised too, "ó" to "Ó".
    EXPECT_EQ(titulo->text(), "ACCIONES DE UBICACIÓN");
    EXPECT_EQ(titulo->property("rol"), QVariant("seccion"));
    EXPECT_EQ(exterior->itemAt(1)->layout(), titulada.cuerpo());
    EXPECT_EQ(titulada.cuerpo()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(titulada.cuerpo()->spacing(), 8);

    Tarjeta sin_titulo;
    // Without a title no label is created, so the body is the card's one item.
    ASSERT_EQ(sin_titulo.layout()->count(), 1);
    EXPECT_EQ(sin_titulo.layout()->itemAt(0)->layout(), sin_titulo.cuerpo());
    EXPECT_TRUE(sin_titulo.findChildren<QLabel*>().isEmpty());
}

}  // namespace
