/*
 * Dresses a Qt application in one look and keeps its windows inside the screen. The style sheet is
 * assembled as text from sections that read shared colours, spacings and letter sizes, so a change
 * of scale factor means building it again and polishing the living widgets anew. Geometry is
 * computed by functions in detalle that work on plain rectangles and sizes, and the window and
 * dialog classes apply the results. Both classes put off part of their fitting with queued calls
 * behind a pending flag, so that the event in progress ends first and repeated requests become
 * one.
 */
#include "vendrasil_ui/tema.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QJsonValue>
#include <QLibraryInfo>
#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTranslator>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <fontconfig/fontconfig.h>
#endif

#include "plataforma/bytes_le.h"
#include "vendrasil_comun/icono.h"
#include "vendrasil_marca/manual.h"
#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/widgets_indicadores.h"

namespace vendrasil_ui::tema {
namespace {

namespace manual = vendrasil_marca::manual;
using escala::Color;
using escala::Espacio;
using escala::Fuente;
using escala::RADIO;

// The seven accented capitals of Spanish, each one precomposed code point.
const char16_t* const ACENTUADAS = u"\u00C1\u00C9\u00CD\u00D3\u00DA\u00D1\u00DC";

// No value at all: an empty variant, a null pointer, or a JSON null as a settings file holds it.
bool sin_valor(const QVariant& valor) {
    // A variant that holds a QJsonValue counts as filled even when the JSON inside is null, so the
    // value is unpacked and asked itself. Otherwise a null from a settings file would pass for a
    // factor in aplicar.
    if (valor.typeId() == QMetaType::QJsonValue) {
        const QJsonValue json = valor.toJsonValue();
        return json.isNull() || json.isUndefined();
    }
    return valor.isNull();
}

// Looked up through the meta-object, so that widgets of any application can offer it: a
// Q_INVOKABLE or slot without arguments.
void reestilar_si_puede(QWidget* widget) {
    // The signature must be written exactly so, without spaces. Asking first keeps invokeMethod
    // from logging a warning for each widget that lacks the method. The direct connection runs it
    // before returning, which lets reaplicar check at once whether the widget survived.
    if (widget->metaObject()->indexOfMethod("reestilar()") >= 0) {
        QMetaObject::invokeMethod(widget, "reestilar", Qt::DirectConnection);
    }
}

namespace icono = vendrasil_comun::icono;

// A PNG image of an icon file, read by Qt's own PNG reader. A reader left to find the format
// loads every image plugin to ask it first, three libraries the window never uses.
std::optional<QImage> de_png(const icono::Datos& datos) {
    QByteArray bytes(reinterpret_cast<const char*>(datos.data()),
                     static_cast<qsizetype>(datos.size()));
    // The buffer only points at the byte array, which therefore has to outlive the reading.
    QBuffer fuente(&bytes);
    fuente.open(QIODevice::ReadOnly);
    QImageReader lector(&fuente, "png");
    lector.setAutoDetectImageFormat(false);
    QImage imagen = lector.read();
    // The reader reports failure as a null image; it becomes an empty optional, so that the caller
    // can fall back to another way of loading.
    return imagen.isNull() ? std::nullopt : std::optional<QImage>(std::move(imagen));
}

// A 32-bit bitmap image of an icon file: a 40-byte header declaring twice the height, the BGRA
// rows bottom-up, then a one-bit mask that Qt's reader, too, leaves aside for 32-bit images.
// Anything else is left to Qt's reader.
std::optional<QImage> de_mapa_de_bits(const icono::Imagen& imagen) {
    constexpr std::size_t CABECERA = 40;
    const icono::Datos& datos = *imagen.datos;
    const std::span<const std::byte> bytes(datos);
    const auto ancho = static_cast<std::size_t>(imagen.ancho);
    const auto alto = static_cast<std::size_t>(imagen.alto);
    const std::size_t fila = ancho * 4;
    // The length comes first, so that the header reads and the row copies below stay within the
    // data. A 16 x 16 image needs 40 + 64 * 16 = 1064 bytes and must declare a height of 32, 32
    // bits per pixel and no compression.
    if (bytes.size() < CABECERA + fila * alto || plataforma::bytes_le::u32(bytes, 0) != CABECERA ||
        plataforma::bytes_le::u32(bytes, 4) != ancho ||
        plataforma::bytes_le::u32(bytes, 8) != 2 * alto ||
        plataforma::bytes_le::u16(bytes, 14) != 32 || plataforma::bytes_le::u32(bytes, 16) != 0) {
        return std::nullopt;
    }
    QImage salida(imagen.ancho, imagen.alto, QImage::Format_ARGB32);
    // The rows are turned over while copying: with 16 rows, row 0 of the image comes from stored
    // row 15. Rows of a 32-bit QImage carry no padding, so a copy of four bytes per pixel fills
    // each one exactly.
    for (std::size_t y = 0; y < alto; ++y) {
        // BGRA bytes are a little-endian 0xAARRGGBB, QImage's ARGB32 pixel.
        std::memcpy(salida.scanLine(static_cast<int>(y)),
                    datos.data() + CABECERA + (alto - 1 - y) * fila, fila);
    }
    return salida;
}

// Chooses the reader by the first four bytes of the data, PNG's signature, and takes the rest for
// bitmaps. An empty result, from absent data or an unsupported layout, makes icono_de_archivo
// leave the whole file to Qt.
std::optional<QImage> decodificar(const icono::Imagen& imagen) {
    static constexpr std::array<std::byte, 4> FIRMA_PNG{std::byte{0x89}, std::byte{'P'},
                                                        std::byte{'N'}, std::byte{'G'}};
    if (!imagen.datos) {
        return std::nullopt;
    }
    if (imagen.datos->size() >= FIRMA_PNG.size() &&
        std::equal(FIRMA_PNG.begin(), FIRMA_PNG.end(), imagen.datos->begin())) {
        return de_png(*imagen.datos);
    }
    return de_mapa_de_bits(imagen);
}

QIcon icono_de_marca() {
    return detalle::icono_de_archivo(manual::ICONO());
}

// The side of a check box's square at the smallest letter size, as the Fusion style draws it.
constexpr int TAM_CASILLA = 14;

// The most a dialog's minimum asks for.
constexpr QSize MINIMO_DE_DIALOGO{420, 280};

QString px(int pixeles) {
    return QString::number(pixeles) + QStringLiteral("px");
}
QString pt(int puntos) {
    return QString::number(puntos) + QStringLiteral("pt");
}

QString declaracion(QAnyStringView propiedad, QAnyStringView valor) {
    return propiedad.toString() + QStringLiteral(": ") + valor.toString();
}

// Selectors A and B with the declaration "x: y" give "A,", then "B {", the indented "x: y;" and
// the closing brace, each on its own line. The semicolon is added here, so declarations are passed
// without one.
QString regla(const QStringList& selectores, const QStringList& declaraciones) {
    QString texto = selectores.join(QStringLiteral(",\n")) + QStringLiteral(" {\n");
    for (const QString& una : declaraciones) {
        texto += QStringLiteral("    ") + una + QStringLiteral(";\n");
    }
    return texto + QStringLiteral("}\n");
}

// A comment inside the style sheet: Qt skips it, and it shows where each section begins when the
// text is read.
QString banda(QAnyStringView nombre) {
    return QStringLiteral("\n/* ---- ") + nombre.toString() + QStringLiteral(" ---- */\n");
}

QString pila(QStringView rol) {
    return Fuente::pila_css(rol);
}

// A class selector also matches subclasses, so the QWidget rule reaches the whole interface and
// serves as the ground for later sections. QToolTip is a selector of the same weight and wins only
// because it comes after.
QString seccion_base() {
    return banda(u"base") +
           regla({QStringLiteral("QWidget")},
                 {declaracion(u"background", Color::FONDO), declaracion(u"color", Color::TEXTO),
                  declaracion(u"font-family", pila(u"cuerpo")),
                  declaracion(u"font-size", pt(Fuente::tam_cuerpo()))}) +
           regla({QStringLiteral("QToolTip")},
                 {declaracion(u"background", Color::MARCA),
                  declaracion(u"color", Color::SOBRE_MARCA), declaracion(u"border", u"none"),
                  declaracion(u"padding", px(Espacio::XS) + u' ' + px(Espacio::SM))});
}

// A label role in the title typeface, bold.
QStringList titular(int puntos) {
    return {declaracion(u"font-family", pila(u"display")), declaracion(u"font-size", pt(puntos)),
            declaracion(u"font-weight", u"700")};
}

// Matches a label by its dynamic property rol. Qt resolves such selectors when a widget is
// polished, so a label whose role changes later keeps its old look until it is polished again.
QString rol(QAnyStringView nombre) {
    return QStringLiteral("QLabel[rol=\"") + nombre.toString() + QStringLiteral("\"]");
}

QString seccion_texto() {
    // Extra room above the small bold headings, for accents whose ink rises over the font's
    // ascent. The measure is 0 while there is no GUI application, so the sheet has to be built
    // after the application exists.
    const int sitio =
        sitio_para_las_tildes(QString::fromLatin1(manual::FUENTE_TITULO), Fuente::tam_mini());
    return banda(u"texto") +
           regla({rol(u"titulo")}, titular(Fuente::tam_titulo())
                                       << declaracion(u"color", Color::MARCA)) +
           regla({rol(u"subtitulo")}, titular(Fuente::tam_subtitulo())
                                          << declaracion(u"color", Color::MARCA)) +
           regla({rol(u"seccion")}, titular(Fuente::tam_mini())
                                        << declaracion(u"letter-spacing", u"1px")
                                        << declaracion(u"color", Color::TEXTO_TENUE)
                                        << declaracion(u"padding-top", px(sitio))) +
           regla({rol(u"ayuda")}, {declaracion(u"font-size", pt(Fuente::tam_mini())),
                                   declaracion(u"color", Color::TEXTO_SUAVE)}) +
           regla({rol(u"mini")}, {declaracion(u"font-size", pt(Fuente::tam_mini() - 1)),
                                  declaracion(u"color", Color::TEXTO_TENUE)}) +
           regla({rol(u"dato")}, {declaracion(u"font-family", pila(u"mono"))}) +
           regla({rol(u"sobre-acento")}, {declaracion(u"color", Color::SOBRE_MARCA),
                                          declaracion(u"background", u"transparent")}) +
           regla({rol(u"sobre-acento-tenue")}, {declaracion(u"color", Color::SOBRE_MARCA_TENUE),
                                                declaracion(u"background", u"transparent")}) +
           regla({rol(u"titulo-sobre-acento")}, titular(Fuente::tam_titulo())
                                                    << declaracion(u"color", Color::SOBRE_MARCA)
                                                    << declaracion(u"background", u"transparent"));
}

QString borde(QAnyStringView color) {
    return QStringLiteral("1px solid ") + color.toString();
}

// With "primario" and ":hover" the result is QPushButton[variante="primario"]:hover; without a
// state the second place stays empty and the rule holds for the button at rest.
QString variante(QStringView nombre, QStringView estado = {}) {
    return QStringLiteral("QPushButton[variante=\"%1\"]%2").arg(nombre, estado);
}

QStringList fondo(QAnyStringView color) {
    return {declaracion(u"background", color)};
}

QStringList fondo_y_texto(QAnyStringView fondo, QAnyStringView texto) {
    return {declaracion(u"background", fondo), declaracion(u"color", texto)};
}

QString seccion_botones() {
    // One disabled selector for each name in VARIANTES_DE_BOTON, so a variant added there is
    // greyed out without touching this function; its own colours still need rules below.
    QStringList desactivados{QStringLiteral("QPushButton:disabled")};
    for (const QLatin1String nombre : VARIANTES_DE_BOTON) {
        desactivados << variante(QString(nombre), u":disabled");
    }
    // Order matters here. A button pressed with the mouse is hovered as well, and both states
    // weigh the same, so within a variant the pressed rule has to follow the hover rule or its
    // colour would not show.
    return banda(u"botones") +
           regla({QStringLiteral("QPushButton")},
                 {declaracion(u"border", u"none"), declaracion(u"border-radius", px(RADIO)),
                  declaracion(u"padding", px(Espacio::SM) + u' ' + px(Espacio::LG)),
                  declaracion(u"font-weight", u"600"),
                  declaracion(u"background", Color::SUPERFICIE_ALT),
                  declaracion(u"color", Color::TEXTO)}) +
           regla({QStringLiteral("QPushButton:hover")}, fondo(Color::BORDE)) +
           regla({QStringLiteral("QPushButton:disabled")},
                 fondo_y_texto(Color::SUPERFICIE_ALT, Color::DESACTIVADO)) +
           // The neutral button shares its colour with the default band: its border keeps it
           // visible there.
           regla({variante(u"neutro")}, {declaracion(u"border", borde(Color::BORDE_FUERTE))}) +
           regla({variante(u"primario")}, fondo_y_texto(Color::ACENTO, Color::TEXTO_INVERSO)) +
           regla({variante(u"primario", u":hover")}, fondo(Color::ACENTO_VIVO)) +
           regla({variante(u"primario", u":pressed")}, fondo(Color::ACENTO_HOVER)) +
           regla({variante(u"exito")}, fondo_y_texto(Color::EXITO, Color::TEXTO_INVERSO)) +
           regla({variante(u"exito", u":pressed")}, fondo(Color::EXITO_PULSADO)) +
           regla({variante(u"peligro")}, fondo_y_texto(Color::ERROR, Color::TEXTO_INVERSO)) +
           regla({variante(u"peligro", u":pressed")}, fondo(Color::ERROR_PULSADO)) +
           regla({variante(u"fantasma")}, fondo_y_texto(u"transparent", Color::ACENTO)) +
           regla({variante(u"fantasma", u":hover")}, fondo(Color::ACENTO_SUAVE)) +
           regla({variante(u"sobre-acento")}, fondo_y_texto(u"transparent", Color::SOBRE_MARCA)) +
           regla({variante(u"sobre-acento", u":hover")}, fondo(Color::ACENTO_VIVO)) +
           regla({variante(u"sobre-acento", u":pressed")}, fondo(Color::ACENTO)) +
           regla({QStringLiteral("QPushButton[grande=\"true\"]")},
                 {declaracion(u"padding", px(Espacio::MD) + u' ' + px(Espacio::XL)),
                  declaracion(u"font-size", pt(Fuente::tam_cuerpo() + 1))}) +
           // Last, and naming every variant: otherwise a variant's colours beat the plain
           // disabled rule and a disabled main button looks enabled.
           regla(desactivados, fondo_y_texto(Color::SUPERFICIE_ALT, Color::DESACTIVADO));
}

// The state is added to each selector by itself: appended to the joined list, ":focus" would bind
// to the last class only.
QStringList con_estado(const QStringList& clases, const QString& estado) {
    QStringList selectores;
    for (const QString& clase : clases) {
        selectores << clase + estado;
    }
    return selectores;
}

QString seccion_campos() {
    const QStringList campos{QStringLiteral("QLineEdit"),      QStringLiteral("QTextEdit"),
                             QStringLiteral("QPlainTextEdit"), QStringLiteral("QSpinBox"),
                             QStringLiteral("QDoubleSpinBox"), QStringLiteral("QDateEdit")};
    // Takes the first three entries, QLineEdit, QTextEdit and QPlainTextEdit, so the order of the
    // list above matters: a class inserted among them changes which fields get the disabled
    // colours.
    const QStringList de_texto = campos.mid(0, 3);
    const QString radio_campo = px(RADIO / 2);
    // The focus border differs from the plain one in colour alone. Both are one pixel thick, so a
    // field neither grows nor pushes its neighbours when it gains focus.
    return banda(u"campos") +
           regla(campos, {declaracion(u"background", Color::SUPERFICIE),
                          declaracion(u"border", borde(Color::BORDE)),
                          declaracion(u"border-radius", radio_campo),
                          declaracion(u"padding", px(Espacio::SM)),
                          declaracion(u"selection-background-color", Color::ACENTO_SUAVE),
                          declaracion(u"selection-color", Color::MARCA)}) +
           regla(con_estado(campos, QStringLiteral(":focus")),
                 {declaracion(u"border", borde(Color::ACENTO))}) +
           regla(con_estado(de_texto, QStringLiteral(":disabled")),
                 fondo_y_texto(Color::SUPERFICIE_ALT, Color::DESACTIVADO)) +
           regla({QStringLiteral("QComboBox")}, {declaracion(u"background", Color::SUPERFICIE),
                                                 declaracion(u"border", borde(Color::BORDE)),
                                                 declaracion(u"border-radius", radio_campo),
                                                 declaracion(u"padding", px(Espacio::SM))}) +
           regla({QStringLiteral("QComboBox:focus")},
                 {declaracion(u"border", borde(Color::ACENTO))}) +
           // Scaled with the letters: the style draws its own square a few pixels wide at any size.
           regla({QStringLiteral("QCheckBox::indicator")},
                 {declaracion(u"width", px(escala::escalar(TAM_CASILLA))),
                  declaracion(u"height", px(escala::escalar(TAM_CASILLA)))}) +
           regla({QStringLiteral("QComboBox QAbstractItemView")},
                 {declaracion(u"background", Color::SUPERFICIE),
                  declaracion(u"border", borde(Color::BORDE_FUERTE)),
                  declaracion(u"selection-background-color", Color::ACENTO_SUAVE),
                  declaracion(u"selection-color", Color::MARCA)});
}

// The notice strip's colours by tone, chosen through properties its three pieces carry: one
// sheet for the whole application, resolved again when the letters change.
QString seccion_avisos() {
    QString texto = banda(u"avisos");
    // Each tone yields three rules: the frame takes the soft colour, the band the strong one, and
    // the text the strong one over a transparent ground, without which the QWidget background
    // would cover the frame behind the letters.
    for (const auto& [tono, par] : widgets::Aviso::TONOS()) {
        texto +=
            regla({QStringLiteral("QFrame[tono_aviso=\"%1\"]").arg(tono)}, fondo(par.suave)) +
            regla({QStringLiteral("QFrame[tono_banda=\"%1\"]").arg(tono)}, fondo(par.fuerte)) +
            regla({QStringLiteral("QLabel[tono_texto=\"%1\"]").arg(tono)},
                  {declaracion(u"background", u"transparent"), declaracion(u"color", par.fuerte),
                   declaracion(u"font-size", pt(Fuente::tam_mini()))});
    }
    return texto;
}

QString seccion_tablas() {
    // In the header rule the general border is removed first and the bottom line declared after
    // it. The other way round, "border: none" would erase the line as well.
    return banda(u"tablas") +
           regla({QStringLiteral("QTableView"), QStringLiteral("QTreeView"),
                  QStringLiteral("QListView")},
                 {declaracion(u"background", Color::SUPERFICIE),
                  declaracion(u"alternate-background-color", Color::SUPERFICIE_ALT),
                  declaracion(u"border", borde(Color::BORDE)),
                  declaracion(u"gridline-color", Color::BORDE),
                  declaracion(u"selection-background-color", Color::ACENTO_SUAVE),
                  declaracion(u"selection-color", Color::MARCA)}) +
           regla({QStringLiteral("QHeaderView::section")},
                 {declaracion(u"background", Color::SUPERFICIE_ALT),
                  declaracion(u"color", Color::TEXTO_TENUE),
                  declaracion(u"font-family", pila(u"display")),
                  declaracion(u"font-size", pt(Fuente::tam_mini())),
                  declaracion(u"font-weight", u"700"), declaracion(u"border", u"none"),
                  declaracion(u"border-bottom", borde(Color::BORDE_FUERTE)),
                  declaracion(u"padding", px(Espacio::SM))}) +
           regla({QStringLiteral("QHeaderView::section:hover")},
                 fondo_y_texto(Color::ACENTO_SUAVE, Color::MARCA));
}

QString seccion_progreso() {
    // A radius of 3px is half the height of 6px, which rounds the ends fully; the two numbers have
    // to change together. They are fixed pixels and do not follow the letter size.
    return banda(u"progreso") +
           regla(
               {QStringLiteral("QProgressBar")},
               {declaracion(u"background", Color::BORDE), declaracion(u"border", u"none"),
                declaracion(u"border-radius", u"3px"), declaracion(u"height", u"6px"),
                declaracion(u"text-align", u"center"), declaracion(u"color", Color::TEXTO_SUAVE)}) +
           regla(
               {QStringLiteral("QProgressBar::chunk")},
               {declaracion(u"background", Color::ACENTO), declaracion(u"border-radius", u"3px")});
}

QString seccion_desplazadores() {
    // The bars are 10px thick and the handle's 5px radius is half of that. Giving the add-line and
    // sub-line parts no size removes the arrow buttons, and the transparent page parts let the
    // bar's own background show on both sides of the handle. The minimum height keeps a vertical
    // handle large enough to grab in very long content.
    return banda(u"desplazadores") +
           regla({QStringLiteral("QScrollArea")}, {declaracion(u"border", u"none")}) +
           regla({QStringLiteral("QScrollBar:vertical")},
                 {declaracion(u"background", Color::FONDO), declaracion(u"width", u"10px"),
                  declaracion(u"margin", u"0")}) +
           regla({QStringLiteral("QScrollBar:horizontal")},
                 {declaracion(u"background", Color::FONDO), declaracion(u"height", u"10px"),
                  declaracion(u"margin", u"0")}) +
           regla({QStringLiteral("QScrollBar::handle")},
                 {declaracion(u"background", Color::BORDE_FUERTE),
                  declaracion(u"border-radius", u"5px"), declaracion(u"min-height", u"24px")}) +
           regla({QStringLiteral("QScrollBar::handle:hover")}, fondo(Color::ACENTO)) +
           regla({QStringLiteral("QScrollBar::add-line"), QStringLiteral("QScrollBar::sub-line")},
                 {declaracion(u"height", u"0"), declaracion(u"width", u"0")}) +
           regla({QStringLiteral("QScrollBar::add-page"), QStringLiteral("QScrollBar::sub-page")},
                 fondo(u"transparent"));
}

QString seccion_pestanas() {
    // The pane moves up one pixel so that its border meets the tabs. Unselected tabs already carry
    // a transparent line of 2px below, the same thickness as the coloured one, so selecting a tab
    // does not shift its text.
    return banda(u"pestañas") +
           regla({QStringLiteral("QTabWidget::pane")},
                 {declaracion(u"border", borde(Color::BORDE)), declaracion(u"top", u"-1px")}) +
           regla({QStringLiteral("QTabBar::tab")},
                 {declaracion(u"background", u"transparent"),
                  declaracion(u"color", Color::TEXTO_SUAVE),
                  declaracion(u"padding", px(Espacio::SM) + u' ' + px(Espacio::LG)),
                  declaracion(u"border-bottom", u"2px solid transparent")}) +
           regla({QStringLiteral("QTabBar::tab:selected")},
                 {declaracion(u"color", Color::ACENTO),
                  declaracion(u"border-bottom",
                              QStringLiteral("2px solid ") + QString(Color::ACENTO))}) +
           regla({QStringLiteral("QTabBar::tab:hover:!selected")},
                 {declaracion(u"color", Color::TEXTO)});
}

QString seccion_menus() {
    // QMenu appears in two rules that add up, since they set different properties: the background
    // it shares with the menu bar, and the border and padding that only the menu has.
    return banda(u"menús, barra de estado y divisor") +
           regla({QStringLiteral("QMenuBar"), QStringLiteral("QMenu")}, fondo(Color::SUPERFICIE)) +
           regla({QStringLiteral("QMenu")}, {declaracion(u"border", borde(Color::BORDE_FUERTE)),
                                             declaracion(u"padding", px(Espacio::XS))}) +
           regla({QStringLiteral("QMenu::item")},
                 {declaracion(u"padding", px(Espacio::SM) + u' ' + px(Espacio::LG))}) +
           regla(
               {QStringLiteral("QMenu::item:selected"), QStringLiteral("QMenuBar::item:selected")},
               fondo_y_texto(Color::ACENTO_SUAVE, Color::MARCA)) +
           regla({QStringLiteral("QStatusBar")},
                 fondo_y_texto(Color::SUPERFICIE_ALT, Color::TEXTO_SUAVE)) +
           regla({QStringLiteral("QSplitter::handle")}, fondo(Color::BORDE));
}

}  // namespace

int sitio_para_las_tildes(const QString& familia, double puntos) {
    // QFontMetrics needs a GUI application. In a program without one, or before it is created, the
    // answer is 0 and no font is touched.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return 0;
    }
    // A size that is no positive finite number draws no ink; Qt would measure another size.
    if (!(puntos > 0.0 && std::isfinite(puntos))) {
        return 0;
    }
    QFont fuente(familia);
    fuente.setPointSizeF(puntos);
    // Bold like the labels that titular describes: another weight would have other ink and another
    // overflow.
    fuente.setWeight(QFont::Bold);
    const QFontMetrics medidas(fuente);
    // The rectangle is measured from the baseline, with negative values above it. Ink that reaches
    // 14 pixels up has a top of -14; with an ascent of 12 the room needed is 2.
    const QRect tinta = medidas.tightBoundingRect(QString::fromUtf16(ACENTUADAS));
    return detalle::desborde(tinta.top(), medidas.ascent());
}

