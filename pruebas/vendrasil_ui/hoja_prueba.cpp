/*
 * Checks the application's style sheet as a list of parsed rules, so comments and spacing around
 * its parts don't matter but the order of rules does. reglas_de turns the generated sheet into
 * Regla values, reglas_esperadas builds the same kind of list from the HOJA_ESPERADA template, a
 * set of sizes and the reference colours, and gMock compares the two. The sizes depend on a factor
 * that escala holds between calls, so a test sets it before asking for a sheet and the Hoja
 * fixture puts it back to 1.0. The last tests cover the room reserved above text for accents.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/tema.h"

namespace {

namespace escala = vendrasil_ui::escala;
namespace tema = vendrasil_ui::tema;

// Both lists keep the order of the sheet and the defaulted == compares them element by element, so
// two swapped declarations count as a difference.
struct Regla {
    QStringList selectores;
    QStringList declaraciones;
    friend bool operator==(const Regla&, const Regla&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Regla.
// Without it a failed match would print raw bytes.
void PrintTo(const Regla& regla, std::ostream* salida) {
    *salida << regla.selectores.join(QStringLiteral(", ")).toStdString() << " { "
            << regla.declaraciones.join(QStringLiteral("; ")).toStdString() << " }";
}

// Blank pieces are dropped, so a semicolon after the last declaration adds no empty entry: "color:
// red; border: none; " split at ';' gives just two pieces. Quotes are not understood, so a
// separator inside a quoted value would cut it in two.
QStringList partes(const QString& texto, QChar separador) {
    QStringList limpias;
    for (const QString& parte : texto.split(separador)) {
        if (!parte.trimmed().isEmpty()) {
            limpias << parte.trimmed();
        }
    }
    return limpias;
}

// The rules of a sheet in order, comments dropped; a malformed rule fails the test.
std::vector<Regla> reglas_de(QString hoja) {
    // The lazy .*? stops at the first closing mark, so two comments don't swallow the rules
    // between them. Comments go first because a brace inside one would upset the splits below.
    hoja.remove(QRegularExpression(QStringLiteral(R"(/\*.*?\*/)"),
                                   QRegularExpression::DotMatchesEverythingOption));
    std::vector<Regla> reglas;
    const QStringList bloques = hoja.split(u'}');
    // Splitting at '}' leaves one piece after the last brace: "A{x}B{y}" gives "A{x", "B{y" and an
    // empty third piece. The loop below stops one short to leave that piece out.
    EXPECT_TRUE(bloques.back().trimmed().isEmpty()) << "texto tras la última regla";
    for (qsizetype i = 0; i + 1 < bloques.size(); ++i) {
        const QStringList cabeza_y_cuerpo = bloques[i].split(u'{');
        // ASSERT can't be used here, as it returns without a value. EXPECT lets the function go
        // on, so the if below is what keeps cabeza_y_cuerpo[1] from being read out of range when a
        // block has no '{'.
        EXPECT_EQ(cabeza_y_cuerpo.size(), 2) << bloques[i].toStdString();
        if (cabeza_y_cuerpo.size() == 2) {
            reglas.push_back({partes(cabeza_y_cuerpo[0], u','), partes(cabeza_y_cuerpo[1], u';')});
        }
    }
    return reglas;
}

// The colour roles as the brand computes them.
const std::map<QString, QString>& colores_de_referencia() {
    // Written out as literals and not read from escala::Color, so that a changed constant there
    // shows up as a failed comparison.
    static const std::map<QString, QString> colores = {
        {"FONDO", "#FFFFFF"},
        {"SUPERFICIE", "#FFFFFF"},
        {"SUPERFICIE_ALT", "#F5F9F9"},
        {"BORDE", "#D9E8E8"},
        {"BORDE_FUERTE", "#B2D1D1"},
        {"TEXTO", "#1A1A1A"},
        {"TEXTO_SUAVE", "#595959"},
        {"TEXTO_TENUE", "#707070"},
        {"TEXTO_INVERSO", "#FFFFFF"},
        {"DESACTIVADO", "#BFBFBF"},
        {"ACENTO", "#006666"},
        {"ACENTO_VIVO", "#2E8282"},
        {"ACENTO_HOVER", "#004C4C"},
        {"ACENTO_SUAVE", "#E6F0F0"},
        {"MARCA", "#004C4C"},
        {"SOBRE_MARCA", "#FFFFFF"},
        {"SOBRE_MARCA_TENUE", "#CCE0E0"},
        {"EXITO", "#167248"},
        {"EXITO_SUAVE", "#E8F1ED"},
        {"EXITO_PULSADO", "#13613D"},
        {"AVISO", "#90620B"},
        {"AVISO_SUAVE", "#F4EFE7"},
        {"AVISO_PULSADO", "#7A5309"},
        {"ERROR", "#912A24"},
        {"ERROR_SUAVE", "#F4EAE9"},
        {"ERROR_PULSADO", "#7B241F"},
        {"NEUTRO", "#707070"},
        {"MARCADOR", "#F0D988"},
        {"MARCADOR_TEXTO", "#4D452C"},
    };
    return colores;
}

