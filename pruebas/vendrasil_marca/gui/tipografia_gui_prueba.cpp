/*
 * Checks when the manual asks Qt for the installed font families: not before an application
 * exists, once while the answer is kept, and again after it is forgotten. A counting query is
 * installed and followed before, during and after the life of a QGuiApplication. The steps depend
 * on their order, because each one starts from the stored answer and the count left by the one
 * before.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <atomic>
#include <memory>
#include <string>

#include "pruebas/apoyo/apoyo.h"
#include "pruebas/vendrasil_marca/impresion.h"
#include "vendrasil_marca/manual.h"

namespace {

namespace manual = vendrasil_marca::manual;

// The count is not reset, so the expected values are running totals.
std::atomic<int> preguntas{0};

QStringList familias_de_qt_contadas() {
    ++preguntas;
    return QFontDatabase::families();
}

TEST(TipografiaConQt, PreguntaAQtSoloConAplicacionYGuardaLaRespuesta) {
    // Qt chooses its platform plugin when the application is constructed, so this must come first;
    // offscreen needs no display.
    const pruebas::VariableTemporal plataforma("QT_QPA_PLATFORM", "offscreen");
    manual::instalar_consulta_de_familias("Qt6Gui", familias_de_qt_contadas);
    manual::detalle::olvidar_familias();

    // Too early: no application, so nothing is asked, known or created.
    EXPECT_EQ(manual::fuente_texto(), "Segoe UI");
    EXPECT_EQ(preguntas, 0);
    EXPECT_TRUE(manual::detalle::familias_instaladas().isEmpty());
    EXPECT_EQ(QCoreApplication::instance(), nullptr);

    // QGuiApplication keeps references to argc and argv, so they are declared first and outlive
    // it.
    int argc = 1;
    std::string nombre = "pruebas";
    char* argv[] = {nombre.data(), nullptr};
    auto aplicacion = std::make_unique<QGuiApplication>(argc, argv);
    // This direct call bypasses the counter, which stays at 0 until fuente_texto asks.
    const QStringList de_qt = QFontDatabase::families();
    ASSERT_FALSE(de_qt.isEmpty()) << "no hay tipografías instaladas";
    const manual::Familias esperadas(de_qt.begin(), de_qt.end());

    // The brand's Windows typefaces are absent here: each chain falls to its last family.
    const QString texto = manual::fuente_texto();
    EXPECT_EQ(preguntas, 1);
    EXPECT_EQ(texto, esperadas.contains("Segoe UI") ? "Segoe UI" : manual::cadena_texto().back());
    EXPECT_EQ(manual::fuente_titulo().peso, "bold");
    EXPECT_TRUE(manual::cadena_mono().contains(manual::fuente_mono()));
    EXPECT_EQ(manual::detalle::familias_instaladas(), esperadas);
    EXPECT_EQ(preguntas, 1) << "la respuesta se guarda";

    manual::detalle::olvidar_familias();
    EXPECT_EQ(manual::fuente_texto(), texto);
    EXPECT_EQ(preguntas, 2) << "tras olvidar se pregunta de nuevo";

    // A known answer stays known after the application is gone.
    aplicacion.reset();
    EXPECT_EQ(manual::detalle::familias_instaladas(), esperadas);
    EXPECT_EQ(preguntas, 2);
    manual::detalle::olvidar_familias();
    EXPECT_TRUE(manual::detalle::familias_instaladas().isEmpty());
    EXPECT_EQ(preguntas, 2);
}

}  // namespace
