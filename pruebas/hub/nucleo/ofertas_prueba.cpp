/*
 * Checks how the published entries become what the window offers, and the texts that go with the
 * offers. `repartir` splits them into the hub's own update, updates for installed tools and
 * installations for the others, guided by the cards that exist. `linea_de_novedades` condenses
 * notes to a short line for the card and a whole one. The functions are called with plain values,
 * so no window or network is needed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "hub/nucleo/ofertas.h"

namespace {

namespace ofertas = hub::nucleo::ofertas;
using hub::nucleo::manifiesto::Publicada;

// Only the key and the version vary, so comparing whole entries below comes down to those two.
Publicada de(std::string clave, std::string version) {
    return {.clave = std::move(clave),
            .version = std::move(version),
            .url = "https://x.invalid/a.exe",
            .sha256 = "",
            .tamano = 0,
            .novedades = ""};
}

// The fill constructor of std::string repeats a single char, while "ñ" takes two bytes in UTF-8
// and "😀" four.
std::string repetida(const std::string& pieza, std::size_t veces) {
    std::string texto;
    for (std::size_t i = 0; i < veces; ++i) {
        texto += pieza;
    }
    return texto;
}

TEST(LineaDeNovedades, CondensaYCortaPorPuntosDeCodigo) {
    const std::string x160(160, 'x');
    struct Caso {
        const char* que;
        std::string prosa;
        std::string corta;
        std::string entera;
    };
    // The limit is 160 code points, with the ellipsis added on top: 161 letters give 160 and "…".
    // When the cut leaves a blank at the end, as with 159 letters and " yz", the blank goes and
    // the ellipsis follows the last letter. Runs of blanks become one before anything is counted,
    // and `entera` is never cut.
    const std::vector<Caso> casos{
        {"vacía", "", "", ""},
        {"solo blancos", " \n\t\u00a0\u2003 ", "", ""},
        {"blancos de toda clase en uno", "  Uno\n\ndos\t\u00a0tres\u2003cuatro\r\n",
         "Uno dos tres cuatro", "Uno dos tres cuatro"},
        {"160 exactas enteras", x160, x160, x160},
        {"161 se cortan", x160 + "y", x160 + "…", x160 + "y"},
        {"el corte cae tras un blanco", std::string(159, 'x') + " yz", std::string(159, 'x') + "…",
         std::string(159, 'x') + " yz"},
        {"letras de dos bytes cuentan una", repetida("ñ", 161), repetida("ñ", 160) + "…",
         repetida("ñ", 161)},
        {"fuera del plano básico cuentan una", repetida("😀", 160), repetida("😀", 160),
         repetida("😀", 160)},
        {"marcas tal cual", "<b>negrita</b> & <i>", "<b>negrita</b> & <i>", "<b>negrita</b> & <i>"},
    };
    for (const auto& caso : casos) {
        const auto linea = ofertas::linea_de_novedades(caso.prosa);
        EXPECT_EQ(linea.corta, caso.corta) << caso.que;
        EXPECT_EQ(linea.entera, caso.entera) << caso.que;
    }
}

TEST(Repartir, OfertasPorTarjetaYElHub) {
    const std::vector<Publicada> publicadas{de("brelo", "2.0"), de("hub", "9.0"),
                                            de("quima", "1.5"), de("miravol", "3.0"),
                                            de("sin_tarjeta", "1.0")};
    const std::vector<Publicada> pendientes{de("brelo", "2.0"), de("quima", "1.5")};
    // The flag says whether the tool is installed: miravol, with false, becomes an installation.
    // sin_tarjeta is published but has no card, and tasal has a card but no entry, so neither is
    // offered.
    const ofertas::Tarjetas tarjetas{
        {"brelo", true}, {"quima", true}, {"miravol", false}, {"tasal", true}};

    const auto reparto = ofertas::repartir(publicadas, pendientes, tarjetas, "0.0.21");

    EXPECT_EQ(reparto.hub, de("hub", "9.0"));
    EXPECT_EQ(reparto.actualizaciones, pendientes);
    EXPECT_EQ(reparto.instalaciones, std::vector<Publicada>{de("miravol", "3.0")});
    EXPECT_EQ(reparto.pendientes, pendientes);
}

TEST(Repartir, SinHubNuevoNiTarjetas) {
    const std::vector<Publicada> publicadas{de("hub", "0.0.21"), de("hub", "9.0"),
                                            de("brelo", "2.0")};
    const auto reparto = ofertas::repartir(publicadas, {de("brelo", "2.0")}, {}, "0.0.21");
    EXPECT_EQ(reparto.hub, std::nullopt);  // the first entry of the hub decides alone
    EXPECT_TRUE(reparto.actualizaciones.empty());
    EXPECT_TRUE(reparto.instalaciones.empty());
    // The pending list is passed on whole even when no card can show the update.
    EXPECT_EQ(reparto.pendientes.size(), 1U);
}

TEST(Textos, BotonAvisosYLinea) {
    struct Caso {
        std::size_t n;
        const char* boton;
        bool visible;
    };
    // The button's text follows the count even while it is hidden; it is offered from two updates
    // on, since a single one has its own card.
    for (const auto& caso : std::vector<Caso>{{0, "Actualizar todas (0)", false},
                                              {1, "Actualizar todas (1)", false},
                                              {2, "Actualizar todas (2)", true},
                                              {3, "Actualizar todas (3)", true}}) {
        EXPECT_EQ(ofertas::texto_de_todas(caso.n), caso.boton);
        EXPECT_EQ(ofertas::se_ofrecen_todas(caso.n), caso.visible) << caso.n;
    }
    EXPECT_EQ(ofertas::aviso_del_hub(de("hub", "0.0.22")),
              "Hay una versión nueva del hub (0.0.22). Use «Actualizar el hub» para instalarla.");
    EXPECT_EQ(ofertas::aviso_de_pendientes(3), "Hay 3 actualización(es) disponible(s).");
    EXPECT_EQ(ofertas::linea_del_manifiesto(5, 2), "manifiesto: 5 publicadas, 2 actualizaciones");
}

}  // namespace