// One rule per line: selectors, " | ", declarations. {ROL} is a colour role; {cuerpo}, {display}
// and {mono} the font stacks; {T} {S} {C} {M} the title, subtitle, body and small sizes, {m} the
// small size minus one, {G} the body size plus one, {sitio} the room for accents.
constexpr const char* HOJA_ESPERADA = R"(
QWidget | background: {FONDO}; color: {TEXTO}; font-family: {cuerpo}; font-size: {C}pt
QToolTip | background: {MARCA}; color: {SOBRE_MARCA}; border: none; padding: 4px 8px
QLabel[rol="titulo"] | font-family: {display}; font-size: {T}pt; font-weight: 700; color: {MARCA}
QLabel[rol="subtitulo"] | font-family: {display}; font-size: {S}pt; font-weight: 700; color: {MARCA}
QLabel[rol="seccion"] | font-family: {display}; font-size: {M}pt; font-weight: 700; letter-spacing: 1px; color: {TEXTO_TENUE}; padding-top: {sitio}px
QLabel[rol="ayuda"] | font-size: {M}pt; color: {TEXTO_SUAVE}
QLabel[rol="mini"] | font-size: {m}pt; color: {TEXTO_TENUE}
QLabel[rol="dato"] | font-family: {mono}
QLabel[rol="sobre-acento"] | color: {SOBRE_MARCA}; background: transparent
QLabel[rol="sobre-acento-tenue"] | color: {SOBRE_MARCA_TENUE}; background: transparent
QLabel[rol="titulo-sobre-acento"] | font-family: {display}; font-size: {T}pt; font-weight: 700; color: {SOBRE_MARCA}; background: transparent
QPushButton | border: none; border-radius: 8px; padding: 8px 16px; font-weight: 600; background: {SUPERFICIE_ALT}; color: {TEXTO}
QPushButton:hover | background: {BORDE}
QPushButton:disabled | background: {SUPERFICIE_ALT}; color: {DESACTIVADO}
QPushButton[variante="neutro"] | border: 1px solid {BORDE_FUERTE}
QPushButton[variante="primario"] | background: {ACENTO}; color: {TEXTO_INVERSO}
QPushButton[variante="primario"]:hover | background: {ACENTO_VIVO}
QPushButton[variante="primario"]:pressed | background: {ACENTO_HOVER}
QPushButton[variante="exito"] | background: {EXITO}; color: {TEXTO_INVERSO}
QPushButton[variante="exito"]:pressed | background: {EXITO_PULSADO}
QPushButton[variante="peligro"] | background: {ERROR}; color: {TEXTO_INVERSO}
QPushButton[variante="peligro"]:pressed | background: {ERROR_PULSADO}
QPushButton[variante="fantasma"] | background: transparent; color: {ACENTO}
QPushButton[variante="fantasma"]:hover | background: {ACENTO_SUAVE}
QPushButton[variante="sobre-acento"] | background: transparent; color: {SOBRE_MARCA}
QPushButton[variante="sobre-acento"]:hover | background: {ACENTO_VIVO}
QPushButton[variante="sobre-acento"]:pressed | background: {ACENTO}
QPushButton[grande="true"] | padding: 12px 24px; font-size: {G}pt
QPushButton:disabled, QPushButton[variante="primario"]:disabled, QPushButton[variante="exito"]:disabled, QPushButton[variante="peligro"]:disabled, QPushButton[variante="neutro"]:disabled, QPushButton[variante="fantasma"]:disabled, QPushButton[variante="sobre-acento"]:disabled | background: {SUPERFICIE_ALT}; color: {DESACTIVADO}
QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit | background: {SUPERFICIE}; border: 1px solid {BORDE}; border-radius: 4px; padding: 8px; selection-background-color: {ACENTO_SUAVE}; selection-color: {MARCA}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QDateEdit:focus | border: 1px solid {ACENTO}
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled | background: {SUPERFICIE_ALT}; color: {DESACTIVADO}
QComboBox | background: {SUPERFICIE}; border: 1px solid {BORDE}; border-radius: 4px; padding: 8px
QComboBox:focus | border: 1px solid {ACENTO}
QCheckBox::indicator | width: {casilla}px; height: {casilla}px
QComboBox QAbstractItemView | background: {SUPERFICIE}; border: 1px solid {BORDE_FUERTE}; selection-background-color: {ACENTO_SUAVE}; selection-color: {MARCA}
QTableView, QTreeView, QListView | background: {SUPERFICIE}; alternate-background-color: {SUPERFICIE_ALT}; border: 1px solid {BORDE}; gridline-color: {BORDE}; selection-background-color: {ACENTO_SUAVE}; selection-color: {MARCA}
QHeaderView::section | background: {SUPERFICIE_ALT}; color: {TEXTO_TENUE}; font-family: {display}; font-size: {M}pt; font-weight: 700; border: none; border-bottom: 1px solid {BORDE_FUERTE}; padding: 8px
QHeaderView::section:hover | background: {ACENTO_SUAVE}; color: {MARCA}
QProgressBar | background: {BORDE}; border: none; border-radius: 3px; height: 6px; text-align: center; color: {TEXTO_SUAVE}
QProgressBar::chunk | background: {ACENTO}; border-radius: 3px
QScrollArea | border: none
QScrollBar:vertical | background: {FONDO}; width: 10px; margin: 0
QScrollBar:horizontal | background: {FONDO}; height: 10px; margin: 0
QScrollBar::handle | background: {BORDE_FUERTE}; border-radius: 5px; min-height: 24px
QScrollBar::handle:hover | background: {ACENTO}
QScrollBar::add-line, QScrollBar::sub-line | height: 0; width: 0
QScrollBar::add-page, QScrollBar::sub-page | background: transparent
QTabWidget::pane | border: 1px solid {BORDE}; top: -1px
QTabBar::tab | background: transparent; color: {TEXTO_SUAVE}; padding: 8px 16px; border-bottom: 2px solid transparent
QTabBar::tab:selected | color: {ACENTO}; border-bottom: 2px solid {ACENTO}
QTabBar::tab:hover:!selected | color: {TEXTO}
QMenuBar, QMenu | background: {SUPERFICIE}
QMenu | border: 1px solid {BORDE_FUERTE}; padding: 4px
QMenu::item | padding: 8px 16px
QMenu::item:selected, QMenuBar::item:selected | background: {ACENTO_SUAVE}; color: {MARCA}
QStatusBar | background: {SUPERFICIE_ALT}; color: {TEXTO_SUAVE}
QSplitter::handle | background: {BORDE}
QFrame[tono_aviso="info"] | background: {ACENTO_SUAVE}
QFrame[tono_banda="info"] | background: {ACENTO}
QLabel[tono_texto="info"] | background: transparent; color: {ACENTO}; font-size: {M}pt
QFrame[tono_aviso="exito"] | background: {EXITO_SUAVE}
QFrame[tono_banda="exito"] | background: {EXITO}
QLabel[tono_texto="exito"] | background: transparent; color: {EXITO}; font-size: {M}pt
QFrame[tono_aviso="aviso"] | background: {AVISO_SUAVE}
QFrame[tono_banda="aviso"] | background: {AVISO}
QLabel[tono_texto="aviso"] | background: transparent; color: {AVISO}; font-size: {M}pt
QFrame[tono_aviso="error"] | background: {ERROR_SUAVE}
QFrame[tono_banda="error"] | background: {ERROR}
QLabel[tono_texto="error"] | background: transparent; color: {ERROR}; font-size: {M}pt
)";

