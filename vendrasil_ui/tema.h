#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QIcon>
#include <QLatin1String>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QScrollArea>
#include <QSize>
#include <QString>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>
#include <array>
#include <filesystem>
#include <optional>
#include <thread>

// The house theme of a Qt application: its style sheet, the dressing of the application, and the
// base window and dialog.
namespace vendrasil_ui::tema {

// The house style sheet, built afresh at every call from the roles and the letter-size factor in
// force. It can be built before any Qt application exists; the room for accents is then 0.
[[nodiscard]] QString hoja_de_estilos();

// How far, in whole pixels, the ink of the accented capitals of a family in bold at a size rises
// above the font's ascent line; never negative. Without a GUI application, or for a size that is
// not a positive number, 0.
[[nodiscard]] int sitio_para_las_tildes(const QString& familia, double puntos);

// Has the system's font configuration read on a thread of its own. On Linux the first text Qt
// measures has fontconfig parse its configuration files and load its caches, some 5 ms that
// would delay the first window on the main thread; made just before the application, the reading
// overlaps with the application's connection to the display. The destructor joins it: let it go
// once the application exists, before any text is measured. Elsewhere, nothing.
class PrecargaDeFuentes {
  public:
    PrecargaDeFuentes();

  private:
    std::jthread hilo_;
};

// Installs Qt's own Spanish catalogue from the folder where Qt keeps its translations, so that the
// buttons and menus Qt supplies speak Spanish. False when the catalogue could not be loaded; then
// nothing is installed and Qt's texts stay English.
bool poner_en_castellano(QApplication& app);

// Dresses the application once, before any window exists: letter-size factor (when one is given;
// any value fijar_factor reads), Qt's Spanish, the Fusion style, the application and organisation
// names, the body font, the house style sheet and, when the file is there, the brand icon.
void aplicar(QApplication& app, const QVariant& factor = QVariant());

// Changes the letter size while the application runs: new factor, body font and sheet, then every
// widget that offers reestilar has it called, and every widget is polished again and repainted.
// Returns the factor left in force.
double reaplicar(QApplication& app, const QVariant& factor);

// A dialog of Qt's own making (its file dialog where the system offers none) asks for a size made
// for small letters: this gives it as much more room as the letters in force have, within its
// screen. A dialog the system draws itself is not affected.
void agrandar_con_la_letra(QDialog& dialogo);

struct MedidasVentana {
    int ancho = 1180;
    int alto = 800;
    QSize minimo{900, 620};
};

// The main window of an application of the family: the brand's title and icon, fitted to the
// screen and placed on it, with an empty vertical layout, cuerpo, that touches the window's edges.
// It draws no header, menu or status bar and does not show itself.
class Ventana : public QMainWindow {
    Q_OBJECT

  public:
    // modulo: the words of the title after the application's name and version.
    Ventana(const QString& modulo, const QString& version, const MedidasVentana& medidas = {});

    [[nodiscard]] QWidget* centro() const { return centro_; }
    [[nodiscard]] QVBoxLayout* cuerpo() const { return cuerpo_; }

    // Makes the window at least `ancho` wide, never beyond its screen's available area: it
    // widens to the right and moves left when the right edge would leave the area. That width
    // becomes the window's minimum, so a window manager keeps it. Never narrows the window.
    void ensanchar_hasta(int ancho);

    // Called when the letter size changes while the application runs: the window grows to the
    // size it would open with at the new letter size, never shrinks, and is fitted again inside
    // its screen's available area.
    Q_INVOKABLE void reestilar();

  protected:
    // Once shown, and whenever a window manager adds or changes its frame, the window is fitted
    // again: as wide as its content needs and, frame included, inside the available area.
    bool event(QEvent* evento) override;

  private:
    void caber();
    void caber_en_cuanto_pueda();

