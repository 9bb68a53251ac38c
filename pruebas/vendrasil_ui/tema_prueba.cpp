/*
 * Checks how the theme dresses a running application and its windows. Most of it goes through
 * aplicar and reaplicar, which bring the scale factor, the font and the style sheet into step, and
 * through the window and dialog classes, whose size and place are compared with the geometry
 * helpers. Since that state belongs to the whole process, the tests that touch it use a fixture
 * that saves it. The icon and widening tests need no such care and are plain tests. Small
 * recording and deleting widgets show the order in which reaplicar works and how it copes with
 * widgets that vanish meanwhile.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QJsonValue>
#include <QLabel>
#include <QLibraryInfo>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTranslator>
#include <QVBoxLayout>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apoyo_widgets.h"
#include "pruebas/apoyo/apoyo.h"
#include "vendrasil_marca/manual.h"
#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/tema.h"

namespace {

namespace escala = vendrasil_ui::escala;
namespace manual = vendrasil_marca::manual;
namespace tema = vendrasil_ui::tema;

QApplication& aplicacion() {
    // The result is dereferenced unchecked, so a QApplication must already be running; a bare
    // QCoreApplication would make the cast null.
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Every test leaves the application's font, sheet and factor as it found them.
class Tema : public testing::Test {
  private:
    // googletest builds a new fixture for each test, so this member is constructed before the body
    // runs and destroyed after it, even when an assertion ends the test early.
    pruebas::AplicacionGuardada antes_;
};

TEST_F(Tema, AplicarSinFactorConservaElQueHabia) {
    // Three ways of saying nothing: an invalid variant, one holding nullptr and one holding a JSON
    // null. Each must keep 1.6, and so 16 points, and not fall back to 1.0.
    for (const QVariant& nada :
         {QVariant(), QVariant::fromValue(nullptr), QVariant(QJsonValue())}) {
        escala::fijar_factor(1.6);
        tema::aplicar(aplicacion(), nada);
        EXPECT_DOUBLE_EQ(escala::factor(), 1.6) << nada.typeName();
        EXPECT_EQ(QApplication::font().pointSize(), 16);
    }
    tema::aplicar(aplicacion());
    EXPECT_DOUBLE_EQ(escala::factor(), 1.6);
}

TEST_F(Tema, AplicarAcotaElFactorQueRecibe) {
    struct Caso {
        QVariant factor;
        double esperado;
        int puntos;
    };
    // A factor of 4 is held at 2.5 and gives 25 points; a text that is no number gives 1.0; 1.3
    // passes unchanged and gives 13 points.
    for (const auto& [factor, esperado, puntos] :
         std::vector<Caso>{{4, 2.5, 25}, {QStringLiteral("grande"), 1.0, 10}, {1.3, 1.3, 13}}) {
        // Starts from 2.0, which no case expects, so a factor left untouched would be noticed.
        escala::fijar_factor(2.0);
        tema::aplicar(aplicacion(), factor);
        EXPECT_DOUBLE_EQ(escala::factor(), esperado) << factor.toString().toStdString();
        EXPECT_EQ(QApplication::font().pointSize(), puntos);
        EXPECT_EQ(aplicacion().styleSheet(), tema::hoja_de_estilos());
    }
}

TEST_F(Tema, AplicarVisteLaAplicacion) {
    tema::aplicar(aplicacion(), 1.0);
    EXPECT_EQ(aplicacion().styleSheet(), tema::hoja_de_estilos());
    // With a sheet in force Qt wraps the style; without it the style itself shows.
    aplicacion().setStyleSheet(QString());
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Vendrasil"));
    EXPECT_EQ(QApplication::organizationName(), QString::fromUtf8(manual::APP_EMPRESA));
    const QFont fuente = QApplication::font();
    EXPECT_EQ(fuente.families().front(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(fuente.weight(), QFont::Normal);
    // Without the icon file the check that follows would say nothing about aplicar, so the test
    // stops here with its own message.
    ASSERT_TRUE(manual::activo_disponible(manual::ICONO())) << "falta el icono junto al programa";
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

// Every image of an icon as Qt's own ICO reader gives it, by size.
std::map<std::pair<int, int>, QImage> imagenes_de(const QIcon& icono) {
    // Keyed by width and height, so two icons compare equal whatever the order in which they list
    // their sizes.
    std::map<std::pair<int, int>, QImage> imagenes;
    for (const QSize lado : icono.availableSizes()) {
        // QImage equality takes the pixel format into account, so both sides are brought to the
        // same one before they are compared.
        imagenes[{lado.width(), lado.height()}] =
            icono.pixmap(lado).toImage().convertToFormat(QImage::Format_ARGB32);
    }
    return imagenes;
}

// A one-image icon file of a 2x2 32-bit bitmap: BGRA rows bottom-up, then the 1-bit mask rows
// (each padded to four bytes).
std::string ico_de_mapa_de_bits(const std::string& pixeles, const std::string& mascara) {
    // Writes the low bytes of a number, least significant first: le(40, 4) gives the bytes 28 00
    // 00 00 in hexadecimal.
    const auto le = [](std::uint32_t valor, int bytes) {
        std::string texto;
        for (int i = 0; i < bytes; ++i) {
            texto += static_cast<char>((valor >> (8 * i)) & 0xFFU);
        }
        return texto;
    };
    // The header takes 40 bytes, the size it states first. Its height is 4 for a 2-row image
    // because the icon format counts the colour rows and the mask rows together.
    const std::string imagen = le(40, 4) + le(2, 4) + le(4, 4) + le(1, 2) + le(32, 2) + le(0, 4) +
                               le(0, 4) + le(0, 4) + le(0, 4) + le(0, 4) + le(0, 4) + pixeles +
                               mascara;
    // The directory is 6 bytes plus one 16-byte entry, so the image starts at byte 22, the last
    // number written before it.
    return le(0, 2) + le(1, 2) + le(1, 2) + std::string{2, 2, 0, 0} + le(1, 2) + le(32, 2) +
           le(static_cast<std::uint32_t>(imagen.size()), 4) + le(22, 4) + imagen;
}

// The brand icon is decoded without Qt's image plugins; it must look exactly as Qt's reader
// draws it, and any file that is not made the brand's way goes whole to Qt's reader.
TEST(IconoDeArchivo, DaLasMismasImagenesQueElLectorDeQt) {
    const pruebas::CarpetaTemporal carpeta;
    const std::string opaco("\x10\x20\x30\xff\x40\x50\x60\x80\x70\x80\x90\xff\x01\x02\x03\x7f", 16);
    // The length is passed explicitly because the data holds zero bytes: taken as a plain C string
    // it would end after three characters.
    const std::string sin_alfa("\x10\x20\x30\x00\x40\x50\x60\x00\x70\x80\x90\x00\x01\x02\x03\x00",
                               16);
    const std::string mascara("\x40\x00\x00\x00\x80\x00\x00\x00", 8);
    const std::string con_alfa = ico_de_mapa_de_bits(opaco, mascara);
    struct Caso {
        const char* que;
        std::filesystem::path ruta;
        std::string contenido;
    };
    // The whole bitmap file has 86 bytes: 22 of directory, 40 of header, 16 of pixels and 8 of
    // mask. The cut one keeps 30, so it ends 8 bytes into the header.
    const std::vector<Caso> casos = {
        {"el icono de la marca", manual::ICONO(), {}},
        {"un mapa de bits con alfa", carpeta / "alfa.ico", con_alfa},
        {"un mapa de bits sin alfa", carpeta / "sin_alfa.ico",
         ico_de_mapa_de_bits(sin_alfa, mascara)},
        {"un archivo cortado", carpeta / "cortado.ico", con_alfa.substr(0, 30)},
        {"un archivo vacío", carpeta / "vacio.ico", std::string()},
    };
    for (const auto& [que, ruta, contenido] : casos) {
        // The brand icon is the real file beside the program and must not be overwritten; the
        // other cases are written just before they are read.
        if (ruta != manual::ICONO()) {
            pruebas::escribir_archivo(ruta, contenido);
        }
        const auto esperadas = imagenes_de(QIcon(QString::fromStdU16String(ruta.u16string())));
        EXPECT_EQ(imagenes_de(tema::detalle::icono_de_archivo(ruta)), esperadas) << que;
        // Two empty maps would also compare equal, so the number of sizes is checked for the one
        // file known to hold five.
        if (ruta == manual::ICONO()) {
            EXPECT_EQ(esperadas.size(), 5U) << "16, 24, 32, 48 y 256 píxeles";
        }
    }
}

TEST_F(Tema, LaMarcaPreguntaAQtPorLasFamiliasInstaladas) {
    manual::detalle::olvidar_familias();
    const QStringList familias = QFontDatabase::families();
    // With no families at all the comparison below could pass on two empty lists.
    ASSERT_FALSE(familias.isEmpty());
    EXPECT_EQ(manual::detalle::familias_instaladas(),
              manual::Familias(familias.begin(), familias.end()));
}

TEST_F(Tema, ElCatalogoDeQtTraduceLosBotonesConSuAcelerador) {
    // Stops here when the catalogue is not found, because translate would then return the source
    // text and the failures below would hide the cause.
    ASSERT_TRUE(tema::poner_en_castellano(aplicacion()))
        << "falta qtbase_es en "
        << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&S\u00ed"));
    // The catalogue holds the texts with their accelerator; the bare word is not in it.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Yes"), QStringLiteral("Yes"));
}

TEST_F(Tema, SinCatalogoNoSeInstalaNada) {
    const pruebas::CarpetaTemporal vacia;
    // Counted before the call because the application may already carry translators; a failed load
    // must not leave another one among its children.
    const auto antes = aplicacion().findChildren<QTranslator*>().size();
    EXPECT_FALSE(tema::detalle::instalar_catalogo(
        aplicacion(), QString::fromStdU16String(vacia.ruta().u16string())));
    EXPECT_EQ(aplicacion().findChildren<QTranslator*>().size(), antes);
}

TEST_F(Tema, ReaplicarDevuelveElFactorAcotado) {
    tema::aplicar(aplicacion());
    struct Caso {
        QVariant factor;
        double esperado;
    };
    // The value returned is the factor really put in force, so 9 comes back as 2.5 and a text that
    // is no number as 1.0.
    for (const auto& [factor, esperado] :
         std::vector<Caso>{{2.0, 2.0}, {9, 2.5}, {QStringLiteral("grande"), 1.0}}) {
        EXPECT_DOUBLE_EQ(tema::reaplicar(aplicacion(), factor), esperado);
        EXPECT_EQ(QApplication::font().pointSize(), escala::Fuente::tam_cuerpo());
        EXPECT_EQ(aplicacion().styleSheet(), tema::hoja_de_estilos());
    }
}

// Records the order of reestilar, unpolish and polish across widgets.
class Bitacora : public QProxyStyle {
  public:
    // Public because ConTamanos writes into the same list: restyling and polishing end up in one
    // sequence whose order can be compared.
    std::vector<std::string> sucesos;

    // Overriding this overload would hide the ones for the palette and the application, which the
    // using declarations below bring back.
    void polish(QWidget* widget) override {
        sucesos.push_back("polish " + widget->objectName().toStdString());
        QProxyStyle::polish(widget);
    }
    void unpolish(QWidget* widget) override {
        sucesos.push_back("unpolish " + widget->objectName().toStdString());
        QProxyStyle::unpolish(widget);
    }
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
};

}  // namespace

// A widget of some application that holds sizes of its own.
class ConTamanos : public QWidget {
    Q_OBJECT

  public:
    // The list is borrowed and not owned, so it has to outlive any call to reestilar.
    ConTamanos(std::vector<std::string>* sucesos, QWidget* padre = nullptr)
        : QWidget(padre), sucesos_(sucesos) {}

    // Q_INVOKABLE enters the method in the meta-object, so code that knows nothing of this class
    // can call it by name.
    Q_INVOKABLE void reestilar() { sucesos_->push_back("reestilar " + objectName().toStdString()); }

  private:
    std::vector<std::string>* sucesos_;
};

// Its reestilar throws a neighbour away, as a widget rebuilding its contents might.
class QueBorra : public QWidget {
    Q_OBJECT

  public:
    explicit QueBorra(QPointer<QWidget> victima) : victima_(std::move(victima)) {}
    // The QPointer turns null once the widget dies, so a second call deletes a null pointer, which
    // does nothing.
    Q_INVOKABLE void reestilar() { delete victima_.data(); }

  private:
    QPointer<QWidget> victima_;
};

namespace {

TEST_F(Tema, ReaplicarReestilaYRepuleCadaWidgetVivo) {
    tema::aplicar(aplicacion());
    // Declared before the widgets and so destroyed after them: they use it as their style, and the
    // child holds a pointer to its list.
    Bitacora estilo;
    QWidget ventana;
    ventana.setObjectName(QStringLiteral("ventana"));
    auto* hijo = new ConTamanos(&estilo.sucesos, &ventana);
    hijo->setObjectName(QStringLiteral("hijo"));
    // Stays hidden throughout, to show that reaplicar does not stop at visible widgets.
    QLabel oculta;
    oculta.setObjectName(QStringLiteral("oculta"));
    for (QWidget* widget :
         {&ventana, static_cast<QWidget*>(hijo), static_cast<QWidget*>(&oculta)}) {
        widget->setStyle(&estilo);
    }
    ventana.show();

    // The second call asks for the factor already in force: everything is redone all the same.
    for (int vez = 1; vez <= 2; ++vez) {
        // Setting the style and showing the window are logged too, and so is the previous round,
        // so the list is emptied to count a single call.
        estilo.sucesos.clear();
        tema::reaplicar(aplicacion(), 1.6);

        const auto& s = estilo.sucesos;
        for (const char* nombre : {"ventana", "hijo", "oculta"}) {
            const std::string sufijo = std::string(" ") + nombre;
            // Each widget must be unpolished exactly once per call, while repeated polishing is
            // accepted.
            EXPECT_EQ(std::count(s.begin(), s.end(), "unpolish" + sufijo), 1) << nombre << vez;
            EXPECT_GE(std::count(s.begin(), s.end(), "polish" + sufijo), 1) << nombre << vez;
        }
        EXPECT_EQ(std::count(s.begin(), s.end(), "reestilar hijo"), 1) << vez;
        const auto reestilo = std::find(s.begin(), s.end(), "reestilar hijo");
        // The widget must update its own sizes before its style is taken off. Had reestilar never
        // run, the left side would be s.end() and the comparison would fail as well.
        EXPECT_LT(reestilo, std::find(s.begin(), s.end(), "unpolish hijo")) << vez;
    }
    // setStyle does not take ownership, so the local style is taken off each widget while it still
    // exists.
    for (QWidget* widget :
         {&ventana, static_cast<QWidget*>(hijo), static_cast<QWidget*>(&oculta)}) {
        widget->setStyle(nullptr);
    }
}

TEST_F(Tema, UnWidgetBorradoDuranteReaplicarSeSalta) {
    tema::aplicar(aplicacion());
    std::vector<std::unique_ptr<QWidget>> widgets;
    // Both orders of the list: the victim before and after the widget that deletes it.
    auto* primera = new QLabel(QStringLiteral("primera"));
    // The vector owns only the deleting widgets. The labels stay raw pointers because reestilar
    // deletes them, and a second owner would free them twice.
    widgets.emplace_back(new QueBorra(primera));
    auto* segunda = new QLabel(QStringLiteral("segunda"));
    widgets.emplace_back(new QueBorra(segunda));
    tema::reaplicar(aplicacion(), 1.3);
    // Only pointer values are compared here; the label is already gone and must not be
    // dereferenced.
    EXPECT_FALSE(QApplication::allWidgets().contains(primera));
    EXPECT_FALSE(QApplication::allWidgets().contains(segunda));
}

TEST_F(Tema, LaVentanaLlevaElTituloDeLaMarcaYUnCuerpoSinMargenes) {
    const tema::Ventana ventana(QStringLiteral("Análisis De Datos"), QStringLiteral("2.1.0"));
    EXPECT_EQ(ventana.windowTitle(),
              manual::titulo_ventana(QStringLiteral("Análisis De Datos"), QStringLiteral("2.1.0")));
    // The literal pins down the wording itself, which the comparison with titulo_ventana cannot
    // do. The capitals inside the name are lowered: "Análisis De Datos" becomes "Análisis de
    // datos".
    EXPECT_EQ(ventana.windowTitle(), QStringLiteral("Vendrasil v2.1.0 \u2014 Análisis de datos"));
    EXPECT_EQ(ventana.parent(), nullptr);
    EXPECT_EQ(ventana.centralWidget(), ventana.centro());
    EXPECT_EQ(ventana.centro()->layout(), ventana.cuerpo());
    EXPECT_EQ(ventana.cuerpo()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(ventana.cuerpo()->spacing(), 0);
    EXPECT_EQ(ventana.menuWidget(), nullptr);
    EXPECT_TRUE(ventana.testAttribute(Qt::WA_SetWindowIcon));
    EXPECT_FALSE(ventana.isVisible());
}

TEST_F(Tema, LaVentanaSeEncajaEnSuPantalla) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The size asked for is smaller than the minimum in both directions, so the fit has to
    // reconcile the two.
    const tema::Ventana ventana(QStringLiteral("Catálogo"), QStringLiteral("1.0"),
                                {.ancho = 300, .alto = 200, .minimo = {350, 250}});
    // Expected values come from the same helper, so this checks that the window applies its
    // minimum, size and position, not the arithmetic behind them.
    const auto encaje = tema::detalle::encaje_en(area, {300, 200}, {350, 250});
    EXPECT_EQ(ventana.minimumSize(), encaje.minimo);
    EXPECT_EQ(ventana.size(), encaje.tamano);
    EXPECT_EQ(ventana.pos(), encaje.posicion);
}

// Larger letters open a larger window, as much larger as the letters, and never beyond the
// available area.
TEST_F(Tema, LaVentanaAbreMayorConLetraMayor) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The widest case asks for 750 pixels, so a narrower screen would cut the width and hide the
    // scaling.
    ASSERT_GE(area.width(), 760);
    struct Caso {
        double factor;
        QSize esperado;
    };
    // 300 by 220 times 1.6 is 480 by 352, and times 2.5 it is 750 by 550, which is then cut to the
    // available area.
    for (const auto& [factor, esperado] : std::vector<Caso>{
             {1.0, {300, 220}}, {1.6, {480, 352}}, {2.5, QSize(750, 550).boundedTo(area.size())}}) {
        escala::fijar_factor(factor);
        const tema::Ventana ventana(QStringLiteral("Catálogo"), QStringLiteral("1.0"),
                                    {.ancho = 300, .alto = 220, .minimo = {200, 150}});
        EXPECT_EQ(ventana.size(), esperado) << factor;
        EXPECT_GE(ventana.x(), area.x()) << factor;
        EXPECT_LE(ventana.geometry().right(), area.right()) << factor;
    }
}

// A window already open grows as its letters grow while the application runs, and keeps its size
// when they shrink again.
TEST_F(Tema, UnaVentanaAbiertaCreceConLaLetraYNoMengua) {
    escala::fijar_factor(1.0);
    tema::Ventana ventana(QStringLiteral("Catálogo"), QStringLiteral("1.0"),
                          {.ancho = 300, .alto = 220, .minimo = {200, 150}});
    ventana.show();
    QApplication::processEvents();
    tema::reaplicar(aplicacion(), 1.6);
    QApplication::processEvents();
    EXPECT_EQ(ventana.size(), QSize(480, 352));
    // Going back to 1.0 must leave the 480 by 352 reached above.
    tema::reaplicar(aplicacion(), 1.0);
    QApplication::processEvents();
    EXPECT_EQ(ventana.size(), QSize(480, 352));
}

// Widening keeps the frame inside the available area: to the right while there is room, then
// moving left, and no wider than the area; a window never narrows and stays where it fits.
TEST(Ensanche, CreceHaciaLaDerechaYSeCorreSoloLoQueHaceFalta) {
    const QRect area(0, 40, 1366, 700);
    struct Caso {
        QRect marco;
        int ancho_actual;
        int pedido;
        tema::detalle::Ensanche esperado;
    };
    // With the 4-pixel border, asking for 1200 makes a 1204-pixel frame, which from 100 ends at
    // 1304 and stays. Asking for 1300 from 153 would end at 1457, past 1366, so it moves to 1366 -
    // 1304 = 62. Asking for 2376 is held at 1366 - 4 = 1362 and starts at 0. Asking for 900 keeps
    // the present 1060.
    const std::vector<Caso> casos{
        // A 2-pixel border either side: the frame is 4 wider than the content.
        {{100, 50, 1064, 770}, 1060, 1200, {1200, 100}},
        {{153, 50, 1064, 770}, 1060, 1300, {1300, 62}},
        {{153, 50, 1064, 770}, 1060, 2376, {1362, 0}},
        {{153, 50, 1064, 770}, 1060, 900, {1060, 153}},
        // Without a frame yet (before the window manager has mapped it).
        {{0, 40, 1060, 740}, 1060, 1366, {1366, 0}},
        // Already partly off the left edge: brought back.
        {{-30, 50, 804, 600}, 800, 900, {900, 0}},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(tema::detalle::ensanche_en(area, caso.marco, caso.ancho_actual, caso.pedido),
                  caso.esperado)
            << caso.marco.x() << " " << caso.pedido;
    }
}

TEST_F(Tema, ElDialogoLlevaSuTituloEnCastellanoYMargenesFijos) {
    // Uses the largest factor so that margins which grew with the letters would differ from the
    // fixed 24 and 16 below.
    escala::fijar_factor(2.5);
    QWidget padre;
    const tema::Dialogo dialogo(&padre, QStringLiteral("Historial Del Expediente"));
    EXPECT_EQ(dialogo.parent(), &padre);
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Vendrasil \u00B7 Historial del expediente"));
    EXPECT_FALSE(dialogo.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    // The content scrolls inside the dialog when it is taller than the screen.
    auto* desplazable = dialogo.findChild<QScrollArea*>();
    ASSERT_NE(desplazable, nullptr);
    EXPECT_EQ(desplazable->widget(), dialogo.cuerpo()->parentWidget());
    // The outer layout has no margins; the padding belongs to the body, inside the scroll area,
    // and scrolls with it.
    EXPECT_EQ(dialogo.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(dialogo.cuerpo()->contentsMargins(), QMargins(24, 16, 24, 16));
    EXPECT_EQ(dialogo.cuerpo()->spacing(), 12);
    EXPECT_FALSE(dialogo.isModal());
}

TEST_F(Tema, ElDialogoSeQuedaDondeLoEncajaSuPantallaYNoSobreSuPadre) {
    QWidget padre;
    // QDialog centres itself on its parent when shown without an explicit position, so the parent
    // is given a place of its own to tell that apart from the fitted position.
    padre.setGeometry(500, 400, 200, 100);
    padre.show();
    tema::Dialogo dialogo(&padre, QStringLiteral("Ajustes"), {.ancho = 300, .alto = 200});
    const auto encaje =
        tema::detalle::encaje_en(dialogo.screen()->availableGeometry(), {300, 200}, {300, 200});
    dialogo.show();
    QApplication::processEvents();
    EXPECT_EQ(dialogo.pos(), encaje.posicion);
    EXPECT_EQ(dialogo.size(), encaje.tamano);
}

TEST_F(Tema, ElMinimoDelDialogoNoPasaDe420Por280) {
    // Each side of the minimum is the smaller of the size asked for and the limit: 400 by 500
    // gives 400 by 280, and 300 by 200 stays whole because both sides are under 420 and 280.
    struct Caso {
        tema::MedidasDialogo medidas;
        QSize minimo;
    };
    // The offscreen screen is large enough for all of them.
    for (const auto& [medidas, minimo] :
         std::vector<Caso>{{{}, {420, 280}},
                           {{.ancho = 560, .alto = 280}, {420, 280}},
                           {{.ancho = 300, .alto = 200}, {300, 200}},
                           {{.ancho = 400, .alto = 500}, {400, 280}}}) {
        const tema::Dialogo dialogo(nullptr, QStringLiteral("Ajustes"), medidas);
        EXPECT_EQ(dialogo.minimumSize(), minimo) << medidas.ancho << "×" << medidas.alto;
    }
}

}  // namespace

#include "tema_prueba.moc"
