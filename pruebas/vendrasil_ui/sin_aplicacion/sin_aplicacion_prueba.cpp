/*
 * Checks the theme with no application object alive, with a console application only, and with a
 * graphical application whose brand icon file is absent. The first test demands that no instance
 * exists, so each application object is local to its test and dies with it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QString>

#include "vendrasil_marca/manual.h"
#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/tema.h"

namespace {

namespace manual = vendrasil_marca::manual;
namespace tema = vendrasil_ui::tema;

TEST(SinAplicacion, LaHojaSeConstruyeEnteraYSinSitioParaTildes) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    const QString hoja = tema::hoja_de_estilos();
    // The house rules, the check box's square and three rules for each of the four notice tones.
    EXPECT_EQ(hoja.count(u'}'), 58 + 3 * 4);
    EXPECT_TRUE(
        hoja.contains(QStringLiteral("letter-spacing: 1px;\n    color: #707070;\n"
                                     "    padding-top: 0px;\n}")));
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(SinAplicacion, SinAplicacionGraficaNoSeMideNada) {
    EXPECT_EQ(tema::sitio_para_las_tildes(QStringLiteral("DejaVu Sans"), 48), 0);
    // The application object keeps references to argc and argv, so both are declared before it and
    // are destroyed after it.
    int argc = 1;
    char nombre[] = "prueba";
    char* argv[] = {nombre, nullptr};
    const QCoreApplication consola(argc, argv);
    EXPECT_EQ(tema::sitio_para_las_tildes(QStringLiteral("DejaVu Sans"), 48), 0);
}

TEST(SinAplicacion, SinIconoNadaLlevaIcono) {
    ASSERT_FALSE(manual::activo_disponible(manual::ICONO()));
    int argc = 1;
    char nombre[] = "prueba";
    char* argv[] = {nombre, nullptr};
    QApplication aplicacion(argc, argv);
    // A factor of 1.6 takes the 10-point body to the 16 points checked below.
    tema::aplicar(aplicacion, 1.6);
    EXPECT_TRUE(QApplication::windowIcon().isNull());
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Vendrasil"));
    EXPECT_EQ(QApplication::font().pointSize(), 16);
    EXPECT_EQ(aplicacion.styleSheet(), tema::hoja_de_estilos());
    // With no icon available the window must not set one of its own either, which the attribute
    // below would reveal.
    const tema::Ventana ventana(QStringLiteral("Catálogo"), QStringLiteral("1.0"));
    EXPECT_FALSE(ventana.testAttribute(Qt::WA_SetWindowIcon));
}

}  // namespace