// Where two selectors weigh the same, the later rule wins. The base section therefore goes first:
// placed after the others, its QWidget background would beat that of plain class rules such as
// QComboBox.
QString hoja_de_estilos() {
    return seccion_base() + seccion_texto() + seccion_botones() + seccion_campos() +
           seccion_tablas() + seccion_progreso() + seccion_desplazadores() + seccion_pestanas() +
           seccion_menus() + seccion_avisos();
}

PrecargaDeFuentes::PrecargaDeFuentes() {
#if defined(__linux__)
    // Fontconfig's start-up runs on a thread of its own while the caller goes on. A jthread joins
    // when destroyed, so the end of this object waits for FcInit to finish. On other platforms the
    // constructor does nothing.
    hilo_ = std::jthread([] { FcInit(); });
#endif
}

// Looks for the catalogue in the folder of Qt's own translations. False means that it could not be
// loaded or installed; aplicar ignores the answer, and the application then starts with Qt's texts
// untranslated.
bool poner_en_castellano(QApplication& app) {
    return detalle::instalar_catalogo(app, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

void aplicar(QApplication& app, const QVariant& factor) {
    // Without a factor the one in force stays: a preference read before the window exists must
    // not be lost here.
    if (!sin_valor(factor)) {
        // Set before the sheet is built below, because the sizes written into it are computed from
        // the factor in force.
        escala::fijar_factor(factor);
    }
    poner_en_castellano(app);
    // The measure in TAM_CASILLA belongs to this style; with another one the check boxes would
    // have to be measured again.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setApplicationName(QString::fromUtf8(manual::APP_NOMBRE));
    QApplication::setOrganizationName(QString::fromUtf8(manual::APP_EMPRESA));
    QApplication::setFont(Fuente::cuerpo());
    app.setStyleSheet(hoja_de_estilos());
    // Without the file the application's icon is left as it was. Ventana looks at that icon first
    // when it is constructed, so setting it here spares each window from reading the file again.
    if (manual::activo_disponible(manual::ICONO())) {
        QApplication::setWindowIcon(icono_de_marca());
    }
}

// Changes the letter size of a running application and returns the factor that fijar_factor
// reports. Unlike aplicar, it passes the factor on even when it holds no value. The order is
// factor, font, sheet and then widgets, since each step relies on the ones before it.
double reaplicar(QApplication& app, const QVariant& factor) {
    const double en_vigor = escala::fijar_factor(factor);
    QApplication::setFont(Fuente::cuerpo());
    app.setStyleSheet(hoja_de_estilos());
    // A widget's reestilar may delete widgets of the list; those are skipped.
    const QWidgetList todos = QApplication::allWidgets();
    // A QPointer turns null when its widget is destroyed, whereas the plain pointers of the list
    // would be left dangling.
    std::vector<QPointer<QWidget>> vivos(todos.begin(), todos.end());
    for (const QPointer<QWidget>& widget : vivos) {
        if (widget.isNull()) {
            continue;
        }
        // The pointer is tested on both sides of this call: an earlier widget's reestilar may have
        // deleted this one, and its own may delete it too.
        reestilar_si_puede(widget.data());
        if (widget.isNull()) {
            continue;
        }
        QStyle* estilo = widget->style();
        // Taking the style off and putting it on again makes Qt match the sheet's selectors
        // afresh, including those that depend on properties. It comes after reestilar, so that
        // changes made there are taken into account.
        estilo->unpolish(widget.data());
        estilo->polish(widget.data());
        widget->update();
    }
    return en_vigor;
}

void agrandar_con_la_letra(QDialog& dialogo) {
    // The size hint depends on font and padding, which the sheet gives only when the dialog is
    // polished.
    dialogo.ensurePolished();
    QSize pedido = detalle::a_la_letra(dialogo.sizeHint());
    // Room is left for the frame, which the window manager adds only once it is shown.
    if (const auto disponible = detalle::area_disponible(&dialogo)) {
        // Nine tenths of the area on each side: 1920 x 1040 leaves at most 1728 x 936.
        pedido = pedido.boundedTo(disponible->size() * 9 / 10);
    }
    // Expanded to the present size last, so the dialog grows or stays but does not shrink, even if
    // it already exceeded the nine tenths.
    dialogo.resize(pedido.expandedTo(dialogo.size()));
}

namespace detalle {

bool instalar_catalogo(QApplication& app, const QString& carpeta) {
    // Owned by the application: a translator that dies with this call would be removed again and
    // Qt's texts would silently go back to English.
    auto* traductor = new QTranslator(&app);
    // On failure the translator is deleted at once; as a child of the application it would
    // otherwise linger until the program ends.
    if (!traductor->load(QStringLiteral("qtbase_es"), carpeta)) {
        delete traductor;
        return false;
    }
    return QCoreApplication::installTranslator(traductor);
}

// Ink that stays under the ascent needs no room: a top of -10 with an ascent of 12 gives -2,
// raised to 0.
int desborde(int tope_de_tinta, int ascenso) {
    return std::max(0, -tope_de_tinta - ascenso);
}

// Computes minimum, size and position without touching a window. In an area of 1000 x 600 at the
// origin, a wish for 1200 x 500 with a minimum of 420 x 280 becomes 1000 x 500 at x 0 and y (600 -
// 500) / 3 = 33: centred across, with a third of the free height above.
Encaje encaje_en(const std::optional<QRect>& disponible, QSize deseado, QSize minimo) {
    // With no known area there is nothing to cut to or to place in: the wish is only raised to the
    // minimum, and the empty position tells encajar not to move the window.
    if (!disponible) {
        return {.minimo = minimo,
                .tamano = {std::max(minimo.width(), deseado.width()),
                           std::max(minimo.height(), deseado.height())},
                .posicion = std::nullopt};
    }
    const int ancho_util = disponible->width();
    const int alto_util = disponible->height();
    const QSize minimo_posible{std::min(minimo.width(), ancho_util),
                               std::min(minimo.height(), alto_util)};
    // The wish is cut to the area and then raised to the minimum. That minimum was itself cut to
    // the area just before, so it cannot push the size out again.
    const QSize tamano{std::max(minimo_posible.width(), std::min(deseado.width(), ancho_util)),
                       std::max(minimo_posible.height(), std::min(deseado.height(), alto_util))};
    // Both differences are never negative: the size never exceeds the area.
    const QPoint posicion{disponible->x() + (ancho_util - tamano.width()) / 2,
                          disponible->y() + std::max(0, alto_util - tamano.height()) / 3};
    return {.minimo = minimo_posible, .tamano = tamano, .posicion = posicion};
}

QSize a_la_letra(QSize tamano) {
    return {escala::escalar(tamano.width()), escala::escalar(tamano.height())};
}

// Widths are those of the content and x is that of the frame, so the borders are counted apart. In
// an area 1000 wide from 0, a frame at 300 and 810 wide around a content of 800, asked for 950,
// has borders of 10: the content gets 950 and x moves to 1000 - 960 = 40. The content is not
// narrowed below its present width, and if the frame cannot fit, its left edge stays at the
// area's.
Ensanche ensanche_en(const QRect& disponible, const QRect& marco, int ancho_actual, int pedido) {
    const int bordes = std::max(0, marco.width() - ancho_actual);
    const int ancho = std::max(ancho_actual, std::min(pedido, disponible.width() - bordes));
    const int x_mas_a_la_derecha = disponible.x() + disponible.width() - (ancho + bordes);
    return {.ancho = ancho, .x = std::max(disponible.x(), std::min(marco.x(), x_mas_a_la_derecha))};
}

// The area without task bars and panels, on the window's own screen or else the primary one. It is
// empty when there is no screen, and callers must then do without placing.
std::optional<QRect> area_disponible(const QWidget* ventana) {
    const QScreen* pantalla = ventana->screen();
    if (pantalla == nullptr) {
        pantalla = QGuiApplication::primaryScreen();
    }
    return pantalla != nullptr ? std::optional<QRect>(pantalla->availableGeometry()) : std::nullopt;
}

void encajar(QWidget* ventana, QSize deseado, QSize minimo) {
    const auto disponible = area_disponible(ventana);
    const Encaje encaje = encaje_en(disponible, deseado, minimo);
    // The minimum goes first because Qt holds resize to the minimum in force: a larger one left
    // from before would keep the window from taking the smaller size.
    ventana->setMinimumSize(encaje.minimo);
    ventana->resize(encaje.tamano);
    if (encaje.posicion) {
        ventana->move(*encaje.posicion);
    }
}

QIcon icono_de_archivo(const std::filesystem::path& ruta) {
    // QString stores UTF-16, so the path is handed over in that form and not through a narrow
    // string, which on Windows can lose characters.
    const QString como_texto = QString::fromStdU16String(ruta.u16string());
    std::vector<icono::Imagen> imagenes;
    try {
        imagenes = icono::imagenes_del_ico(ruta);
    } catch (const std::exception&) {
        // A file that cannot be split into images goes to Qt by its path, which then tries its own
        // readers.
        return QIcon(como_texto);
    }
    QIcon resultado;
    for (const icono::Imagen& imagen : imagenes) {
        const std::optional<QImage> decodificada = decodificar(imagen);
        if (!decodificada) {
            // One undecodable image gives up those already decoded: Qt reads the whole file
            // instead, and the icon is not left with some of its sizes only.
            return QIcon(como_texto);
        }
        // Each image keeps its own size within the icon, so Qt can choose the closest one for a
        // title bar or a task switcher.
        resultado.addPixmap(QPixmap::fromImage(*decodificada));
    }
    return resultado;
}

}  // namespace detalle

// The base size is kept unscaled, so that each change of letters is computed from it and
// enlargements do not multiply. The content widget and its layout are made here without margins or
// spacing; whoever fills the window decides on them.
Ventana::Ventana(const QString& modulo, const QString& version, const MedidasVentana& medidas)
    : QMainWindow(nullptr),
      centro_(new QWidget(this)),
      cuerpo_(new QVBoxLayout(centro_)),
      tamano_base_(medidas.ancho, medidas.alto) {
    setWindowTitle(manual::titulo_ventana(modulo, version));
    // The application's icon, when dressed with it, is the same file already read.
    if (!QApplication::windowIcon().isNull()) {
        setWindowIcon(QApplication::windowIcon());
    } else if (manual::activo_disponible(manual::ICONO())) {
        setWindowIcon(icono_de_marca());
    }
    cuerpo_->setContentsMargins(0, 0, 0, 0);
    cuerpo_->setSpacing(0);
    setCentralWidget(centro_);
    // Larger letters need as much more room; the available area still bounds the window.
    detalle::encajar(this, detalle::a_la_letra(tamano_base_), medidas.minimo);
    // Read after encajar, which may have cut the minimum to the screen. ensanchar_hasta later
    // raises the window's minimum and needs this first value as its floor.
    minimo_propio_ = minimumWidth();
}

// Has the name and the empty argument list that reestilar_si_puede looks up. Each side only grows:
// if the scaled base is 1000 x 750, a window of 1100 x 700 becomes 1100 x 750, and going back to
// smaller letters leaves it at that size.
void Ventana::reestilar() {
    const QSize crecido = size().expandedTo(detalle::a_la_letra(tamano_base_));
    if (crecido != size()) {
        resize(crecido);
        // Inside the area at once: a dialog centred on the window may open before the widgets
        // have all been dressed, and the fit that follows them.
        caber();
    }
    // Asked for even when the size stayed the same: the widgets inside may still have to be
    // dressed, and only then is the width they need known.
    caber_en_cuanto_pueda();
}

void Ventana::ensanchar_hasta(int ancho) {
    const auto disponible = detalle::area_disponible(this);
    if (!disponible) {
        // Without a known area the width has no upper limit, but the window is still only widened.
        if (ancho > width()) {
            resize(ancho, height());
        }
        return;
    }
    const QRect marco = frameGeometry();
    const detalle::Ensanche ensanche = detalle::ensanche_en(*disponible, marco, width(), ancho);
    // Before the window is shown the width also becomes its minimum, which a window manager
    // honours when it maps the window; once shown, a platform may refuse new size hints.
    if (!isVisible()) {
        // Counted from the window's first minimum, not from the present one, so a later and
        // smaller request can lower it again. With a floor of 640, a request for 900 where 850
        // fits gives 850, and a request for 500 gives 640.
        setMinimumWidth(std::max(minimo_propio_, std::min(ancho, ensanche.ancho)));
    }
    if (ensanche.ancho > width()) {
        resize(ensanche.ancho, height());
    }
    // Only the horizontal position changes here; caber takes care of the vertical one.
    if (ensanche.x != marco.x()) {
        move(ensanche.x, marco.y());
    }
}

bool Ventana::event(QEvent* evento) {
    const bool atendido = QMainWindow::event(evento);
    const auto tipo = evento->type();
    bool pedir = tipo == QEvent::Show;
    // The window manager may add or alter the frame after the window is shown, and that shows as a
    // change in the border sizes. Comparing them with the last ones keeps an ordinary drag or
    // resize by the user, where the borders stay equal, from asking for a new fit.
    if ((tipo == QEvent::Move || tipo == QEvent::Resize) && isVisible()) {
        const QSize bordes = frameGeometry().size() - size();
        pedir = bordes != bordes_conocidos_;
        bordes_conocidos_ = bordes;
    }
    if (pedir) {
        caber_en_cuanto_pueda();
    }
    return atendido;
}

void Ventana::caber_en_cuanto_pueda() {
    // Several requests in a row end in a single fit, since one already queued will see the final
    // state.
    if (caber_pendiente_) {
        return;
    }
    // After the current event has run its course: the window manager's own placement, or every
    // other widget dressed at a new letter size, comes first.
    caber_pendiente_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered before the call, so that a request raised while caber runs is queued and not
            // swallowed. The window is also the context object of the queued call, which Qt drops
            // if the window is destroyed first.
            caber_pendiente_ = false;
            caber();
        },
        Qt::QueuedConnection);
}

