/*
 * Exercises a column of numbered steps drawn as one label each: their text and style in the
 * different states, the presses they report and the column's fixed width. marcar() takes the
 * current step and the furthest one within reach, both counted from 0, and the tests compare each
 * label's text and whole sheet with the expected ones. The width follows the longest title and the
 * font in use, and marking another step leaves it alone.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <algorithm>

#include "apoyo_widgets.h"
#include "vendrasil_ui/widgets_pasos.h"

namespace {

using pruebas::BOTONES_DEL_RATON;
using pruebas::enviar_raton;
using vendrasil_ui::widgets::Pasos;

QStringList titulos() {
    return {"Datos del expediente", "Linderos", "Revisión final"};
}

QList<QLabel*> filas_de(const Pasos& pasos) {
    QList<QLabel*> filas;
    for (int i = 0; i < pasos.layout()->count(); ++i) {
        // The stretch at the end has no widget, so the cast gives null and skips it; the rest come
        // out in step order.
        if (auto* fila = qobject_cast<QLabel*>(pasos.layout()->itemAt(i)->widget())) {
            filas << fila;
        }
    }
    return filas;
}

QString regla(const char* color, const char* peso) {
    return QString("color: %1; font-weight: %2; background: transparent; padding: 8px 4px;")
        .arg(color, peso);
}

struct Fila {
    QString texto;
    const char* color;
    const char* peso;
};

void comprobar(const Pasos& pasos, const std::vector<Fila>& esperadas) {
    const auto filas = filas_de(pasos);
    // Must stop here on a mismatch, since the loop indexes the labels by the number of expected
    // rows.
    ASSERT_EQ(filas.size(), static_cast<qsizetype>(esperadas.size()));
    for (std::size_t i = 0; i < esperadas.size(); ++i) {
        EXPECT_EQ(filas[static_cast<qsizetype>(i)]->text(), esperadas[i].texto) << i;
        EXPECT_EQ(filas[static_cast<qsizetype>(i)]->styleSheet(),
                  regla(esperadas[i].color, esperadas[i].peso))
            << i;
    }
}

// The colours of the four states: done, current, within reach and out of reach.
constexpr const char* TEXTO = "#1A1A1A";
constexpr const char* ACENTO = "#006666";
constexpr const char* SUAVE = "#595959";
constexpr const char* APAGADO = "#BFBFBF";

TEST(Pasos, AlNacerElPrimerPasoEsElActualYLosDemasQuedanFueraDeAlcance) {
    Pasos pasos(titulos());
    comprobar(pasos, {{"1   Datos del expediente", ACENTO, "700"},
                      {"2   Linderos", APAGADO, "400"},
                      {"3   Revisión final", APAGADO, "400"}});
    EXPECT_EQ(pasos.styleSheet(), "background: #F5F9F9;");
    // Without it the column's tint would never be painted.
    EXPECT_TRUE(pasos.testAttribute(Qt::WA_StyledBackground));
    EXPECT_EQ(pasos.layout()->contentsMargins(), QMargins(16, 16, 16, 16));
    EXPECT_EQ(pasos.layout()->spacing(), 4);
    // The rows stay at the top: a stretch follows the last one.
    EXPECT_NE(pasos.layout()->itemAt(3)->spacerItem(), nullptr);
}

TEST(Pasos, MarcarDistingueHechoActualAlAlcanceYFueraDeAlcance) {
    Pasos pasos(titulos());
    const int ancho = pasos.width();
    // Index 0 lies before the current 1 and is done; index 2 is within the reach of 2, and greys
    // out when the next call lowers the reach to 1.
    pasos.marcar(1, 2);
    comprobar(pasos, {{"\u2713   Datos del expediente", TEXTO, "600"},
                      {"2   Linderos", ACENTO, "700"},
                      {"3   Revisión final", SUAVE, "400"}});
    pasos.marcar(1, 1);
    comprobar(pasos, {{"\u2713   Datos del expediente", TEXTO, "600"},
                      {"2   Linderos", ACENTO, "700"},
                      {"3   Revisión final", APAGADO, "400"}});
    // With three steps the current index 3 is past the end, so all are done, even with a reach of
    // 0.
    pasos.marcar(3, 0);
    comprobar(pasos, {{"\u2713   Datos del expediente", TEXTO, "600"},
                      {"\u2713   Linderos", TEXTO, "600"},
                      {"\u2713   Revisión final", TEXTO, "600"}});
    pasos.marcar(2, 0);
    comprobar(pasos, {{"\u2713   Datos del expediente", TEXTO, "600"},
                      {"\u2713   Linderos", TEXTO, "600"},
                      {"3   Revisión final", ACENTO, "700"}});
    // With -1 no step is current or done, so ticks turn back into numbers and reach alone decides:
    // 0 and 1 are within it, 2 is not.
    pasos.marcar(-1, 1);
    comprobar(pasos, {{"1   Datos del expediente", SUAVE, "400"},
                      {"2   Linderos", SUAVE, "400"},
                      {"3   Revisión final", APAGADO, "400"}});
    EXPECT_EQ(pasos.width(), ancho);
}

TEST(Pasos, CadaPulsacionDeCualquierBotonAvisaConSuIndice) {
    QList<int> pulsadas;
    Pasos pasos(titulos(), [&](int i) { pulsadas << i; });
    const auto filas = filas_de(pasos);
    for (const auto boton : BOTONES_DEL_RATON) {
        EXPECT_TRUE(enviar_raton(filas[2], QEvent::MouseButtonPress, boton));
    }
    enviar_raton(filas[0], QEvent::MouseButtonPress, Qt::LeftButton);
    // Three buttons pressed on the last step, then one press on the first.
    EXPECT_EQ(pulsadas, QList<int>({2, 2, 2, 0}));
    for (auto* fila : filas) {
        EXPECT_EQ(fila->cursor().shape(), Qt::PointingHandCursor);
    }
}

// A wizard may rebuild its page, this column included, from the press of a step.
TEST(Pasos, UnaOrdenQueDestruyeLaColumnaTerminaSinTocarla) {
    QList<int> pulsadas;
    Pasos* pasos = nullptr;
    // Captures the pointer by reference, because it is assigned after the constructor returns. The
    // captures are used again after the delete, so the callable being run must not be the one that
    // dies with the column.
    pasos = new Pasos(titulos(), [&pasos, &pulsadas](int i) {
        delete pasos;
        pasos = nullptr;
        pulsadas << i;
    });
    EXPECT_TRUE(enviar_raton(filas_de(*pasos)[1], QEvent::MouseButtonPress, Qt::LeftButton));
    EXPECT_EQ(pasos, nullptr);
    EXPECT_EQ(pulsadas, QList<int>({1}));
}

TEST(Pasos, SinOrdenLasPulsacionesSeIgnoranPeroLaManoSeMuestra) {
    Pasos pasos(titulos());
    for (auto* fila : filas_de(pasos)) {
        EXPECT_EQ(fila->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(enviar_raton(fila, QEvent::MouseButtonPress, Qt::LeftButton));
    }
}

int ancho_esperado(const Pasos& pasos, const QStringList& titulos) {
    // Needs at least one row. Bold is the heaviest weight a step takes, so measuring with it
    // leaves room for the current one.
    QFont negrita = filas_de(pasos).first()->font();
    negrita.setWeight(QFont::Bold);
    const QFontMetrics medidas(negrita);
    int mayor = 0;
    for (const auto& titulo : titulos) {
        mayor = std::max({mayor, medidas.horizontalAdvance("8   " + titulo),
                          medidas.horizontalAdvance("\u2713   " + titulo)});
    }
    // The 16-pixel margins and 4-pixel padding on both sides make up 40 of these 48.
    return mayor + 48;
}

TEST(Pasos, ElAnchoSaleDelTituloMasLargoYCreceConLaLetra) {
    QStringList diez;
    for (int i = 1; i <= 10; ++i) {
        diez << QString("Paso %1").arg(i);
    }
    const pruebas::LetraTemporal normal(1.0);
    Pasos pasos(titulos());
    EXPECT_EQ(pasos.minimumWidth(), pasos.maximumWidth());
    EXPECT_EQ(pasos.width(), ancho_esperado(pasos, titulos()));
    const int ancho_normal = pasos.width();
    // As on screen: a polished widget takes the new sheet's font at once.
    pasos.ensurePolished();
    {
        const pruebas::LetraTemporal grande(2.5);
        // Nothing has been called on the column since the scale changed: its width has to follow
        // by itself.
        EXPECT_GT(pasos.width(), ancho_normal);
        EXPECT_EQ(pasos.width(), ancho_esperado(pasos, titulos()));
    }
    // Two-digit numbers from the tenth step on; the width is still measured with one digit.
    Pasos largos(diez);
    EXPECT_EQ(filas_de(largos)[9]->text(), "10   Paso 10");
    EXPECT_EQ(largos.width(), ancho_esperado(largos, diez));
}

// Under the house sheet, built before it is ever shown, every title fits its row whole.
TEST(Pasos, CadaTituloCabeEnSuFilaConLaHojaDeLaCasa) {
    for (const double factor : {1.0, 2.5}) {
        const pruebas::LetraTemporal letra(factor);
        Pasos pasos(titulos());
        pasos.marcar(1, 2);
        // Gives the labels their real widths without showing the column.
        pasos.layout()->activate();
        for (const QLabel* fila : filas_de(pasos)) {
            EXPECT_GE(fila->width(), fila->minimumSizeHint().width())
                << factor << " " << fila->text().toStdString();
        }
    }
}

TEST(Pasos, SinTitulosNoHayFilasNiAnchoFijo) {
    Pasos vacio({});
    EXPECT_TRUE(filas_de(vacio).isEmpty());
    // With no steps these calls have nothing to mark or measure and must still return; unequal
    // limits then show that no width was fixed.
    vacio.marcar(2, 3);
    vacio.reestilar();
    EXPECT_NE(vacio.minimumWidth(), vacio.maximumWidth());
}

}  // namespace