    QWidget* centro_;
    QVBoxLayout* cuerpo_;
    // The size the window was made for at the smallest letter size.
    QSize tamano_base_;
    QSize bordes_conocidos_;
    bool caber_pendiente_ = false;
    // The minimum width the window was made with, clipped to its screen.
    int minimo_propio_ = 0;
};

struct MedidasDialogo {
    int ancho = 760;
    int alto = 520;
};

// A secondary window: titled with the application's name and its own title in Spanish sentence
// case, without a context-help button, fitted and placed on its screen like a main window (not
// over its parent), never demanding more than 420 by 280 pixels. Its content grows it, within
// the screen's available area: when it is first shown and whenever the content's size hint
// changes afterwards (a field revealed, a larger letter size), so that nothing is cut; content
// taller than the area scrolls. Run it with exec.
class Dialogo : public QDialog {
    Q_OBJECT

  public:
    Dialogo(QWidget* padre, const QString& titulo, const MedidasDialogo& medidas = {});

    // The layout of the scrolled content, with the dialog's margins and spacing.
    [[nodiscard]] QVBoxLayout* cuerpo() const { return cuerpo_; }

    void setVisible(bool visible) override;

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    // Grows the dialog to what its content asks for now, within the available area; a shown
    // dialog keeps its place unless the area needs it moved.
    void crecer();

    QScrollArea* desplazable_;
    QWidget* interior_;
    QVBoxLayout* cuerpo_;
    bool crecido_ = false;
    bool crecer_pendiente_ = false;
};

// The button variants the sheet styles, the one list the buttons check theirs against.
inline constexpr std::array<QLatin1String, 6> VARIANTES_DE_BOTON{
    QLatin1String("primario"), QLatin1String("exito"),    QLatin1String("peligro"),
    QLatin1String("neutro"),   QLatin1String("fantasma"), QLatin1String("sobre-acento")};

namespace detalle {

// Loads "qtbase_es" from carpeta into a translator owned by the application and installs it.
bool instalar_catalogo(QApplication& app, const QString& carpeta);

// The overflow of ink whose top lies tope_de_tinta pixels from the baseline (negative above it)
// over an ascent: 0 when the ink stays inside.
[[nodiscard]] int desborde(int tope_de_tinta, int ascenso);

// A window's size at the smallest letter size, enlarged as its letters are by the factor in force.
[[nodiscard]] QSize a_la_letra(QSize tamano);

// Where a top-level window goes: the minimum it may ask for, its size and its position. Without
// a screen the window keeps the wanted sizes and no position.
struct Encaje {
    QSize minimo;
    QSize tamano;
    std::optional<QPoint> posicion;

    friend bool operator==(const Encaje&, const Encaje&) = default;
};

// Fits a window of the wanted size and minimum into the available area of a screen: the minimum
// is clipped to the area, the size clamped between it and the area, and the window centred
// horizontally a third of the free height from the top.
[[nodiscard]] Encaje encaje_en(const std::optional<QRect>& disponible, QSize deseado, QSize minimo);

// The widening of a window whose frame is `marco` and whose content is `ancho_actual` wide, to
// a content width of `pedido`: the content width it gets (never above what the available area
// holds, never below the current one) and the frame's new left edge, which moves left only as
// far as the area needs and never past its left edge.
struct Ensanche {
    int ancho;
    int x;

    friend bool operator==(const Ensanche&, const Ensanche&) = default;
};
[[nodiscard]] Ensanche ensanche_en(const QRect& disponible, const QRect& marco, int ancho_actual,
                                   int pedido);

// The available area of the screen a top-level widget reports as its own, else of the primary
// screen; none without a screen.
[[nodiscard]] std::optional<QRect> area_disponible(const QWidget* ventana);

// The icon of an .ico file, every image of it. The PNG and 32-bit images an icon is made of are
// decoded here, without Qt's image plugins; a file with any other kind, or that cannot be read,
// is left whole to Qt's reader.
[[nodiscard]] QIcon icono_de_archivo(const std::filesystem::path& ruta);

// Sets the minimum size, the size and the position of a top-level widget, in that order, on the
// screen it reports as its own, else on the primary screen.
void encajar(QWidget* ventana, QSize deseado, QSize minimo);

}  // namespace detalle

}  // namespace vendrasil_ui::tema