void Ventana::caber() {
    // Polishing and activating the layout bring the size hints up to date; otherwise the next
    // measure could still be that of the old letters.
    ensurePolished();
    if (layout() != nullptr) {
        layout()->activate();
    }
    // Widening comes first, since it may change both the size and the position that the following
    // steps read.
    ensanchar_hasta(minimumSizeHint().width());
    const auto disponible = detalle::area_disponible(this);
    if (!disponible) {
        return;
    }
    const QRect marco = frameGeometry();
    const int bordes_de_lado = marco.width() - width();
    if (marco.width() > disponible->width()) {
        // Narrowed so that the frame fits the area, but not below the minimum: a window whose
        // minimum is wider stays too wide.
        resize(std::max(minimumWidth(), disponible->width() - bordes_de_lado), height());
    }
    const int bordes = marco.height() - height();
    if (marco.height() > disponible->height()) {
        resize(width(), std::max(minimumHeight(), disponible->height() - bordes));
    }
    // The height is read again because it may just have been reduced, while the borders are those
    // measured before the change.
    const int alto_del_marco = height() + bordes;
    // In an area from 0 to 1000, a frame 800 high at 300 moves up to 200. If it is higher than the
    // area the outer max wins, so the title bar stays in sight and the lower edge is what falls
    // outside.
    const int y =
        std::max(disponible->y(),
                 std::min(marco.y(), disponible->y() + disponible->height() - alto_del_marco));
    const int x = std::max(
        disponible->x(), std::min(frameGeometry().x(),
                                  disponible->x() + disponible->width() - frameGeometry().width()));
    // A window that already lies inside is not moved, which leaves the user's placement alone and
    // raises no needless move event.
    if (y != marco.y() || x != frameGeometry().x()) {
        move(x, y);
    }
}

