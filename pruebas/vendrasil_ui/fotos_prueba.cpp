// Offscreen pictures of a dressed window, its pixels sampled against the brand's colour roles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <map>
#include <string>
#include <vector>

#include "apoyo_widgets.h"
#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/tema.h"
#include "vendrasil_ui/widgets.h"

namespace {

namespace escala = vendrasil_ui::escala;
namespace tema = vendrasil_ui::tema;
namespace widgets = vendrasil_ui::widgets;
using escala::Color;

// A full block glyph: its ink is the text colour itself, with no antialiased edge inside.
constexpr QStringView BLOQUE = u"\u2588\u2588";

// Needs a QApplication to exist already; with none, or with a plain QCoreApplication, the cast
// gives null and the dereference is invalid.
QApplication& aplicacion() {
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Each test starts with the theme applied at factor 1.0, builds a window, turns it into an image
// with foto and compares single pixels with the palette through the helpers below.
class Fotos : public testing::Test {
  protected:
    void SetUp() override { tema::aplicar(aplicacion(), 1.0); }

    // Events are processed between showing and grabbing so that layout and polishing have settled
    // before pixels are read. Widget positions are only meaningful to the sampling helpers after
    // this call.
    static QImage foto(QWidget& ventana) {
        ventana.show();
        QApplication::processEvents();
        QImage imagen = ventana.grab().toImage();
        // Setting VENDRASIL_FOTOS to an existing folder keeps the pictures for viewing. The file
        // is named after the test, so a test that calls foto several times leaves only its last
        // picture. The result of saving is ignored and can't fail a test.
        if (const QByteArray carpeta = qgetenv("VENDRASIL_FOTOS"); !carpeta.isEmpty()) {
            imagen.save(
                QString::fromLocal8Bit(carpeta) + u'/' +
                QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                QStringLiteral(".png"));
        }
        return imagen;
    }

  private:
    // Being a member, it is constructed before SetUp applies the theme and destroyed after the
    // test body has finished.
    pruebas::AplicacionGuardada antes_;
};

// QColor::name gives lower-case digits, and comparison with the palette's strings is
// case-sensitive, hence the conversion to upper case. Alpha is dropped.
QString hex(QRgb pixel) {
    return QColor(pixel).name(QColor::HexRgb).toUpper();
}

// The colour at a point of a widget, in the picture of its window.
QString color_en(const QImage& foto, const QWidget* widget, QPoint punto) {
    // Widget coordinates are used directly as image coordinates, which holds only while the
    // picture has one pixel per logical unit.
    return hex(foto.pixel(widget->mapTo(widget->window(), punto)));
}

// The background of a button: near its left edge, half-way down, clear of the rounded corners.
QString fondo_de(const QImage& foto, const QWidget* widget) {
    return color_en(foto, widget, {3, widget->height() / 2});
}

// The leftmost column of a widget's area, in the picture of its window, that holds the colour,
// or -1.
int primera_columna_con(const QImage& foto, const QWidget* widget, QLatin1String color) {
    const QRect zona(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    // Columns form the outer loop, so the first match is the leftmost one and the search can stop
    // there. The match is exact: antialiased edges don't count, which is why the tests write their
    // labels with solid block glyphs.
    for (int x = zona.left(); x <= zona.right(); ++x) {
        for (int y = zona.top(); y <= zona.bottom(); ++y) {
            if (hex(foto.pixel(x, y)) == color) {
                return x;
            }
        }
    }
    return -1;
}

bool contiene(const QImage& foto, const QWidget* widget, QLatin1String color) {
    return primera_columna_con(foto, widget, color) >= 0;
}

// A label role and the exact text colour it must produce.
struct Rol {
    const char* nombre;
    QLatin1String tinta;
};

TEST_F(Fotos, EtiquetasDeCadaRolSobreUnCuerpoSinCabecera) {
    tema::Ventana ventana(QStringLiteral("Muestra"), QStringLiteral("1.0"));
    auto* primera = widgets::etiqueta(BLOQUE.toString() + QStringLiteral(" sin rol"));
    ventana.cuerpo()->addWidget(primera);
    // "inventado" is a role the theme doesn't know; it must look like ordinary body text and later
    // serves as the reference for normal size.
    const std::vector<Rol> sobre_blanco = {
        {"titulo", Color::MARCA},        {"subtitulo", Color::MARCA},
        {"seccion", Color::TEXTO_TENUE}, {"ayuda", Color::TEXTO_SUAVE},
        {"mini", Color::TEXTO_TENUE},    {"dato", Color::TEXTO},
        {"inventado", Color::TEXTO},
    };
    const std::vector<Rol> sobre_acento = {
        {"sobre-acento", Color::SOBRE_MARCA},
        {"sobre-acento-tenue", Color::SOBRE_MARCA_TENUE},
        {"titulo-sobre-acento", Color::SOBRE_MARCA},
    };
    // Holds plain pointers for the checks below; the labels belong to the window once its layouts
    // have taken them in.
    std::map<std::string, QLabel*> rotulos;
    for (const auto& [rol, tinta] : sobre_blanco) {
        rotulos[rol] = widgets::etiqueta(BLOQUE.toString() + u' ' + QString::fromLatin1(rol),
                                         QString::fromLatin1(rol));
        ventana.cuerpo()->addWidget(rotulos[rol]);
    }
    // The accent band is the test's own: a header is not part of the body.
    auto* franja = new QFrame;
    franja->setObjectName(QStringLiteral("franja"));
    // The selector names the object because QLabel derives from QFrame: a bare QFrame rule would
    // also paint the labels inside the band and hide whether their own background is transparent.
    franja->setStyleSheet(QStringLiteral("QFrame#franja { background: %1; }").arg(Color::MARCA));
    auto* en_franja = new QVBoxLayout(franja);
    for (const auto& [rol, tinta] : sobre_acento) {
        rotulos[rol] = widgets::etiqueta(BLOQUE.toString() + u' ' + QString::fromLatin1(rol),
                                         QString::fromLatin1(rol));
        en_franja->addWidget(rotulos[rol]);
    }
    ventana.cuerpo()->addWidget(franja);
    // Takes up the spare height, so that the window's bottom right corner shows bare background
    // instead of the band.
    ventana.cuerpo()->addStretch();

    const QImage imagen = foto(ventana);

    // The body touches the window's edges: the first label starts at its top left corner.
    EXPECT_EQ(primera->mapTo(&ventana, QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(hex(imagen.pixel(imagen.width() - 1, 0)), Color::FONDO);
    EXPECT_EQ(hex(imagen.pixel(imagen.width() - 1, imagen.height() - 1)), Color::FONDO);
    EXPECT_TRUE(contiene(imagen, primera, Color::TEXTO));
    for (const auto& [rol, tinta] : sobre_blanco) {
        EXPECT_TRUE(contiene(imagen, rotulos[rol], tinta)) << rol;
        // The text starts at the left, so the top right corner of a label has no ink and shows
        // what lies behind it. A label painting its own background would fail here, most visibly
        // on the accent band.
        EXPECT_EQ(color_en(imagen, rotulos[rol], {rotulos[rol]->width() - 1, 0}), Color::FONDO)
            << rol;
    }
    for (const auto& [rol, tinta] : sobre_acento) {
        EXPECT_TRUE(contiene(imagen, rotulos[rol], tinta)) << rol;
        EXPECT_EQ(color_en(imagen, rotulos[rol], {rotulos[rol]->width() - 1, 0}), Color::MARCA)
            << rol;
    }
    // Sizes follow the roles: titles above the body size, small print below it.
    const int alto_normal = rotulos["inventado"]->sizeHint().height();
    // Size hints are compared rather than actual heights, since the layout may stretch a label
    // beyond what its font needs.
    EXPECT_GT(rotulos["titulo"]->sizeHint().height(), rotulos["subtitulo"]->sizeHint().height());
    EXPECT_GT(rotulos["subtitulo"]->sizeHint().height(), alto_normal);
    EXPECT_GT(rotulos["titulo-sobre-acento"]->sizeHint().height(), alto_normal);
    EXPECT_LT(rotulos["mini"]->sizeHint().height(), alto_normal);
}

// The picture of a widget's window with the offscreen pointer resting on the widget; the pointer
// leaves all windows again afterwards.
QImage bajo_el_puntero(QWidget* widget) {
    QCursor::setPos(widget->mapToGlobal(widget->rect().center()));
    QApplication::processEvents();
    // A fresh grab is needed because the hover colour appears only after the enter event has been
    // handled. Grabbing directly instead of through foto also leaves the saved picture of the
    // resting state untouched.
    QImage imagen = widget->window()->grab().toImage();
    // Without moving away, this widget would still be drawn as hovered in later pictures.
    QCursor::setPos(QPoint(-10000, -10000));
    QApplication::processEvents();
    return imagen;
}

// Expected background in three states, plus the text colour, which is checked at rest and when
// pressed. The disabled look isn't listed because it is the same for all variants.
struct Variante {
    QString nombre;  // empty: a plain QPushButton
    QLatin1String normal, bajo_el_puntero, pulsado, tinta;
};

TEST_F(Fotos, BotonesDeCadaVarianteEnReposoDesactivadosPulsadosYBajoElPuntero) {
    const std::vector<Variante> variantes = {
        {QStringLiteral("primario"), Color::ACENTO, Color::ACENTO_VIVO, Color::ACENTO_HOVER,
         Color::TEXTO_INVERSO},
        // Success and danger keep their colour under the pointer.
        {QStringLiteral("exito"), Color::EXITO, Color::EXITO, Color::EXITO_PULSADO,
         Color::TEXTO_INVERSO},
        {QStringLiteral("peligro"), Color::ERROR, Color::ERROR, Color::ERROR_PULSADO,
         Color::TEXTO_INVERSO},
        {QStringLiteral("neutro"), Color::SUPERFICIE_ALT, Color::BORDE, Color::SUPERFICIE_ALT,
         Color::TEXTO},
        {QStringLiteral("fantasma"), Color::FONDO, Color::ACENTO_SUAVE, Color::FONDO,
         Color::ACENTO},
        {QStringLiteral("sobre-acento"), Color::FONDO, Color::ACENTO_VIVO, Color::ACENTO,
         Color::SOBRE_MARCA},
        {QString(), Color::SUPERFICIE_ALT, Color::BORDE, Color::SUPERFICIE_ALT, Color::TEXTO},
    };
    tema::Ventana ventana(QStringLiteral("Botones"), QStringLiteral("1.0"));
    auto* rejilla = new QGridLayout;
    ventana.cuerpo()->addLayout(rejilla);
    ventana.cuerpo()->addStretch();
    // One button per state, so that rest, disabled and pressed can be compared in a single picture
    // of the window.
    struct Fila {
        QPushButton* normal;
        QPushButton* desactivado;
        QPushButton* pulsado;
        QPushButton* bajo_el_puntero;
    };
    std::vector<Fila> filas;
    // An empty name gives a bare QPushButton, which shows that the style sheet also dresses
    // buttons that aren't a Boton. The buttons start without a parent and are adopted when the
    // grid, already part of the window, receives them.
    const auto crear = [](const QString& variante) -> QPushButton* {
        const QString texto = BLOQUE.toString() + QStringLiteral(" Guardar");
        if (variante.isEmpty()) {
            return new QPushButton(texto);
        }
        return new widgets::Boton(texto, {}, {.variante = variante});
    };
    for (int i = 0; i < static_cast<int>(variantes.size()); ++i) {
        const Fila fila{crear(variantes[i].nombre), crear(variantes[i].nombre),
                        crear(variantes[i].nombre), crear(variantes[i].nombre)};
        fila.desactivado->setEnabled(false);
        // Draws the button as pressed without a mouse event, so no click is emitted and the state
        // lasts until the picture is taken.
        fila.pulsado->setDown(true);
        rejilla->addWidget(fila.bajo_el_puntero, i, 3);
        rejilla->addWidget(fila.normal, i, 0);
        rejilla->addWidget(fila.desactivado, i, 1);
        rejilla->addWidget(fila.pulsado, i, 2);
        filas.push_back(fila);
    }
    auto* grande = new widgets::Boton(BLOQUE.toString(), {}, {.grande = true});
    // Sits in the row after the last variant, in the same column as the resting buttons.
    rejilla->addWidget(grande, static_cast<int>(variantes.size()), 0);

    const QImage imagen = foto(ventana);

    for (std::size_t i = 0; i < variantes.size(); ++i) {
        const auto& v = variantes[i];
        const std::string nombre = v.nombre.isEmpty() ? "sin variante" : v.nombre.toStdString();
        EXPECT_EQ(fondo_de(imagen, filas[i].normal), v.normal) << nombre;
        EXPECT_TRUE(contiene(imagen, filas[i].normal, v.tinta)) << nombre;
        EXPECT_EQ(fondo_de(imagen, filas[i].desactivado), Color::SUPERFICIE_ALT) << nombre;
        EXPECT_TRUE(contiene(imagen, filas[i].desactivado, Color::DESACTIVADO)) << nombre;
        EXPECT_EQ(fondo_de(imagen, filas[i].pulsado), v.pulsado) << nombre;
        EXPECT_TRUE(contiene(imagen, filas[i].pulsado, v.tinta)) << nombre;
        // Checked before the pointer arrives, so that the colour found by the next check can only
        // come from hovering.
        EXPECT_EQ(fondo_de(imagen, filas[i].bajo_el_puntero), v.normal) << nombre;
        EXPECT_EQ(fondo_de(bajo_el_puntero(filas[i].bajo_el_puntero), filas[i].bajo_el_puntero),
                  v.bajo_el_puntero)
            << nombre;
    }
    EXPECT_EQ(fondo_de(imagen, grande), Color::ACENTO);
    // Row heights come from the tallest button in each row, and the large one has a row to itself,
    // so it doesn't enlarge the button it is compared with.
    EXPECT_GT(grande->height(), filas[0].normal->height());
}

TEST_F(Fotos, UnaVarianteCambiadaSeVeAlInstante) {
    tema::Ventana ventana(QStringLiteral("Cambio"), QStringLiteral("1.0"));
    auto* boton = new widgets::Boton(QStringLiteral("Borrar"));
    ventana.cuerpo()->addWidget(boton);
    ventana.cuerpo()->addStretch();
    EXPECT_EQ(fondo_de(foto(ventana), boton), Color::ACENTO);
    // Changing a dynamic property doesn't by itself make Qt evaluate style sheet selectors again,
    // so marcar has to bring the restyling about. No events are processed before the next grab,
    // which means the new colour must be there as soon as it returns.
    widgets::detalle::marcar(boton, {{"variante", QStringLiteral("peligro")}});
    EXPECT_EQ(fondo_de(ventana.grab().toImage(), boton), Color::ERROR);
}

TEST_F(Fotos, LaHojaSeAplicaSinAvisosEnCadaClaseQueNombra) {
    // Any Qt warning while these are polished and drawn fails the test.
    for (const double factor : {1.0, 2.5}) {
        // Both ends of the factor range are covered, and the sheet is replaced before the widgets
        // exist, so they are polished with the current one.
        tema::reaplicar(aplicacion(), factor);
        tema::Ventana ventana(QStringLiteral("Todo"), QStringLiteral("1.0"));
        ventana.setMenuBar(new QMenuBar);
        ventana.menuBar()->addMenu(QStringLiteral("Archivo"))->addAction(QStringLiteral("Abrir"));
        ventana.setStatusBar(new QStatusBar);
        ventana.statusBar()->showMessage(QStringLiteral("Listo"));
        auto* pestanas = new QTabWidget;
        auto* divisor = new QSplitter;
        auto* tabla = new QTableWidget(3, 2);
        // Makes the table use the alternate row colour too, which otherwise wouldn't be drawn.
        tabla->setAlternatingRowColors(true);
        divisor->addWidget(tabla);
        divisor->addWidget(new QTreeWidget);
        divisor->addWidget(new QListWidget);
        pestanas->addTab(divisor, QStringLiteral("Datos"));
        auto* campos = new QWidget;
        auto* en_campos = new QVBoxLayout(campos);
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("Uno"), QStringLiteral("Dos")});
        auto* progreso = new QProgressBar;
        progreso->setValue(40);
        // The list type is spelled out because the elements are pointers to different classes,
        // from which no common type can be deduced.
        for (QWidget* campo : std::initializer_list<QWidget*>{
                 new QLineEdit(QStringLiteral("texto")), new QTextEdit, new QPlainTextEdit,
                 new QSpinBox, new QDoubleSpinBox, new QDateEdit, combo, progreso}) {
            en_campos->addWidget(campo);
        }
        auto* desplazable = new QScrollArea;
        // Comes after the fields have been added: the scroll area isn't set to resize its content,
        // so it gives the widget the size its layout asks for at this moment.
        desplazable->setWidget(campos);
        pestanas->addTab(desplazable, QStringLiteral("Campos"));
        ventana.cuerpo()->addWidget(pestanas);
        const QImage imagen = foto(ventana);
        EXPECT_FALSE(imagen.isNull());
        // A tab page is drawn only while it is current, so the fields need a second grab of their
        // own.
        pestanas->setCurrentIndex(1);
        EXPECT_FALSE(ventana.grab().isNull());
    }
}

// Both samples lie outside the rows; a tint painted by the rows alone would leave the window's
// background at those points.
TEST_F(Fotos, LaColumnaDePasosMuestraSuTinte) {
    tema::Ventana ventana(QStringLiteral("Pasos"), QStringLiteral("1.0"));
    auto* pasos = new widgets::Pasos({QStringLiteral("Datos"), QStringLiteral("Linderos")});
    ventana.cuerpo()->addWidget(pasos);
    const QImage imagen = foto(ventana);
    // In the margin above the rows and in the stretch below them.
    EXPECT_EQ(color_en(imagen, pasos, {2, 2}), Color::SUPERFICIE_ALT);
    EXPECT_EQ(color_en(imagen, pasos, {2, pasos->height() - 3}), Color::SUPERFICIE_ALT);
}

TEST_F(Fotos, ElTituloDeLaTarjetaEmpiezaDondeSusOtrasEtiquetas) {
    for (const double factor : {1.0, 1.5}) {
        SCOPED_TRACE(factor);
        // Declared before the window, so the letter size is in force while the widgets are built
        // and outlasts them in each round.
        const pruebas::LetraTemporal letra(factor);
        tema::Ventana ventana(QStringLiteral("Tarjeta"), QStringLiteral("1.0"));
        auto* tarjeta = new widgets::Tarjeta(BLOQUE.toString());
        auto* cuerpo = widgets::etiqueta(BLOQUE.toString());
        tarjeta->cuerpo()->addWidget(cuerpo);
        ventana.cuerpo()->addWidget(tarjeta);
        const QImage imagen = foto(ventana);
        // Relies on the title being the first label found inside the card. If the body label came
        // first, its ink would be of another colour and the search for the title's colour would
        // return -1, which the later assertion catches.
        const auto* titulo = tarjeta->findChild<QLabel*>();
        ASSERT_NE(titulo, nullptr);
        const int del_titulo = primera_columna_con(imagen, titulo, Color::TEXTO_TENUE);
        const int del_cuerpo = primera_columna_con(imagen, cuerpo, Color::TEXTO);
        // Rules out both searches failing alike, since -1 would equal -1 in the comparison below.
        ASSERT_GE(del_titulo, 0);
        EXPECT_EQ(del_titulo, del_cuerpo);
    }
}

TEST_F(Fotos, UnBotonNeutroSeVeSobreLaBandaPorOmision) {
    tema::Ventana ventana(QStringLiteral("Banda"), QStringLiteral("1.0"));
    auto* banda = new widgets::Banda;
    auto* neutro =
        new widgets::Boton(QStringLiteral("Cancelar"), {}, {.variante = QStringLiteral("neutro")});
    banda->cuerpo()->addWidget(neutro);
    banda->cuerpo()->addStretch();
    ventana.cuerpo()->addWidget(banda);
    ventana.cuerpo()->addStretch();
    const QImage imagen = foto(ventana);
    // States the premise of the test: if band and button had different backgrounds, the outline
    // would prove nothing. The band is sampled near its right end, where the stretch leaves it
    // empty.
    ASSERT_EQ(fondo_de(imagen, neutro), color_en(imagen, banda, {banda->width() - 3, 3}));
    // Same colour as the band: its outline is what shows where it is.
    EXPECT_EQ(color_en(imagen, neutro, {0, neutro->height() / 2}), Color::BORDE_FUERTE);
    // The left and top edges are sampled at their midpoints, away from the rounded corners, where
    // the outline is blended with the background.
    EXPECT_EQ(color_en(imagen, neutro, {neutro->width() / 2, 0}), Color::BORDE_FUERTE);
}

// The list field's drop-down at the smallest and the largest letter size: nothing in it is a grey
// outside the palette (a bevel), and its arrow, in the accent, grows with the letters.
TEST_F(Fotos, ElDesplegableDeLaListaEstaEnLaPaletaYSuFlechaCreceConLaLetra) {
    for (const double factor : {1.0, 2.5}) {
        SCOPED_TRACE(factor);
        const pruebas::LetraTemporal letra(factor);
        tema::Ventana ventana(QStringLiteral("Lista"), QStringLiteral("1.0"));
        auto* lista =
            new widgets::CampoLista(QStringLiteral("Provincia"), {QStringLiteral("Santiago")});
        ventana.cuerpo()->addWidget(lista);
        ventana.cuerpo()->addStretch();
        const QImage imagen = foto(ventana);
        const QComboBox* campo = lista->campo();
        // A roughly square area at the right end of the field, leaving out two pixels at the
        // right, top and bottom for the outline. For a field 200 wide and 30 high it covers x from
        // 170 to 197 and y from 2 to 27.
        const QRect zona(campo->mapTo(&ventana, QPoint(campo->width() - campo->height(), 2)),
                         QSize(campo->height() - 2, campo->height() - 4));
        // The bounds start crossed over, so if no arrow pixel is found they stay that way and the
        // assertion after the loops fails.
        int arriba = zona.bottom();
        int abajo = zona.top();
        for (int y = zona.top(); y <= zona.bottom(); ++y) {
            for (int x = zona.left(); x <= zona.right(); ++x) {
                const QColor color(imagen.pixel(x, y));
                // Equal channels mean a neutral grey; values from 250 up are let through so that
                // white and near-white aren't taken for a bevel.
                const bool gris = color.red() == color.green() && color.green() == color.blue() &&
                                  color.red() < 250;
                // An assertion rather than an expectation, so the test stops at the first grey
                // pixel instead of reporting hundreds.
                ASSERT_FALSE(gris)
                    << hex(imagen.pixel(x, y)).toStdString() << " en " << x << "," << y;
                // Picks out the accent, whose channels are 0, 102 and 102: the difference is 102
                // for solid ink, and over white it passes 60 once the ink covers about three
                // fifths of a pixel.
                if (color.green() - color.red() > 60) {
                    arriba = std::min(arriba, y);
                    abajo = std::max(abajo, y);
                }
            }
        }
        ASSERT_LE(arriba, abajo) << "sin flecha";
        // Both rows count, hence the + 1. The threshold follows the field's own font: with letters
        // 40 pixels high the arrow must span at least 8 rows, so an arrow of fixed size would fall
        // short as letters grow.
        EXPECT_GE(abajo - arriba + 1, campo->fontMetrics().height() / 5);
    }
}

}  // namespace