// The tests fill this in by position, so the field order matters: in {19, 14, 10, 9, 8, 11, sitio,
// 14} the first six are point sizes and the last two are pixels, with casilla the side of the
// check box indicator.
struct Tamanos {
    int titulo, subtitulo, cuerpo, mini, menos_uno, mas_uno, sitio, casilla;
};

// Each template line must hold the " | " separator, since mitades[1] is read unchecked. A
// placeholder with no entry in valores stays in the text and makes the comparison fail, so a new
// one needs its key here and, if it is a size, a field in Tamanos.
std::vector<Regla> reglas_esperadas(const Tamanos& t) {
    std::map<QString, QString> valores = colores_de_referencia();
    valores["cuerpo"] = R"("Segoe UI", "Segoe UI Variable Text", Calibri, Tahoma, sans-serif)";
    valores["display"] =
        R"(Bahnschrift, "Bahnschrift SemiBold", "Segoe UI Semibold", "Segoe UI", Calibri, sans-serif)";
    valores["mono"] = R"(Consolas, "Cascadia Mono", "Courier New", monospace)";
    for (const auto& [clave, valor] : std::map<QString, int>{{"T", t.titulo},
                                                             {"S", t.subtitulo},
                                                             {"C", t.cuerpo},
                                                             {"M", t.mini},
                                                             {"m", t.menos_uno},
                                                             {"G", t.mas_uno},
                                                             {"sitio", t.sitio},
                                                             {"casilla", t.casilla}}) {
        valores[clave] = QString::number(valor);
    }
    std::vector<Regla> reglas;
    for (const QString& linea : QString::fromUtf8(HOJA_ESPERADA).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList mitades = linea.split(QStringLiteral(" | "));
        // Font stacks hold commas and blanks: fill them in only after splitting the selectors.
        QStringList declaraciones = partes(mitades[1], u';');
        for (QString& declaracion : declaraciones) {
            for (const auto& [clave, valor] : valores) {
                // The braces are part of the searched text, so {TEXTO} can't match inside
                // {TEXTO_SUAVE}. No value contains a brace, so the order of the replacements makes
                // no difference.
                declaracion.replace(u'{' + clave + u'}', valor);
            }
        }
        reglas.push_back({partes(mitades[0], u','), declaraciones});
    }
    return reglas;
}