Dialogo::Dialogo(QWidget* padre, const QString& titulo, const MedidasDialogo& medidas)
    : QDialog(padre),
      desplazable_(new QScrollArea(this)),
      interior_(new QWidget),
      cuerpo_(new QVBoxLayout(interior_)) {
    setWindowTitle(QString::fromUtf8(manual::APP_NOMBRE) + QStringLiteral(" \u00B7 ") +
                   manual::titulo_espanol(titulo));
    // Removes the question mark button that Windows can put in a dialog's title bar. It is done
    // before showing, because changing window flags hides a visible window.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* marco = new QVBoxLayout(this);
    marco->setContentsMargins(0, 0, 0, 0);
    marco->addWidget(desplazable_);
    desplazable_->setFrameShape(QFrame::NoFrame);
    desplazable_->setWidgetResizable(true);
    desplazable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area takes ownership of the inner widget, which was created without a parent. Its
    // layout already exists at this point, as Qt asks: a layout added after this call could leave
    // the content invisible.
    desplazable_->setWidget(interior_);
    cuerpo_->setContentsMargins(Espacio::XL, Espacio::LG, Espacio::XL, Espacio::LG);
    cuerpo_->setSpacing(Espacio::MD);
    // A field shown or hidden, or a larger letter, asks the content's layout again.
    interior_->installEventFilter(this);
    // The general minimum does not exceed the size asked for: a dialog of 600 x 250 gets a minimum
    // of 420 x 250, not 420 x 280.
    detalle::encajar(this, {medidas.ancho, medidas.alto},
                     {std::min(MINIMO_DE_DIALOGO.width(), medidas.ancho),
                      std::min(MINIMO_DE_DIALOGO.height(), medidas.alto)});
}

