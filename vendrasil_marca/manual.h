#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "plataforma/utf8.h"
#include "vendrasil/ajustes_compilacion.h"

// The brand manual in code: every colour, size, institutional text and asset of the family comes
// from here. The colour arithmetic is constexpr, so the palette below is computed by the compiler
// from the two fixed colours of the manual.
namespace vendrasil_marca::manual {

// A colour in the one form colours travel in: "#" and six upper-case hexadecimal digits.
class ColorHex {
  public:
    constexpr ColorHex(int rojo, int verde, int azul)
        : cifras_{'#',
                  cifra(rojo / 16),
                  cifra(rojo % 16),
                  cifra(verde / 16),
                  cifra(verde % 16),
                  cifra(azul / 16),
                  cifra(azul % 16),
                  '\0'} {}

    [[nodiscard]] constexpr std::string_view texto() const { return {cifras_.data(), 7}; }
    // NOLINTNEXTLINE(google-explicit-constructor): a colour is read wherever a text is.
    constexpr operator std::string_view() const { return texto(); }
    [[nodiscard]] QString qstring() const { return QString::fromLatin1(cifras_.data(), 7); }

    friend constexpr bool operator==(const ColorHex&, const ColorHex&) = default;
    friend constexpr bool operator==(const ColorHex& color, std::string_view texto) {
        return color.texto() == texto;
    }

  private:
    static constexpr char cifra(int valor) {
        return static_cast<char>(valor < 10 ? '0' + valor : 'A' + (valor - 10));
    }

