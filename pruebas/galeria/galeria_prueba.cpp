/*
 * Checks how the gallery window is painted at two scale factors, first inside the test process and
 * then through the built program. The parameterised test builds the window, saves it as a picture,
 * reads that picture back and compares chosen pixels of its pieces with the palette, then measures
 * the visible labels and buttons. The last test starts the executable and judges it by its exit
 * code, the picture it writes and its error text.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>

#include "galeria.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/vendrasil_ui/apoyo_widgets.h"

namespace {

using vendrasil_ui::Color;

class FactorDePrueba : public testing::TestWithParam<double> {
  protected:
    // The scale belongs to the one QApplication of the process, so it must be set before the test
    // body builds its widgets.
    void SetUp() override { vendrasil_ui::aplicar(*qApp, GetParam()); }

  private:
    // Being a member, it is constructed before SetUp changes the application and destroyed after
    // the test body has finished.
    pruebas::AplicacionGuardada antes_;
};

// Maps a point of the piece to window coordinates and reads the picture there. This holds only
// while picture and window have equal sizes, which the test asserts before its first sample.
QColor en(const QImage& foto, const QWidget* ventana, const QWidget* pieza, QPoint punto) {
    return foto.pixelColor(pieza->mapTo(ventana, punto));
}

// Every label and button is at least as large as it asks to be: no text is cut.
void nada_recortado(const QWidget* ventana) {
    for (const QWidget* pieza : ventana->findChildren<QWidget*>()) {
        if (!pieza->isVisible() || (qobject_cast<const QLabel*>(pieza) == nullptr &&
                                    qobject_cast<const QAbstractButton*>(pieza) == nullptr)) {
            continue;
        }
        const auto* rotulo = qobject_cast<const QLabel*>(pieza);
        // A wrapped label needs more height the narrower it is, so it is asked about the width it
        // really has.
        const int alto_pedido = rotulo != nullptr && rotulo->wordWrap()
                                    ? rotulo->heightForWidth(rotulo->width())
                                    : pieza->minimumSizeHint().height();
        const QString texto = rotulo != nullptr
                                  ? rotulo->text()
                                  : qobject_cast<const QAbstractButton*>(pieza)->text();
        EXPECT_GE(pieza->height(), alto_pedido) << texto.toStdString();
        // A wrapped label may be narrower than its text because it breaks into lines, so its width
        // is not checked.
        if (rotulo == nullptr || !rotulo->wordWrap()) {
            EXPECT_GE(pieza->width(), pieza->minimumSizeHint().width()) << texto.toStdString();
        }
    }
}

TEST_P(FactorDePrueba, LaFotoMuestraCadaPiezaConSusColores) {
    galeria::Galeria galeria = galeria::construir();
    pruebas::CarpetaTemporal carpeta;
    const QString ruta = QString::fromStdString((carpeta / "galeria.png").string());
    ASSERT_TRUE(galeria::guardar_foto(galeria, ruta));
    const QImage foto(ruta);
    if (const QByteArray carpeta_fotos = qgetenv("VENDRASIL_FOTOS"); !carpeta_fotos.isEmpty()) {
        foto.save(QString("%1/galeria_%2.png").arg(QString(carpeta_fotos)).arg(GetParam()));
    }
    const QWidget* ventana = galeria.ventana.get();
    ASSERT_EQ(foto.size(), ventana->size());
    // A scroll range of 0 means the whole column fits, so nothing is hidden from the picture.
    EXPECT_EQ(galeria.columna->verticalScrollBar()->maximum(), 0);

    EXPECT_EQ(en(foto, ventana, galeria.cabecera, {3, 3}), QColor(Color::ACENTO));
    EXPECT_EQ(galeria.cabecera->mapTo(ventana, QPoint(0, 0)), QPoint(0, 0));
    const QWidget* boton = galeria.primario;
    EXPECT_EQ(en(foto, ventana, boton, {boton->width() / 2, 3}), QColor(Color::ACENTO));
    const QWidget* tarjeta = galeria.tarjeta;
    // Row 0 must be border and row 2 already surface, so the border may cover at most two rows at
    // either factor.
    EXPECT_EQ(en(foto, ventana, tarjeta, {tarjeta->width() / 2, 0}), QColor(Color::BORDE));
    EXPECT_EQ(en(foto, ventana, tarjeta, {tarjeta->width() / 2, 2}), QColor(Color::SUPERFICIE));
    const QWidget* aviso = galeria.aviso;
    EXPECT_EQ(en(foto, ventana, aviso, {1, aviso->height() / 2}), QColor(Color::ACENTO));
    EXPECT_EQ(en(foto, ventana, aviso, {aviso->width() - 3, 3}), QColor(Color::ACENTO_SUAVE));
    EXPECT_EQ(en(foto, ventana, galeria.pie, {3, galeria.pie->height() - 3}),
              QColor(Color::SUPERFICIE_ALT));
    nada_recortado(ventana);
}

INSTANTIATE_TEST_SUITE_P(Galeria, FactorDePrueba, testing::Values(1.0, 2.5));

// The program itself, as a maker runs it.
TEST(ProgramaGaleria, GuardaLaFotoQueSeLePide) {
    for (const char* factor : {"1.0", "2.5"}) {
        pruebas::CarpetaTemporal carpeta;
        const QString ruta = QString::fromStdString((carpeta / "foto.png").string());
        QProcess programa;
        programa.start(RUTA_GALERIA, {"--foto", ruta, "--factor", factor});
        ASSERT_TRUE(programa.waitForFinished(60000));
        EXPECT_EQ(programa.exitCode(), 0) << programa.readAllStandardError().toStdString();
        const QImage foto(ruta);
        ASSERT_FALSE(foto.isNull()) << factor;
        EXPECT_EQ(foto.pixelColor(3, 3), QColor(Color::ACENTO));
        EXPECT_EQ(foto.pixelColor(3, foto.height() - 3), QColor(Color::SUPERFICIE_ALT));
    }
    QProcess mal;
    // The option lacks its path, so the program must answer with its usage text and code 2.
    mal.start(RUTA_GALERIA, {"--foto"});
    ASSERT_TRUE(mal.waitForFinished(60000));
    EXPECT_EQ(mal.exitCode(), 2);
    EXPECT_TRUE(mal.readAllStandardError().startsWith("Uso: galeria"));
}

}  // namespace
