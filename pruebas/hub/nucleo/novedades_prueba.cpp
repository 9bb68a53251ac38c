/*
 * Checks how sections of the change log are found, joined into one text, turned into plain prose
 * and demanded for a release. The lookup tests pass the log as an argument, while the last test
 * reads the project's own file and ties its top entry to the hub's version. Lookups compare
 * versions in a normal form, so 1.2 and 1.2.0 find the same section. The prose conversion is
 * checked by fixed rows, against a slower reference made of regular expressions, and on very long
 * texts.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "hub/nucleo/novedades.h"
#include "hub/nucleo/version.h"
#include "pruebas/apoyo/claves.h"

namespace {

namespace novedades = hub::nucleo::novedades;

// The section of 1.2.0 runs over every line that only looks like a header.
constexpr std::string_view SECCION_1_2 =
    "- Lo **nuevo**.\n"
    "\n"
    "## 1.1.9 - 01/01/2026\n"
    "### 1.1.8\n"
    "## v1.1.7\n"
    "##1.1.6\n"
    "## 1.1.5 – 02/01/2026";

// The headers after SECCION_1_2 are real ones, with oddities: no date, a dash with nothing after
// it, a second header equal to 1.1.3 in normal form, digits outside ASCII and a leading zero. The
// static keeps the returned reference valid between calls.
const std::string& registro() {
    static const std::string texto =
        "# Registro de cambios\n"
        "\n"
        "Preámbulo que no es de ninguna versión.\n"
        "\n"
        "## 1.2.0 — 01/02/2026\n"
        "\n" +
        std::string(SECCION_1_2) +
        "\n"
        "\n"
        "## 1.1.4\n"
        "## 1.1.3 —\n"
        "Primera 1.1.3.\n"
        "## 1.1.3.0\n"
        "Segunda 1.1.3.\n"
        "## ١.٢\n"
        "Dígitos arábigos.\n"
        "## 1.02\n"
        "Con cero.\n\n";
    return texto;
}

TEST(Novedades, FormaNormalDeUnaVersion) {
    const std::pair<std::string, std::string> casos[] = {
        {"1.2", "1.2"},       {"1.2.0", "1.2"},
        {"1.2.0.0", "1.2"},   {" 1.2.0 ", "1.2"},
        {"1.0.0", "1"},       {"0.0", "0"},
        {"0", "0"},           {"", ""},
        {"1.2.00", "1.2.00"}, {"1.02", "1.02"},
        {"1.0.2", "1.0.2"},   {"0.0.9.0", "0.0.9"},
        {"1..0", "1."},       {"\t0.0.22\n", "0.0.22"},
    };
    for (const auto& [version, normal] : casos) {
        EXPECT_EQ(novedades::detalle::normal(version), normal) << version;
    }
}

TEST(Novedades, SeccionDeCadaVersion) {
    const std::pair<std::string, std::string> casos[] = {
        {"1.2", std::string(SECCION_1_2)},
        {"1.2.0", std::string(SECCION_1_2)},
        {" 1.2.0.0 ", std::string(SECCION_1_2)},
        {"1.1.9", ""},  // a hyphen where the em dash belongs
        {"1.1.8", ""},  // three number signs
        {"1.1.7", ""},  // a letter before the version
        {"1.1.6", ""},  // no blank after the number signs
        {"1.1.5", ""},  // an en dash
        {"1.1.4", ""},  // followed at once by the next header
        {"1.1.3", "Primera 1.1.3."},
        {"1.1.3.0", "Primera 1.1.3."},
        {"١.٢", "Dígitos arábigos."},
        {"1.02", "Con cero."},
        {"1.2.00", ""},
        {"9.9", ""},
        {"", ""},
    };
    for (const auto& [version, seccion] : casos) {
        EXPECT_EQ(novedades::de_version(version, registro()), seccion) << version;
    }
    EXPECT_EQ(novedades::versiones(registro()),
              (std::vector<std::string>{"1.2.0", "1.1.4", "1.1.3", "1.1.3.0", "١.٢", "1.02"}));
    EXPECT_EQ(novedades::versiones(""), std::vector<std::string>{});
    EXPECT_EQ(novedades::de_version("1.2", ""), "");
    EXPECT_EQ(novedades::de_version("1.0", "## 1 — hoy\r\nLínea.\r\n"), "Línea.");
}

TEST(Novedades, AcumularDesdeLaInstaladaHastaLaPublicada) {
    const std::string registro =
        "# Cambios\n## 0.0.13\nT13\n## 0.0.12\nT12\n## 0.0.11\n"
        "## 0.0.10 — 10/10/2026\n\nT10\n\n## 0.0.9\nT9\n## 0.0.8\nT8\n"
        "## 0.0.12\notra T12\n";
    // The walk starts at the header of `hasta`, included, and goes down the log to that of
    // `desde`, left out. The empty section of 0.0.11 still counts as a part, hence four line
    // breaks between T12 and T10. With 0.0.1, which has no header, the walk runs to the end and
    // meets the second 0.0.12, whose text is again the first one's, T12. An unknown `hasta`, equal
    // versions or a `desde` newer than `hasta` give nothing.
    const std::tuple<std::string, std::string, std::string> casos[] = {
        {"0.0.8", "0.0.13", "T13\n\nT12\n\n\n\nT10\n\nT9"},
        {"0.0.8.0", "0.0.13.0", "T13\n\nT12\n\n\n\nT10\n\nT9"},
        {"0.0.9", "0.0.10", "T10"},
        {"0.0.1", "0.0.10", "T10\n\nT9\n\nT8\n\nT12"},
        {"0.0.8", "0.0.14", ""},
        {"0.0.12", "0.0.12.0", ""},
        {"0.0.13", "0.0.10", ""},
        {"0.0.11", "0.0.12", "T12"},
    };
    for (const auto& [desde, hasta, texto] : casos) {
        EXPECT_EQ(novedades::acumular(desde, hasta, registro), texto) << desde << " → " << hasta;
    }
}

TEST(Novedades, MarkdownAProsa) {
    // Some edges follow from the order of the marks. In "* uno\n* dos" the two bullets are first
    // taken as a pair of italics, so the blank before "dos" survives. The blanks after number
    // signs or before a bullet include line breaks, so "##\n\n\nTexto" leaves only "Texto". At
    // most six number signs go, so seven leave one.
    const std::pair<std::optional<std::string>, std::string> casos[] = {
        // One row per mark.
        {"Un **cambio** grande", "Un cambio grande"},
        {"Un *cambio* leve", "Un cambio leve"},
        {"Use `--foto` ahora", "Use --foto ahora"},
        {"## 0.0.9 — 08/09/2026\nTexto", "0.0.9 — 08/09/2026\nTexto"},
        {"- uno\n  * dos\n· tres", "uno\ndos\ntres"},
        // Edges.
        {"**uno\ndos**", "uno\ndos"},
        {"3*4*5", "3*4*5"},
        {"un **par sin cerrar", "un **par sin cerrar"},
        {"a * b * c", "a  b  c"},
        {"* uno\n* dos", "uno\n dos"},
        {"####### siete", "# siete"},
        {"Intro\n\n\n- uno", "Intro\nuno"},
        {"##\n\n\nTexto", "Texto"},
        {"  Texto llano, con acentos: ñ.  ", "Texto llano, con acentos: ñ."},
        {"palabra_con*asterisco*", "palabra_con*asterisco*"},
        {"", ""},
        {std::nullopt, ""},
    };
    for (const auto& [texto, prosa] : casos) {
        EXPECT_EQ(novedades::a_prosa(texto), prosa) << texto.value_or("(nada)");
    }
}

// The five marks as patterns, each replacing all its matches before the next: the plain reading
// of the rules, slow on long texts, against which the one-pass removal is compared.
std::string a_prosa_por_patrones(const std::string& texto) {
    using O = QRegularExpression;
    // The order is part of the rules: bold goes before italics, which would otherwise take one
    // star from each side of "**x**" and leave "*x*". Bullets go last, once paired stars are gone.
    // The Unicode option makes "é" a word character, so a star right after it opens no italics.
    const std::pair<QRegularExpression, QString> marcas[] = {
        {O(R"(\*\*(.+?)\*\*)", O::DotMatchesEverythingOption | O::UseUnicodePropertiesOption),
         "\\1"},
        {O(R"((?<!\w)\*(.+?)\*(?!\w))",
           O::DotMatchesEverythingOption | O::UseUnicodePropertiesOption),
         "\\1"},
        {O(R"(`([^`]+)`)", O::UseUnicodePropertiesOption), "\\1"},
        {O(R"(^#{1,6}\s*)", O::MultilineOption | O::UseUnicodePropertiesOption), ""},
        {O(R"(^\s*[-*·]\s+)", O::MultilineOption | O::UseUnicodePropertiesOption), ""},
    };
    QString prosa = QString::fromStdString(texto);
    for (const auto& [patron, reemplazo] : marcas) {
        prosa.replace(patron, reemplazo);
    }
    return prosa.trimmed().toStdString();
}

TEST(Novedades, MarkdownAProsaHaceLoMismoQueLosPatrones) {
    // Marks, word and non-word neighbours, several kinds of white space and line break, a
    // character outside the basic plane and a letter with an accent.
    const std::vector<std::string> piezas{"*",  "*",  "**",     "`",          "#", "-",     "·",
                                          "a",  "é",  "_",      "7",          " ", "\n",    "\n",
                                          "\r", "\t", "\u00A0", "\U0001D49C", ".", "\u2028"};
    // The fixed seed makes a failing text come up again on the next run. The star and the line
    // break are listed twice to be drawn more often.
    std::mt19937 azar(2026);
    std::uniform_int_distribution<std::size_t> pieza(0, piezas.size() - 1);
    std::uniform_int_distribution<int> largo(0, 24);
    for (int caso = 0; caso < 20000; ++caso) {
        std::string texto;
        for (int i = largo(azar); i > 0; --i) {
            texto += piezas[pieza(azar)];
        }
        ASSERT_EQ(novedades::a_prosa(texto), a_prosa_por_patrones(texto)) << texto;
    }
}

// Long texts that the patterns rescan from every mark: unclosed italics and runs of blank
// lines before no bullet, each of about a megabyte.
TEST(Novedades, MarkdownAProsaDeUnTextoLargo) {
    std::string cursivas;
    std::string esperado;
    for (int i = 0; i < 350000; ++i) {
        // Each star follows a blank and precedes a letter, so it can open italics but never close
        // them. Only the very first blank is trimmed.
        cursivas += " *a";
        esperado += i == 0 ? "*a" : " *a";
    }
    EXPECT_EQ(novedades::a_prosa(cursivas), esperado);

    // The million line breaks stay because "fin" is no bullet; of the two before "- uno", the
    // bullet takes one.
    const std::string blancos = "Intro" + std::string(1000000, '\n') + "fin\n\n- uno";
    EXPECT_EQ(novedades::a_prosa(blancos), "Intro" + std::string(1000000, '\n') + "fin\nuno");
}

TEST(Novedades, ExigirDaLaEntradaOExplicaComoEscribirla) {
    try {
        (void)novedades::exigir("0.0.22.0");
        ADD_FAILURE() << "no falló";
    } catch (const novedades::SinNovedades& e) {
        // The first line quotes the version as it was asked for, but the suggested header uses the
        // normal form, 0.0.22.
        EXPECT_EQ(std::string(e.what()),
                  "El registro de cambios no dice qué trae la versión 0.0.22.0.\n"
                  "    Escriba su entrada en CHANGELOG.md, arriba del todo y en el idioma de quien "
                  "lo usa:\n"
                  "\n"
                  "        ## 0.0.22 — <fecha>\n"
                  "\n"
                  "        Qué nota el agrimensor al instalarla.\n"
                  "\n"
                  "    Es lo que el hub le enseña antes de que pulse «Actualizar»: sin esto, la "
                  "instala a ciegas.");
    }
}

TEST(Novedades, LecturaDelArchivo) {
    const pruebas::CarpetaTemporal carpeta;
    // CRLF and a lone CR each become one LF, so "\n\r\n" gives two breaks, not three. A missing
    // file and a folder both read as empty text.
    pruebas::escribir_archivo(carpeta / "fines.md", "## 1\r\nuno\rdos\n\r\ntres\r");
    EXPECT_EQ(novedades::detalle::texto_de(carpeta / "fines.md"), "## 1\nuno\ndos\n\ntres\n");
    EXPECT_EQ(novedades::detalle::texto_de(carpeta / "no-existe.md"), "");
    EXPECT_EQ(novedades::detalle::texto_de(carpeta.ruta()), "");
    pruebas::escribir_archivo(carpeta / "latin1.md", "## 1\nVersi\xF3n");
    EXPECT_THROW((void)novedades::detalle::texto_de(carpeta / "latin1.md"), novedades::NoEsUtf8);
}

// The gate the installer build passes: the project's own change log has the hub's version.
TEST(Novedades, ElRegistroDelProyectoTieneLaVersionDelHub) {
    const auto proyecto = pruebas::claves::fixtures().parent_path().parent_path() / "CHANGELOG.md";
    EXPECT_EQ(novedades::ARCHIVO().filename(), "CHANGELOG.md");
    EXPECT_EQ(novedades::detalle::texto(), pruebas::leer_archivo(proyecto));
    // The comparison is with the header as written, not its normal form, so raising the hub's
    // version needs a new top entry spelled exactly the same.
    EXPECT_EQ(novedades::versiones().front(), hub::VERSION);
    EXPECT_FALSE(novedades::exigir(std::string(hub::VERSION)).empty());
    EXPECT_EQ(novedades::exigir(std::string(hub::VERSION)),
              novedades::de_version(std::string(hub::VERSION)));
}

}  // namespace