// The content is filled in after the constructor, and at a large letter size it needs more than
// the size asked for: the dialog grows to it before it first appears, and is placed anew.
void Dialogo::setVisible(bool visible) {
    // Only the first showing goes this way. The growth happens while the dialog is still hidden,
    // so that crecer takes the branch that places it anew, and the flag also opens eventFilter to
    // later layout requests.
    if (visible && !crecido_) {
        crecido_ = true;
        crecer();
    }
    QDialog::setVisible(visible);
}

bool Dialogo::eventFilter(QObject* objeto, QEvent* evento) {
    // Requests before the first showing are ignored, because setVisible measures the finished
    // content anyway. While one growth is queued, further requests add nothing. The event itself
    // still goes on to the content through the base class.
    if (objeto == interior_ && evento->type() == QEvent::LayoutRequest && crecido_ &&
        !crecer_pendiente_) {
        // After the layout has answered the request, not in the middle of it.
        crecer_pendiente_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                crecer_pendiente_ = false;
                crecer();
            },
            Qt::QueuedConnection);
    }
    return QDialog::eventFilter(objeto, evento);
}

void Dialogo::crecer() {
    // The dialog and its content are polished and the layout activated before measuring, so that
    // the hints reflect the sheet's present letters and paddings.
    ensurePolished();
    interior_->ensurePolished();
    cuerpo_->activate();
    const auto disponible = detalle::area_disponible(this);
    const QSize bordes = frameGeometry().size() - size();
    // The largest content size whose frame still fits the area; without a known area, Qt's own
    // limit for widgets stands in.
    const QSize cabe =
        disponible ? disponible->size() - bordes : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize minimo_del_contenido = cuerpo_->totalMinimumSize();
    // At least the present width and the content's hint, at most what fits, so the dialog does not
    // narrow except to stay within the area.
    const int ancho = std::min(cabe.width(), std::max(width(), cuerpo_->totalSizeHint().width()));
    int alto_del_contenido = cuerpo_->totalSizeHint().height();
    // Wrapped text gets taller as it gets narrower, so its height is asked at the width just
    // decided and not at the hint's.
    if (cuerpo_->hasHeightForWidth()) {
        alto_del_contenido = std::max(alto_del_contenido, cuerpo_->totalHeightForWidth(ancho));
    }
    // Content taller than the area scrolls, and its bar takes width beside it.
    int ancho_con_barra = ancho;
    if (alto_del_contenido > cabe.height()) {
        ancho_con_barra =
            std::min(cabe.width(), ancho + desplazable_->verticalScrollBar()->sizeHint().width());
    }
    // With room for 1000 x 700, a present width of 500, content of 600 x 900 and a bar 10 wide,
    // the result is 610 x 700, and the remaining height is reached by scrolling.
    const QSize deseado(ancho_con_barra,
                        std::min(cabe.height(), std::max(height(), alto_del_contenido)));
    // Only the width follows the content's minimum. The height is left as it was, since the
    // vertical scroll bar covers what does not fit, and the whole is bounded to the area.
    const QSize minimo =
        minimumSize().expandedTo(QSize(minimo_del_contenido.width(), 0)).boundedTo(cabe);
    // A dialog not yet visible is placed from scratch. One already on screen stays where the user
    // has it and, further down, is only moved as far as needed to remain inside.
    if (!isVisible()) {
        detalle::encajar(this, deseado, minimo);
        return;
    }
    setMinimumSize(minimo);
    resize(deseado);
    if (disponible) {
        const QRect marco = frameGeometry();
        // QRect's right() is the last column inside, x + width - 1, so adding 1 gives the edge
        // from which the frame's width is subtracted. The same holds for bottom() below. A frame
        // larger than the area is aligned to its left and top.
        const int x =
            std::max(disponible->x(), std::min(marco.x(), disponible->right() + 1 - marco.width()));
        const int y = std::max(disponible->y(),
                               std::min(marco.y(), disponible->bottom() + 1 - marco.height()));
        if (x != marco.x() || y != marco.y()) {
            move(x, y);
        }
    }
}

}  // namespace vendrasil_ui::tema