// The factor outlives a test, so a 2.5 left behind would change the sizes seen by the next one.
// TearDown also runs after a fatal assertion, when a reset at the end of the test body would be
// skipped.
class Hoja : public testing::Test {
  protected:
    void TearDown() override { escala::fijar_factor(1.0); }
};

TEST_F(Hoja, LosRolesDeColorSonLosDeLaMarca) {
    const std::map<QString, QLatin1String> roles = {
        {"FONDO", escala::Color::FONDO},
        {"SUPERFICIE", escala::Color::SUPERFICIE},
        {"SUPERFICIE_ALT", escala::Color::SUPERFICIE_ALT},
        {"BORDE", escala::Color::BORDE},
        {"BORDE_FUERTE", escala::Color::BORDE_FUERTE},
        {"TEXTO", escala::Color::TEXTO},
        {"TEXTO_SUAVE", escala::Color::TEXTO_SUAVE},
        {"TEXTO_TENUE", escala::Color::TEXTO_TENUE},
        {"TEXTO_INVERSO", escala::Color::TEXTO_INVERSO},
        {"DESACTIVADO", escala::Color::DESACTIVADO},
        {"ACENTO", escala::Color::ACENTO},
        {"ACENTO_VIVO", escala::Color::ACENTO_VIVO},
        {"ACENTO_HOVER", escala::Color::ACENTO_HOVER},
        {"ACENTO_SUAVE", escala::Color::ACENTO_SUAVE},
        {"MARCA", escala::Color::MARCA},
        {"SOBRE_MARCA", escala::Color::SOBRE_MARCA},
        {"SOBRE_MARCA_TENUE", escala::Color::SOBRE_MARCA_TENUE},
        {"EXITO", escala::Color::EXITO},
        {"EXITO_SUAVE", escala::Color::EXITO_SUAVE},
        {"EXITO_PULSADO", escala::Color::EXITO_PULSADO},
        {"AVISO", escala::Color::AVISO},
        {"AVISO_SUAVE", escala::Color::AVISO_SUAVE},
        {"AVISO_PULSADO", escala::Color::AVISO_PULSADO},
        {"ERROR", escala::Color::ERROR},
        {"ERROR_SUAVE", escala::Color::ERROR_SUAVE},
        {"ERROR_PULSADO", escala::Color::ERROR_PULSADO},
        {"NEUTRO", escala::Color::NEUTRO},
        {"MARCADOR", escala::Color::MARCADOR},
        {"MARCADOR_TEXTO", escala::Color::MARCADOR_TEXTO},
    };
    // Equal sizes, together with at() finding each name below, prove that both maps hold the same
    // roles. A new role therefore has to be added to both.
    ASSERT_EQ(roles.size(), colores_de_referencia().size());
    for (const auto& [nombre, valor] : roles) {
        EXPECT_EQ(QString(valor), colores_de_referencia().at(nombre)) << nombre.toStdString();
    }
}