    std::array<char, 8> cifras_;
};

namespace detalle {

// The three channels of a colour, 0 to 255.
struct Componentes {
    int rojo;
    int verde;
    int azul;
    friend constexpr bool operator==(const Componentes&, const Componentes&) = default;
};

// Throws std::invalid_argument naming the colour text exactly as it was passed.
[[noreturn]] void lanzar_color_no_valido(std::string_view argumento);

constexpr int valor_hexadecimal(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Whether the trimmed text is "#" and exactly 3 or 6 hexadecimal digits.
constexpr bool tiene_forma_de_color(std::string_view texto) {
    if ((texto.size() != 4 && texto.size() != 7) || texto.front() != '#') {
        return false;
    }
    return std::all_of(texto.begin() + 1, texto.end(),
                       [](char c) { return valor_hexadecimal(c) >= 0; });
}

// The channels of a colour text ("#RGB" or "#RRGGBB", either case, blanks at the ends ignored).
constexpr Componentes componentes(std::string_view color) {
    const std::string_view limpio = plataforma::utf8::recortar(color);
    if (!tiene_forma_de_color(limpio)) {
        lanzar_color_no_valido(color);
    }
    const auto canal = [&](int i) {
        if (limpio.size() == 4) {
            return valor_hexadecimal(limpio[1 + i]) * 17;
        }
        return valor_hexadecimal(limpio[1 + 2 * i]) * 16 + valor_hexadecimal(limpio[2 + 2 * i]);
    };
    return {canal(0), canal(1), canal(2)};
}

// WCAG 2.0 relative luminance.
[[nodiscard]] double luminancia(std::string_view color);

// Nearest integer of a channel value in [0, 255], an exact half going to the even neighbour.
constexpr int redondear_a_par(double x) {
    const auto entero = static_cast<int>(x);
    const double resto = x - entero;
    if (resto > 0.5 || (resto == 0.5 && entero % 2 != 0)) {
        return entero + 1;
    }
    return entero;
}

constexpr ColorHex leer(std::string_view color) {
    const Componentes c = componentes(color);
    return {c.rojo, c.verde, c.azul};
}

}  // namespace detalle

// WCAG 2.0 contrast ratio of two colours, 1 to 21, the same in either order.
[[nodiscard]] double contraste(std::string_view uno, std::string_view otro);

// Mixes base towards hacia; proporcion is how much of hacia enters, clamped to [0, 1] (a
// proportion that is not a number counts as 1). Each channel rounds half to even.
constexpr ColorHex mezcla(std::string_view base, std::string_view hacia, double proporcion) {
    const detalle::Componentes a = detalle::componentes(base);
    const detalle::Componentes b = detalle::componentes(hacia);
    const double p = std::max(0.0, std::min(1.0, proporcion));
    const auto canal = [p](int de_base, int de_hacia) {
        const double resto = 1.0 - p;
        const double parte_base = de_base * resto;
        const double parte_hacia = de_hacia * p;
        return detalle::redondear_a_par(parte_base + parte_hacia);
    };
    return {canal(a.rojo, b.rojo), canal(a.verde, b.verde), canal(a.azul, b.azul)};
}

// Fixed colours: white background and the petrol-blue accent.
inline constexpr ColorHex BLANCO = detalle::leer("#FFFFFF");
inline constexpr ColorHex NEGRO = detalle::leer("#000000");
inline constexpr ColorHex COLOR_FONDO = BLANCO;
inline constexpr ColorHex COLOR_ACENTO = detalle::leer("#006666");

namespace detalle {

// A raw status hue tinted towards the accent and darkened a little.
constexpr ColorHex senal(std::string_view base) {
    return mezcla(mezcla(base, COLOR_ACENTO, 0.12), NEGRO, 0.08);
}

}  // namespace detalle

// The accent family.
inline constexpr ColorHex ACENTO_VIVO = mezcla(COLOR_ACENTO, BLANCO, 0.18);
inline constexpr ColorHex ACENTO_OSCURO = mezcla(COLOR_ACENTO, NEGRO, 0.25);
inline constexpr ColorHex ACENTO_PROFUNDO = mezcla(COLOR_ACENTO, NEGRO, 0.5);
inline constexpr ColorHex ACENTO_BORDE = mezcla(COLOR_ACENTO, BLANCO, 0.7);
inline constexpr ColorHex ACENTO_CLARO = mezcla(COLOR_ACENTO, BLANCO, 0.9);
inline constexpr ColorHex SUPERFICIE = mezcla(COLOR_ACENTO, BLANCO, 0.96);
inline constexpr ColorHex BORDE = mezcla(COLOR_ACENTO, BLANCO, 0.85);

// Greys.
inline constexpr ColorHex TEXTO = mezcla(NEGRO, BLANCO, 0.1);
inline constexpr ColorHex TEXTO_SUAVE = mezcla(NEGRO, BLANCO, 0.35);
inline constexpr ColorHex TEXTO_TENUE = mezcla(NEGRO, BLANCO, 0.44);
inline constexpr ColorHex DESACTIVADO = mezcla(NEGRO, BLANCO, 0.75);

// Status colours, their soft backgrounds and their pressed forms.
inline constexpr ColorHex OK = detalle::senal("#1B7F4B");
inline constexpr ColorHex AVISO = detalle::senal("#B26A00");
inline constexpr ColorHex ERROR = detalle::senal("#B3261E");
inline constexpr ColorHex OK_FONDO = mezcla(OK, BLANCO, 0.9);
inline constexpr ColorHex AVISO_FONDO = mezcla(AVISO, BLANCO, 0.9);
inline constexpr ColorHex ERROR_FONDO = mezcla(ERROR, BLANCO, 0.9);
inline constexpr ColorHex OK_PULSADO = mezcla(OK, NEGRO, 0.15);
inline constexpr ColorHex AVISO_PULSADO = mezcla(AVISO, NEGRO, 0.15);
inline constexpr ColorHex ERROR_PULSADO = mezcla(ERROR, NEGRO, 0.15);

// Text on the accent and the highlighter. The faint one is white mixed towards the accent.
inline constexpr ColorHex SOBRE_ACENTO = COLOR_FONDO;
inline constexpr ColorHex SOBRE_ACENTO_TENUE = mezcla(BLANCO, COLOR_ACENTO, 0.2);
inline constexpr ColorHex MARCADOR_FONDO = mezcla("#FFE08A", COLOR_ACENTO, 0.06);
inline constexpr ColorHex MARCADOR_TEXTO = mezcla(MARCADOR_FONDO, NEGRO, 0.68);

struct ColorConNombre {
    std::string_view nombre;
    ColorHex valor;
};

// Every colour of the brand under the name of its constant. BLANCO and SOBRE_ACENTO are not
// listed: their value is already here as COLOR_FONDO.
inline constexpr std::array<ColorConNombre, 26> PALETA{{
    {"COLOR_FONDO", COLOR_FONDO},
    {"COLOR_ACENTO", COLOR_ACENTO},
    {"ACENTO_VIVO", ACENTO_VIVO},
    {"ACENTO_OSCURO", ACENTO_OSCURO},
    {"ACENTO_PROFUNDO", ACENTO_PROFUNDO},
    {"ACENTO_BORDE", ACENTO_BORDE},
    {"ACENTO_CLARO", ACENTO_CLARO},
    {"SUPERFICIE", SUPERFICIE},
    {"BORDE", BORDE},
    {"TEXTO", TEXTO},
    {"TEXTO_SUAVE", TEXTO_SUAVE},
    {"TEXTO_TENUE", TEXTO_TENUE},
    {"DESACTIVADO", DESACTIVADO},
    {"OK", OK},
    {"AVISO", AVISO},
    {"ERROR", ERROR},
    {"OK_FONDO", OK_FONDO},
    {"AVISO_FONDO", AVISO_FONDO},
    {"ERROR_FONDO", ERROR_FONDO},
    {"OK_PULSADO", OK_PULSADO},
    {"AVISO_PULSADO", AVISO_PULSADO},
    {"ERROR_PULSADO", ERROR_PULSADO},
    {"SOBRE_ACENTO_TENUE", SOBRE_ACENTO_TENUE},
    {"MARCADOR_FONDO", MARCADOR_FONDO},
    {"MARCADOR_TEXTO", MARCADOR_TEXTO},
    {"NEGRO", NEGRO},
}};

// The only interface elements whose background may be the accent. Declarative: nothing reads it.
inline constexpr std::array<std::string_view, 6> ACENTO_PERMITIDO_DE_FONDO{
    "botón principal", "cintillo de cabecera",    "barra de progreso",
    "chip de estado",  "franja lateral de aviso", "fila de cabecera de tabla",
};

struct ParDeTexto {
    std::string_view etiqueta;
    ColorHex texto;
    ColorHex fondo;
};

// The declared pairs of text and background colour; each must reach CONTRASTE_MINIMO.
inline constexpr std::array<ParDeTexto, 23> PARES_DE_TEXTO{{
    {"TEXTO", TEXTO, COLOR_FONDO},
    {"TEXTO_SUAVE", TEXTO_SUAVE, COLOR_FONDO},
    {"TEXTO_TENUE", TEXTO_TENUE, COLOR_FONDO},
    {"COLOR_ACENTO", COLOR_ACENTO, COLOR_FONDO},
    {"ACENTO_OSCURO", ACENTO_OSCURO, COLOR_FONDO},
    {"OK", OK, COLOR_FONDO},
    {"AVISO", AVISO, COLOR_FONDO},
    {"ERROR", ERROR, COLOR_FONDO},
    {"TEXTO sobre SUPERFICIE", TEXTO, SUPERFICIE},
    {"TEXTO_TENUE sobre SUPERFICIE", TEXTO_TENUE, SUPERFICIE},
    {"OK sobre OK_FONDO", OK, OK_FONDO},
    {"AVISO sobre AVISO_FONDO", AVISO, AVISO_FONDO},
    {"ERROR sobre ERROR_FONDO", ERROR, ERROR_FONDO},
    {"ACENTO_OSCURO sobre ACENTO_CLARO", ACENTO_OSCURO, ACENTO_CLARO},
    {"COLOR_FONDO sobre COLOR_ACENTO", COLOR_FONDO, COLOR_ACENTO},
    {"SOBRE_ACENTO_TENUE sobre COLOR_ACENTO", SOBRE_ACENTO_TENUE, COLOR_ACENTO},
    {"COLOR_FONDO sobre ACENTO_VIVO", COLOR_FONDO, ACENTO_VIVO},
    {"SOBRE_ACENTO_TENUE sobre ACENTO_OSCURO", SOBRE_ACENTO_TENUE, ACENTO_OSCURO},
    {"OK_PULSADO", OK_PULSADO, COLOR_FONDO},
    {"AVISO_PULSADO", AVISO_PULSADO, COLOR_FONDO},
    {"ERROR_PULSADO", ERROR_PULSADO, COLOR_FONDO},
    {"MARCADOR_TEXTO sobre MARCADOR_FONDO", MARCADOR_TEXTO, MARCADOR_FONDO},
    {"TEXTO sobre MARCADOR_FONDO", TEXTO, MARCADOR_FONDO},
}};

// The least contrast any declared pair may have (WCAG's figure for normal text).
inline constexpr double CONTRASTE_MINIMO = 4.5;

// Type sizes in points (the user's letter-size factor multiplies them elsewhere) and the grid.
inline constexpr int TAM_H1 = 19;
inline constexpr int TAM_H2 = 14;
inline constexpr int TAM_CUERPO = 10;
inline constexpr int TAM_MINI = 9;
inline constexpr int UNIDAD = 4;
inline constexpr int ESPACIO = UNIDAD * 3;
inline constexpr int RADIO = UNIDAD * 2;

// Institutional texts (UTF-8). The maker's data are settings of the build.
inline constexpr std::string_view APP_NOMBRE = "Vendrasil";
inline constexpr std::string_view APP_EMPRESA = vendrasil::compilacion::APP_EMPRESA;
inline constexpr std::string_view APP_AUTOR = vendrasil::compilacion::APP_AUTOR;
inline constexpr std::string_view APP_TELEFONO = vendrasil::compilacion::APP_TELEFONO;
inline constexpr std::string_view APP_WEB = vendrasil::compilacion::APP_WEB;
inline constexpr std::string_view APP_CORREO = vendrasil::compilacion::APP_CORREO;

// "phone · e-mail · web".
[[nodiscard]] const QString& APP_SOPORTE();
// Four lines, Empresa, Web, Teléfono and Correo, joined by line feeds, none at the end.
[[nodiscard]] const QString& BLOQUE_CONTACTO();
// "company · phone · e-mail · web", one line.
[[nodiscard]] const QString& AVISO_PIE();

// The version of the brand library.
inline constexpr std::string_view VERSION_MARCA = "3.0.0";

// The brand's asset files: the folder "vendrasil_marca/activos" beside the running executable,
// absolute with links resolved. Fixed at first use; whether the files exist is not checked.
[[nodiscard]] const std::filesystem::path& CARPETA_ACTIVOS();
[[nodiscard]] const std::filesystem::path& LOGO();
[[nodiscard]] const std::filesystem::path& SIMBOLO();
[[nodiscard]] const std::filesystem::path& ICONO();

// True exactly when a path is given and names an existing regular file (links followed).
[[nodiscard]] bool activo_disponible(const std::optional<std::filesystem::path>& ruta);

// The text mark, "VENDRASIL": the only stand-in for a logo that cannot be shown.
[[nodiscard]] QString marca_textual();

// Typeface preference chains: the preferred family, then its fall-backs, the most universal last.
// The title family takes a bold weight, given apart because no installed family is called Bold.
inline constexpr std::string_view FUENTE_TITULO = "Bahnschrift";
inline constexpr std::string_view PESO_TITULO = "bold";
inline constexpr std::array<std::string_view, 4> FUENTE_TITULO_RESPALDO{
    "Bahnschrift SemiBold", "Segoe UI Semibold", "Segoe UI", "Calibri"};
inline constexpr std::string_view FUENTE_TEXTO = "Segoe UI";
inline constexpr std::array<std::string_view, 3> FUENTE_TEXTO_RESPALDO{"Segoe UI Variable Text",
                                                                       "Calibri", "Tahoma"};
inline constexpr std::string_view FUENTE_MONO = "Consolas";
inline constexpr std::array<std::string_view, 2> FUENTE_MONO_RESPALDO{"Cascadia Mono",
                                                                      "Courier New"};

// A set of installed font families, compared exactly as the font database writes them.
using Familias = QSet<QString>;

[[nodiscard]] QStringList cadena_titulo();
[[nodiscard]] QStringList cadena_texto();
[[nodiscard]] QStringList cadena_mono();

struct FamiliaYPeso {
    QString familia;
    QString peso;
    friend bool operator==(const FamiliaYPeso&, const FamiliaYPeso&) = default;
};

// The family of a chain to use. Without familias the installed families are asked for (see
// instalar_consulta_de_familias); a set given is used as it is, an empty one meaning "unknown",
// which picks the preferred family.
[[nodiscard]] FamiliaYPeso fuente_titulo(const std::optional<Familias>& familias = std::nullopt);
[[nodiscard]] QString fuente_texto(const std::optional<Familias>& familias = std::nullopt);
[[nodiscard]] QString fuente_mono(const std::optional<Familias>& familias = std::nullopt);

// The font database lives in Qt Gui, which this library does not link. A library that links it
// (the interface kit) installs here how to list the families, under the name of that Qt library;
// the query is asked only while a QGuiApplication exists and never creates one.
using ConsultaDeFamilias = QStringList (*)();
void instalar_consulta_de_familias(std::string_view enlace, ConsultaDeFamilias consulta);

// The Qt libraries asked for font families, the interface kit's first.
inline constexpr std::array<std::string_view, 1> ENLACES_QT{"Qt6Gui"};

namespace detalle {

// The first family of cadena in familias; the first of the chain when nothing is known; the last
// when none is installed.
[[nodiscard]] QString elegir(const QStringList& cadena, const std::optional<Familias>& familias);

// The installed families: cached once an answer is not empty, asked again while it is.
[[nodiscard]] Familias familias_instaladas();
void olvidar_familias();
[[nodiscard]] Familias familias_de_qt();
[[nodiscard]] Familias preguntar_a_qt(std::string_view enlace);
// This build has no second windowing toolkit: always empty.
[[nodiscard]] Familias familias_del_otro_sistema();

// A CSS font stack: names with a blank quoted, then the generic family, bare.
[[nodiscard]] QString pila(const QString& principal, const QStringList& respaldos,
                           const QString& generica);

}  // namespace detalle

// Style variables for the family's web pages: names without the leading "--".
inline constexpr std::array<ColorConNombre, 17> VARIABLES_CSS{{
    {"papel", COLOR_FONDO},
    {"papel-hondo", SUPERFICIE},
    {"cajetin", COLOR_FONDO},
    {"tinta", TEXTO},
    {"tinta-suave", TEXTO_SUAVE},
    {"tinta-tenue", TEXTO_TENUE},
    {"reticula", BORDE},
    {"filo", ACENTO_BORDE},
    {"petroleo", COLOR_ACENTO},
    {"petroleo-alto", ACENTO_OSCURO},
    {"petroleo-lav", ACENTO_CLARO},
    {"ok", OK},
    {"ok-lav", OK_FONDO},
    {"aviso", AVISO},
    {"aviso-lav", AVISO_FONDO},
    {"critico", ERROR},
    {"critico-lav", ERROR_FONDO},
}};

// An ordered map of texts, name to value.
using MapaDeTextos = std::vector<std::pair<QString, QString>>;

// The font stacks: "display", "cuerpo", "util" (the same as "cuerpo") and "mono".
[[nodiscard]] const MapaDeTextos& TIPOGRAFIAS_CSS();

// The declarations to paste inside a page's :root rule, values aligned in one column. A map given
// replaces the brand's, an empty one included; no selector and no braces are written.
[[nodiscard]] QString bloque_css(const QString& sangria = QStringLiteral("    "),
                                 const std::optional<MapaDeTextos>& variables = std::nullopt,
                                 const std::optional<MapaDeTextos>& tipografias = std::nullopt);

// Connector words of a protected phrase: they take a lower-case initial wherever the list writes
// them.
inline constexpr std::array<std::string_view, 6> PREPOSICIONES{"a", "al", "de", "del", "e", "y"};
// Abbreviations kept as typed when they carry a capital after the first word.
inline constexpr std::array<std::string_view, 6> ABREVIATURAS{"art", "art.", "no",
                                                              "no.", "núm",  "núm."};

// Spanish sentence case: the first word with an upper-case initial, every later one lower-case,
// except acronyms, codes, single capitals, capitalised abbreviations and the protected proper-name
// phrases, which get the capitals of the phrase. Only a word's first character ever changes; words
// are what lies between single blanks, and the blanks come back as typed. "" for a blank text.
[[nodiscard]] QString titulo_espanol(const QString& texto);

// The title bar of a main window: "Vendrasil v" + version + " — " + the module in sentence case.
[[nodiscard]] QString titulo_ventana(const QString& modulo, const QString& version);

// Compatibility decomposition without combining marks, in lower case: "Peñón" gives "penon".
[[nodiscard]] QString sin_tildes(const QString& palabra);

namespace detalle {

// One flag per word of a phrase: whether it takes an upper-case initial.
using Patron = QList<bool>;
// Phrase key (accent-free lower-case words, end punctuation stripped) to its capitals.
using TablaDeFrases = QHash<QStringList, Patron>;

// Built from the protected names on first use, safely from any thread, then kept.
[[nodiscard]] const TablaDeFrases& nombres_propios();
// The number of words of the longest phrase key; 1 without phrases.
[[nodiscard]] qsizetype ventana_mayor();
[[nodiscard]] QString mayuscula(const QString& palabra);
[[nodiscard]] QString minuscula(const QString& palabra);
[[nodiscard]] bool es_sigla(const QString& palabra);
// The words of the longest protected phrase starting at i, recapitalised; none when no phrase of
// two words or more starts there.
[[nodiscard]] std::optional<QStringList> nombre_propio_desde(const QStringList& palabras,
                                                             const QStringList& normalizadas,
                                                             qsizetype i);
[[nodiscard]] QString corregir_palabra(const QString& palabra, bool primera);

}  // namespace detalle

}  // namespace vendrasil_marca::manual

namespace vendrasil_marca {
using manual::VERSION_MARCA;
}  // namespace vendrasil_marca
