/*
 * Fixes the texts that go with an update: sizes in whole megabytes, the question for one update or
 * several, the log lines of a batch and its closing summary. Sizes are handled in bytes and
 * rounded only when the text is made. Published entries describe a batch before it runs, and
 * Resultado rows describe it afterwards. The texts are largely compared whole, so a changed blank
 * or line break fails here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "hub/nucleo/confirmaciones.h"

namespace {

namespace confirmaciones = hub::nucleo::confirmaciones;
using hub::nucleo::instalador::Resultado;
using hub::nucleo::manifiesto::Publicada;

// A megabyte is 1024 × 1024 bytes here, although the texts call it MB.
constexpr std::int64_t MEGA = 1048576;
constexpr std::int64_t MAXIMO = std::numeric_limits<std::int64_t>::max();

// The notes under test reach texto_de_actualizacion as a separate argument, so the calls here
// leave novedades at its default.
Publicada de(std::string clave, std::string version, std::int64_t tamano = 0,
             std::string novedades = "") {
    return {.clave = std::move(clave),
            .version = std::move(version),
            .url = "https://x.invalid/a.exe",
            .sha256 = "",
            .tamano = tamano,
            .novedades = std::move(novedades)};
}

TEST(Megas, RedondeaALaParMasCercanaEnLaMitadExacta) {
    struct Caso {
        std::int64_t bytes;
        const char* megas;
    };
    // An exact half goes to the even neighbour: 1.5 and 2.5 both give 2, and 3.5 gives 4. The
    // largest value rounds up to 2^43, and adding half a megabyte to it before dividing would
    // overflow 64 bits.
    const std::vector<Caso> casos{
        {0, "0"},
        {1, "0"},
        {524288, "0"},  // 0.5
        {524289, "1"},  // just above the half
        {MEGA, "1"},
        {1572864, "2"},  // 1.5
        {2621440, "2"},  // 2.5
        {3670016, "4"},  // 3.5
        {80 * MEGA, "80"},
        {2048 * MEGA, "2048"},  // no thousands separator
        {-1, "0"},              // a negative published size is no size
        {std::numeric_limits<std::int64_t>::min(), "0"},
        {MAXIMO, "8796093022208"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(confirmaciones::megas(caso.bytes), caso.megas) << caso.bytes;
    }
}

TEST(Megas, ElTotalSeSumaEnBytesYSeRedondeaUnaVez) {
    struct Caso {
        const char* que;
        std::vector<std::int64_t> tamanos;
        const char* megas;
    };
    // Rounding each size first would give other totals: 1.5 + 1.5 is 3, not 2 + 2, and three
    // halves make 1.5, which goes to 2, not 0. A negative size counts as zero. Four maximum sizes
    // add up to almost 2^65 bytes, more than even an unsigned 64-bit sum can hold.
    const std::vector<Caso> casos{
        {"ninguna", {}, "0"},
        {"dos de 1.5", {1572864, 1572864}, "3"},
        {"tres de 0.5 dan 1.5", {524288, 524288, 524288}, "2"},
        {"varias: 84.5 va al par", {0, 524288, 1572864, 2621440, 80 * MEGA}, "84"},
        {"una negativa no resta", {-80 * MEGA, 2 * MEGA}, "2"},
        {"cuatro máximas no dan la vuelta", {MAXIMO, MAXIMO, MAXIMO, MAXIMO}, "35184372088832"},
    };
    for (const auto& caso : casos) {
        std::vector<Publicada> publicadas;
        for (const auto tamano : caso.tamanos) {
            publicadas.push_back(de("brelo", "1.0", tamano));
        }
        EXPECT_EQ(confirmaciones::megas_en_total(publicadas), caso.megas) << caso.que;
    }
}

TEST(TextoDeActualizacion, NombreVersionTamanoYNotasEnteras) {
    // Long enough to show that the notes are not shortened.
    const std::string largas(400, 'x');
    EXPECT_EQ(confirmaciones::texto_de_actualizacion("Brelo", de("brelo", "1.4.0", 80 * MEGA),
                                                     "Nuevo cálculo.\nMás rápido."),
              "Brelo 1.4.0\nDescarga de 80 MB\n\nNuevo cálculo.\nMás rápido.");
    EXPECT_EQ(confirmaciones::texto_de_actualizacion("Brelo", de("brelo", "2"), largas),
              "Brelo 2\nDescarga de 0 MB\n\n" + largas);
}

TEST(TextoDeActualizacion, SinNotasDiceQueNoDiceNada) {
    // The size is 2.5 MB, which the even rule turns into 2. With no notes, two fixed sentences
    // take their place.
    EXPECT_EQ(confirmaciones::texto_de_actualizacion("Vendrasil (el hub)",
                                                     de("hub", "0.0.22", 2621440), ""),
              "Vendrasil (el hub) 0.0.22\nDescarga de 2 MB\n\n"
              "Esta versión no dice qué cambió.\nPuede preguntar antes de instalarla.");
}

TEST(TextoDeVarias, ListaCadaUnaYElTotal) {
    // The second key is not in the catalogue, so the list falls back to the key itself as the
    // name. The total is 1.5 + 1.5 = 3 MB, which also shows that sizes are added before rounding.
    const std::vector<Publicada> pendientes{de("brelo", "1.1", 1572864),
                                            de("desconocida", "3.0", 1572864)};
    const auto* brelo = hub::nucleo::catalogo::por_clave("brelo");
    // Stops the test on a null pointer, since the name is read through it below.
    ASSERT_NE(brelo, nullptr);
    EXPECT_EQ(confirmaciones::texto_de_varias(pendientes),
              "Se instalarán 2 actualizaciones, una tras otra:\n\n"
              "  · " +
                  brelo->nombre +
                  "  1.1\n"
                  "  · desconocida  3.0\n"
                  "\nDescarga total de 3 MB. Puede tardar varios minutos; los programas que se "
                  "actualicen deben estar cerrados.");
    // The heading keeps its plural even for a single update.
    EXPECT_TRUE(confirmaciones::texto_de_varias({de("desconocida", "3.0")})
                    .starts_with("Se instalarán 1 actualizaciones, una tras otra:\n\n"));
}

TEST(Tanda, LineasDelRegistro) {
    // The position comes first, counted from one, and the size of the batch second.
    EXPECT_EQ(confirmaciones::linea_de_tanda(2, 3, de("quima", "2.0.1")),
              "tanda: 2 de 3 · quima 2.0.1");
    // After the key the line repeats detalle as it is; the versions and the instalado flag add
    // nothing of their own.
    EXPECT_EQ(confirmaciones::linea_de_resultado({.clave = "quima",
                                                  .version_pedida = "2.0.1",
                                                  .version_final = "2.0.1",
                                                  .instalado = true,
                                                  .detalle = "instalada la 2.0.1"}),
              "tanda (quima): instalada la 2.0.1");
}

TEST(Tanda, ResumenPorClaves) {
    // The summary is told apart only by key and outcome, so the other fields stay fixed.
    const auto fila = [](std::string clave, bool instalado) {
        return Resultado{.clave = std::move(clave),
                         .version_pedida = "1",
                         .version_final = std::nullopt,
                         .instalado = instalado,
                         .detalle = ""};
    };
    struct Caso {
        std::vector<Resultado> resultados;
        const char* texto;
        bool todas;
    };
    // Failed keys are listed in the order of the rows, and the pointer to the log appears only
    // when something failed. The todas flag is true only when no row failed, as in the third case.
    const std::vector<Caso> casos{
        {{fila("a", true), fila("b", false), fila("c", true)},
         "2 actualizada(s); 1 no: b. Mire el registro para el detalle.",
         false},
        {{fila("a", false), fila("b", false)},
         "0 actualizada(s); 2 no: a, b. Mire el registro para el detalle.",
         false},
        {{fila("a", true), fila("b", true), fila("c", true)}, "3 actualizada(s).", true},
    };
    for (const auto& caso : casos) {
        const auto resumen = confirmaciones::resumen_de_tanda(caso.resultados);
        EXPECT_EQ(resumen.texto, caso.texto);
        EXPECT_EQ(resumen.todas, caso.todas) << caso.texto;
    }
}

}  // namespace