TEST_F(Hoja, TieneLasReglasDeLaCasaEnOrdenAlTamanoNormal) {
    escala::fijar_factor(1.0);
    const QString hoja = tema::hoja_de_estilos();
    // reglas_de trims the blanks around each rule, so the line breaks at both ends of the sheet
    // need checks of their own.
    EXPECT_TRUE(hoja.startsWith(u'\n'));
    EXPECT_TRUE(hoja.endsWith(u'\n'));
    // The room for accents depends on the fonts of the machine, so it is measured and not written
    // as a number. The 9 must match the small size M, which the "seccion" label uses together with
    // this padding.
    const int sitio = tema::sitio_para_las_tildes(QStringLiteral("Bahnschrift"), 9);
    EXPECT_THAT(reglas_de(hoja),
                testing::ElementsAreArray(reglas_esperadas({19, 14, 10, 9, 8, 11, sitio, 14})));
}

// The check box's square grows with the letters.
TEST_F(Hoja, AlTamanoMayorSoloCambianLasLetrasElSitioDeLasTildesYLaCasilla) {
    // At 2.5 the base sizes 19, 14, 10 and 9 become 47.5, 35, 25 and 22.5, and the expected 48 and
    // 22 show halves going to the even neighbour. The two derived sizes start from the rounded
    // values, 22 - 1 = 21 and 25 + 1 = 26; scaling 8 and 11 would give 20 and 27.5 instead.
    // Paddings and borders are fixed pixels in the template and must not grow.
    escala::fijar_factor(2.5);
    const int sitio = tema::sitio_para_las_tildes(QStringLiteral("Bahnschrift"), 22);
    EXPECT_THAT(reglas_de(tema::hoja_de_estilos()),
                testing::ElementsAreArray(reglas_esperadas({48, 35, 25, 22, 21, 26, sitio, 35})));
}

// The sheet has to follow from the current factor alone. Going to 2.0 catches a sheet kept from
// the first call, and coming back to 1.3 catches sizes that build up from one change to the next.
TEST_F(Hoja, NoGuardaNadaEntreLlamadas) {
    escala::fijar_factor(1.3);
    const QString primera = tema::hoja_de_estilos();
    EXPECT_EQ(tema::hoja_de_estilos(), primera);
    escala::fijar_factor(2.0);
    EXPECT_NE(tema::hoja_de_estilos(), primera);
    escala::fijar_factor(1.3);
    EXPECT_EQ(tema::hoja_de_estilos(), primera);
}

// tope is a y coordinate measured from the baseline and negative upwards, so the overflow is -tope
// - ascenso, cut off at zero: -28 and 23 give 28 - 23 = 5, while -20 and 23 give -3 and so 0. The
// pair -23 and 23 sits exactly on the limit.
TEST(SitioParaLasTildes, EsLoQueLaTintaSobrepasaElAscenso) {
    struct Caso {
        int tope;
        int ascenso;
        int esperado;
    };
    // The title face in bold at 22 pt: accent ink 28 px above the baseline, ascent 23.
    for (const auto& [tope, ascenso, esperado] :
         std::vector<Caso>{{-28, 23, 5}, {-23, 23, 0}, {-20, 23, 0}, {-40, 23, 17}, {0, 0, 0}}) {
        EXPECT_EQ(tema::detalle::desborde(tope, ascenso), esperado) << tope << " " << ascenso;
    }
}

// Not-a-number fails every ordered comparison and infinity counts as above zero, so a lone check
// for puntos <= 0 would let both through.
TEST(SitioParaLasTildes, UnTamanoSinTintaNoMideNada) {
    // Qt would warn and measure its default size instead, or measure nonsense for not-a-number.
    for (const double puntos : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(tema::sitio_para_las_tildes(QStringLiteral("DejaVu Serif"), puntos), 0) << puntos;
    }
}

// Qt replaces a family that isn't installed with another, so the exact result varies between
// machines and only the lower bound can be checked. The value ends up as a padding, which can't be
// negative.
TEST(SitioParaLasTildes, NuncaEsNegativoConFuentesReales) {
    for (const char* familia : {"DejaVu Sans", "Carlito", "Liberation Mono", "Bahnschrift"}) {
        for (const double puntos : {8.5, 9.0, 22.0, 48.0}) {
            EXPECT_GE(tema::sitio_para_las_tildes(QString::fromLatin1(familia), puntos), 0)
                << familia << " " << puntos;
        }
    }
}

}  // namespace
