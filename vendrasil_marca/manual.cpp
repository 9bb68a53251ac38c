/*
 * Turns the brand's compile-time constants into what a running program uses: contact texts, asset
 * paths, typeface choices, CSS declarations and Spanish titles. Derived texts, paths and tables
 * are built once in function-local statics and handed out by reference. A typeface request walks a
 * preference chain against the installed families, which come from a query another library
 * registers; the registered queries and the cached answer share one mutex. A title is split into
 * words, matched against the protected phrases in accent-free form, and otherwise corrected word
 * by word, while the output keeps the spelling that was typed.
 */
#include "vendrasil_marca/manual.h"

#include <QChar>
#include <QCoreApplication>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

#include "vendrasil_marca/toponimos.h"

namespace vendrasil_marca::manual {

// The palette is what the formulas give; these pin it, so a change of formula or of a fixed colour
// cannot pass unnoticed.
static_assert(ACENTO_VIVO == "#2E8282");
// This value depends on the rounding rule: 102 mixed with a quarter of black is 76.5, which goes
// to the even 76, hexadecimal 4C; rounding halves upwards would give 4D and stop the build here.
static_assert(ACENTO_OSCURO == "#004C4C");
static_assert(ACENTO_PROFUNDO == "#003333");
static_assert(ACENTO_BORDE == "#B2D1D1");
static_assert(ACENTO_CLARO == "#E6F0F0");
static_assert(SUPERFICIE == "#F5F9F9");
static_assert(BORDE == "#D9E8E8");
static_assert(TEXTO == "#1A1A1A");
static_assert(TEXTO_SUAVE == "#595959");
static_assert(TEXTO_TENUE == "#707070");
static_assert(DESACTIVADO == "#BFBFBF");
static_assert(OK == "#167248");
static_assert(AVISO == "#90620B");
static_assert(ERROR == "#912A24");
static_assert(OK_FONDO == "#E8F1ED");
static_assert(AVISO_FONDO == "#F4EFE7");
static_assert(ERROR_FONDO == "#F4EAE9");
static_assert(OK_PULSADO == "#13613D");
static_assert(AVISO_PULSADO == "#7A5309");
static_assert(ERROR_PULSADO == "#7B241F");
static_assert(SOBRE_ACENTO == "#FFFFFF");
static_assert(SOBRE_ACENTO_TENUE == "#CCE0E0");
static_assert(MARCADOR_FONDO == "#F0D988");
static_assert(MARCADOR_TEXTO == "#4D452C");
static_assert(ESPACIO == 12 && RADIO == 8);

namespace {

// Compares each pair of entries once, at compile time. Adding to PALETA a second name for a listed
// value, such as BLANCO beside COLOR_FONDO, therefore fails the assertion below.
constexpr bool valores_distintos() {
    for (std::size_t i = 0; i < PALETA.size(); ++i) {
        for (std::size_t j = i + 1; j < PALETA.size(); ++j) {
            if (PALETA[i].valor == PALETA[j].valor) {
                return false;
            }
        }
    }
    return true;
}
static_assert(valores_distintos(), "cada color de la paleta es distinto de los demás");

// WCAG 2.0 linearisation of one 8-bit channel, with the threshold of that text.
double canal(int valor) {
    const double c = valor / 255.0;
    // In 8-bit terms the linear branch takes values 0 to 10 (10/255 is about 0.0392) and the power
    // curve starts at 11.
    if (c <= 0.03928) {
        return c / 12.92;
    }
    return std::pow((c + 0.055) / 1.055, 2.4);
}

// Asks the kernel's link for the running binary, so the result does not depend on where the
// program was started from. Only when that link cannot be resolved does the working directory take
// its place.
std::filesystem::path carpeta_del_ejecutable() {
    std::error_code error;
    const auto ejecutable = std::filesystem::canonical("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : ejecutable.parent_path();
}

// The length is passed explicitly because a string_view need not end in a null character.
QString utf8(std::string_view texto) {
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

QString separador() {
    return QStringLiteral(" \u00B7 ");
}

}  // namespace

namespace detalle {

// Not constexpr, so reaching it while the compiler evaluates a colour constant is a compile error;
// a malformed literal in the palette stops the build, and only colours read at run time end in the
// exception.
void lanzar_color_no_valido(std::string_view argumento) {
    throw std::invalid_argument("«" + std::string(argumento) +
                                "» no es un color: se escribe #RGB o #RRGGBB");
}

// The three weights add up to 1, so black gives 0 and white gives 1. A text that is not a colour
// throws from componentes before anything is computed.
double luminancia(std::string_view color) {
    const Componentes c = componentes(color);
    const double rojo = 0.2126 * canal(c.rojo);
    const double verde = 0.7152 * canal(c.verde);
    const double azul = 0.0722 * canal(c.azul);
    return rojo + verde + azul;
}

}  // namespace detalle

double contraste(std::string_view uno, std::string_view otro) {
    const double primera = detalle::luminancia(uno);
    const double segunda = detalle::luminancia(otro);
    const double clara = std::max(primera, segunda);
    const double oscura = std::min(primera, segunda);
    // The 0.05 added to both sides keeps the divisor above zero: black against white is 1.05 /
    // 0.05 = 21, and a colour against itself is 1.
    return (clara + 0.05) / (oscura + 0.05);
}

const QString& APP_SOPORTE() {
    static const QString soporte =
        utf8(APP_TELEFONO) + separador() + utf8(APP_CORREO) + separador() + utf8(APP_WEB);
    return soporte;
}

const QString& BLOQUE_CONTACTO() {
    static const QString bloque = QStringLiteral("Empresa: ") + utf8(APP_EMPRESA) +
                                  QStringLiteral(".\n") + QStringLiteral("Web: ") + utf8(APP_WEB) +
                                  QStringLiteral("\n") + QStringLiteral("Teléfono: ") +
                                  utf8(APP_TELEFONO) + QStringLiteral("\n") +
                                  QStringLiteral("Correo: ") + utf8(APP_CORREO);
    return bloque;
}

const QString& AVISO_PIE() {
    // Built on APP_SOPORTE, whose own static is completed during this call, so the order in which
    // callers first ask for the two texts does not matter.
    static const QString pie = utf8(APP_EMPRESA) + separador() + APP_SOPORTE();
    return pie;
}

const std::filesystem::path& CARPETA_ACTIVOS() {
    static const std::filesystem::path carpeta = [] {
        const auto escrita = carpeta_del_ejecutable() / "vendrasil_marca" / "activos";
        std::error_code error;
        // weakly_canonical resolves the part of the path that exists and accepts a missing tail,
        // so an absent assets folder is no error. If resolving fails, the path is kept as
        // composed.
        auto resuelta = std::filesystem::weakly_canonical(escrita, error);
        return error ? escrita : resuelta;
    }();
    return carpeta;
}

const std::filesystem::path& LOGO() {
    static const std::filesystem::path logo = CARPETA_ACTIVOS() / "vendrasil-logo.png";
    return logo;
}

const std::filesystem::path& SIMBOLO() {
    static const std::filesystem::path simbolo = CARPETA_ACTIVOS() / "vendrasil-simbolo.png";
    return simbolo;
}

const std::filesystem::path& ICONO() {
    static const std::filesystem::path icono = CARPETA_ACTIVOS() / "vendrasil.ico";
    return icono;
}

bool activo_disponible(const std::optional<std::filesystem::path>& ruta) {
    if (!ruta || ruta->empty()) {
        return false;
    }
    std::error_code error;
    // The overload with an error code makes a path that cannot be examined count as unavailable
    // instead of throwing.
    return std::filesystem::is_regular_file(*ruta, error);
}

QString marca_textual() {
    return utf8(APP_NOMBRE).toUpper();
}

namespace {

template <std::size_t N>
QStringList textos(const std::array<std::string_view, N>& nombres) {
    QStringList lista;
    for (const auto nombre : nombres) {
        lista.append(utf8(nombre));
    }
    return lista;
}

template <std::size_t N>
QStringList cadena(std::string_view principal, const std::array<std::string_view, N>& respaldos) {
    return QStringList{utf8(principal)} + textos(respaldos);
}

// What the process knows of its installed families, and who may be asked. The cache holds only
// an answer that was not empty.
struct Tipografia {
    // Guards both members below. It is not recursive, so no function may call another one that
    // locks it while still holding it.
    std::mutex cerrojo;
    Familias familias_vistas;
    // The transparent comparator lets a string_view be looked up without building a std::string.
    std::map<std::string, ConsultaDeFamilias, std::less<>> consultas;
};

// Created on the first call, so a query can be installed even from another library's static
// initialiser.
Tipografia& tipografia() {
    static Tipografia estado;
    return estado;
}

}  // namespace

QStringList cadena_titulo() {
    return cadena(FUENTE_TITULO, FUENTE_TITULO_RESPALDO);
}

QStringList cadena_texto() {
    return cadena(FUENTE_TEXTO, FUENTE_TEXTO_RESPALDO);
}

QStringList cadena_mono() {
    return cadena(FUENTE_MONO, FUENTE_MONO_RESPALDO);
}

FamiliaYPeso fuente_titulo(const std::optional<Familias>& familias) {
    // The system is asked only when the caller passes no set. The weight returned is the same
    // whichever family of the chain is chosen.
    return {detalle::elegir(cadena_titulo(), familias ? familias : detalle::familias_instaladas()),
            utf8(PESO_TITULO)};
}

QString fuente_texto(const std::optional<Familias>& familias) {
    return detalle::elegir(cadena_texto(), familias ? familias : detalle::familias_instaladas());
}

QString fuente_mono(const std::optional<Familias>& familias) {
    return detalle::elegir(cadena_mono(), familias ? familias : detalle::familias_instaladas());
}

void instalar_consulta_de_familias(std::string_view enlace, ConsultaDeFamilias consulta) {
    auto& estado = tipografia();
    const std::lock_guard cierre(estado.cerrojo);
    // A second query under the same name replaces the first. The cached families are not cleared,
    // so once an answer is cached the new query is asked only after olvidar_familias. A name
    // absent from ENLACES_QT is stored but not consulted by familias_de_qt.
    estado.consultas.insert_or_assign(std::string(enlace), consulta);
}

namespace detalle {

// The chain must not be empty, since its first or last entry is the fallback. Chain order decides,
// not the set: for the text chain, a set with only Calibri and Tahoma gives Calibri, and a set
// with neither them nor a Segoe UI name gives Tahoma, the last entry.
QString elegir(const QStringList& cadena, const std::optional<Familias>& familias) {
    if (!familias || familias->isEmpty()) {
        return cadena.front();
    }
    for (const auto& familia : cadena) {
        if (familias->contains(familia)) {
            return familia;
        }
    }
    return cadena.back();
}

Familias familias_instaladas() {
    auto& estado = tipografia();
    {
        // This block ends before the query because preguntar_a_qt takes the same mutex; holding it
        // across that call would lock the thread against itself.
        const std::lock_guard cierre(estado.cerrojo);
        if (!estado.familias_vistas.isEmpty()) {
            return estado.familias_vistas;
        }
    }
    // Asked without the lock: an installed query may take its time and calls back nothing here.
    Familias respuesta = familias_de_qt();
    if (respuesta.isEmpty()) {
        respuesta = familias_del_otro_sistema();
    }
    const std::lock_guard cierre(estado.cerrojo);
    // Another thread may have stored its answer while this one was asking. The first non-empty
    // answer stays in the cache, though this caller still receives its own. Storing an empty
    // answer changes nothing, so the next call asks again.
    if (estado.familias_vistas.isEmpty()) {
        estado.familias_vistas = respuesta;
    }
    return respuesta;
}

void olvidar_familias() {
    auto& estado = tipografia();
    const std::lock_guard cierre(estado.cerrojo);
    estado.familias_vistas.clear();
}

Familias familias_de_qt() {
    // Libraries are tried in the order of ENLACES_QT and the first non-empty answer ends the
    // search; answers are not merged.
    for (const auto enlace : ENLACES_QT) {
        Familias respuesta = preguntar_a_qt(enlace);
        if (!respuesta.isEmpty()) {
            return respuesta;
        }
    }
    return {};
}

Familias preguntar_a_qt(std::string_view enlace) {
    ConsultaDeFamilias consulta = nullptr;
    {
        auto& estado = tipografia();
        const std::lock_guard cierre(estado.cerrojo);
        const auto encontrada = estado.consultas.find(enlace);
        if (encontrada == estado.consultas.end()) {
            return {};
        }
        // Only the function pointer is copied under the lock; the call happens after it is
        // released, so a slow query does not block other threads and may itself use functions that
        // lock.
        consulta = encontrada->second;
    }
    const QCoreApplication* aplicacion = QCoreApplication::instance();
    // The class is checked by name through the meta-object system, which needs no link to Qt Gui.
    // With a plain QCoreApplication, or none, the answer is empty and is not cached, so asking
    // early does not spoil later requests.
    if (consulta == nullptr || aplicacion == nullptr || !aplicacion->inherits("QGuiApplication")) {
        return {};
    }
    try {
        const QStringList familias = consulta();
        return {familias.begin(), familias.end()};
    } catch (...) {
        return {};
    }
}

Familias familias_del_otro_sistema() {
    return {};
}

// For the monospaced chain this gives: Consolas, "Cascadia Mono", "Courier New", monospace. The
// generic name is appended after the loop so that it is never quoted, as a quoted generic would be
// read as a family name.
QString pila(const QString& principal, const QStringList& respaldos, const QString& generica) {
    QStringList escritos;
    for (const auto& nombre : QStringList{principal} + respaldos) {
        escritos.append(nombre.contains(u' ') ? u'"' + nombre + u'"' : nombre);
    }
    escritos.append(generica);
    return escritos.join(QStringLiteral(", "));
}

}  // namespace detalle

const MapaDeTextos& TIPOGRAFIAS_CSS() {
    static const MapaDeTextos tipografias = [] {
        const QString sans = QStringLiteral("sans-serif");
        const QString de_texto =
            detalle::pila(utf8(FUENTE_TEXTO), textos(FUENTE_TEXTO_RESPALDO), sans);
        return MapaDeTextos{
            {QStringLiteral("display"),
             detalle::pila(utf8(FUENTE_TITULO), textos(FUENTE_TITULO_RESPALDO), sans)},
            {QStringLiteral("cuerpo"), de_texto},
            {QStringLiteral("util"), de_texto},
            {QStringLiteral("mono"), detalle::pila(utf8(FUENTE_MONO), textos(FUENTE_MONO_RESPALDO),
                                                   QStringLiteral("monospace"))},
        };
    }();
    return tipografias;
}

namespace {

// Counts code points, not UTF-16 units, so a character stored as a surrogate pair takes one column
// in the alignment.
qsizetype caracteres(const QString& texto) {
    return static_cast<qsizetype>(texto.toUcs4().size());
}

const MapaDeTextos& variables_de_la_marca() {
    static const MapaDeTextos variables = [] {
        MapaDeTextos mapa;
        mapa.reserve(VARIABLES_CSS.size());
        for (const auto& variable : VARIABLES_CSS) {
            mapa.emplace_back(utf8(variable.nombre), variable.valor.qstring());
        }
        return mapa;
    }();
    return variables;
}

// "--name:" filled with blanks to the width, then the value.
QString declaracion(const QString& sangria, const std::pair<QString, QString>& entrada,
                    qsizetype ancho) {
    const QString campo = entrada.first + u':';
    // The padding is clamped because QString must not be given a negative count if a name is wider
    // than the column.
    return sangria + QStringLiteral("--") + campo +
           QString(std::max<qsizetype>(0, ancho - caracteres(campo)), u' ') + entrada.second + u';';
}

}  // namespace

QString bloque_css(const QString& sangria, const std::optional<MapaDeTextos>& variables,
                   const std::optional<MapaDeTextos>& tipografias) {
    const MapaDeTextos& colores = variables ? *variables : variables_de_la_marca();
    const MapaDeTextos& fuentes = tipografias ? *tipografias : TIPOGRAFIAS_CSS();
    // The column is measured over both maps, so colours and font stacks line up with each other
    // even though a blank line separates them.
    qsizetype mas_largo = 0;
    for (const auto* mapa : {&colores, &fuentes}) {
        for (const auto& [nombre, valor] : *mapa) {
            mas_largo = std::max(mas_largo, caracteres(nombre));
        }
    }
    // Room for the colon and at least two blanks. The longest brand name, "petroleo-alto", has 13
    // characters, so the width is 16: its value follows two blanks, while "ok:" is followed by 13.
    const qsizetype ancho = mas_largo + 3;
    QStringList lineas;
    for (const auto& entrada : colores) {
        lineas.append(declaracion(sangria, entrada, ancho));
    }
    if (!fuentes.empty()) {
        // An empty entry becomes the blank line between the groups; with no font stacks it is left
        // out, so the block does not end in a stray line feed.
        lineas.append(QString());
        for (const auto& entrada : fuentes) {
            lineas.append(declaracion(sangria, entrada, ancho));
        }
    }
    return lineas.join(u'\n');
}

namespace {

template <std::size_t N>
QSet<QString> conjunto(const std::array<std::string_view, N>& palabras) {
    QSet<QString> resultado;
    for (const auto palabra : palabras) {
        resultado.insert(utf8(palabra));
    }
    return resultado;
}

bool es_conector(const QString& palabra) {
    static const QSet<QString> conectores = conjunto(PREPOSICIONES);
    return conectores.contains(palabra.toLower());
}

bool es_abreviatura(const QString& palabra) {
    static const QSet<QString> abreviaturas = conjunto(ABREVIATURAS);
    // The word is looked up with its punctuation, which is why the list holds forms both with and
    // without the full stop. Accents count here too, unlike in the phrase keys.
    return abreviaturas.contains(palabra.toLower());
}

bool es_puntuacion_final(QChar c) {
    static constexpr std::u16string_view PUNTUACION = u".,;:()\u00AB\u00BB\"'";
    return PUNTUACION.find(c.unicode()) != std::u16string_view::npos;
}

// Strips both ends, not just the last one: "(Obra)," becomes "Obra". Punctuation inside a word
// stays, and a word made only of these marks becomes empty.
QString sin_puntuacion_final(const QString& palabra) {
    qsizetype inicio = 0;
    qsizetype fin = palabra.size();
    while (inicio < fin && es_puntuacion_final(palabra[inicio])) {
        ++inicio;
    }
    while (fin > inicio && es_puntuacion_final(palabra[fin - 1])) {
        --fin;
    }
    return palabra.mid(inicio, fin - inicio);
}

// The form used on both sides of a phrase lookup: the table keys and the words of a title must go
// through this same function or they would stop matching.
QString forma_comparada(const QString& palabra) {
    return sin_tildes(sin_puntuacion_final(palabra));
}

// The UTF-16 length of the word's first code point.
qsizetype primer_caracter(const QString& palabra) {
    if (palabra.size() >= 2 && palabra[0].isHighSurrogate() && palabra[1].isLowSurrogate()) {
        return 2;
    }
    return std::min<qsizetype>(1, palabra.size());
}

bool empieza_en_mayuscula(const QString& palabra) {
    const QList<uint> caracteres = palabra.toUcs4();
    return !caracteres.isEmpty() && QChar::isUpper(caracteres.front());
}

detalle::Patron patron_de(const QStringList& palabras) {
    detalle::Patron patron;
    for (qsizetype i = 0; i < palabras.size(); ++i) {
        // The first word is flagged whatever it is, even a connector. A phrase listed as "Castilla
        // Y León" gives true, false, true, because the connector test overrules the capital in the
        // list.
        patron.append(i == 0 || (empieza_en_mayuscula(palabras[i]) && !es_conector(palabras[i])));
    }
    return patron;
}

}  // namespace

QString sin_tildes(const QString& palabra) {
    std::u32string base;
    // Decomposition splits "ñ" into "n" and a combining tilde, whose non-zero class drops it. The
    // result can differ in length from the input, so it serves for comparing and not for output.
    for (const uint c : palabra.normalized(QString::NormalizationForm_KD).toUcs4()) {
        if (QChar::combiningClass(c) == 0) {
            base.push_back(static_cast<char32_t>(c));
        }
    }
    return QString::fromUcs4(base.data(), static_cast<qsizetype>(base.size())).toLower();
}

namespace detalle {

const TablaDeFrases& nombres_propios() {
    static const TablaDeFrases tabla = [] {
        TablaDeFrases frases;
        for (const auto nombre : toponimos::NOMBRES_PROPIOS) {
            const QStringList palabras = utf8(nombre).simplified().split(u' ');
            QStringList clave;
            for (const auto& palabra : palabras) {
                clave.append(forma_comparada(palabra));
            }
            // Names that differ only in accents, capitals or end punctuation share a key; the
            // first one listed decides the capitals.
            if (!frases.contains(clave)) {
                frases.insert(clave, patron_de(palabras));
            }
        }
        return frases;
    }();
    return tabla;
}

qsizetype ventana_mayor() {
    static const qsizetype ventana = [] {
        // Starting at 1 with an empty table keeps the search in nombre_propio_desde, which goes
        // down to 2, from running at all.
        qsizetype mayor = 1;
        const TablaDeFrases& frases = nombres_propios();
        for (auto frase = frases.keyBegin(); frase != frases.keyEnd(); ++frase) {
            mayor = std::max(mayor, frase->size());
        }
        return mayor;
    }();
    return ventana;
}

// Only the first character is touched, so capitals later in the word survive: "pDF" becomes "PDF".
QString mayuscula(const QString& palabra) {
    const qsizetype largo = primer_caracter(palabra);
    return palabra.left(largo).toUpper() + palabra.mid(largo);
}

QString minuscula(const QString& palabra) {
    const qsizetype largo = primer_caracter(palabra);
    return palabra.left(largo).toLower() + palabra.mid(largo);
}

bool es_sigla(const QString& palabra) {
    const QList<uint> caracteres = palabra.toUcs4();
    if (caracteres.isEmpty()) {
        return false;
    }
    // Abbreviations come first because the later tests would reject them: "No." is kept for its
    // capital, whereas "no." falls through and is not treated as an acronym.
    if (QChar::isUpper(caracteres.front()) && es_abreviatura(palabra)) {
        return true;
    }
    // A capital after the first character marks codes such as "PDF" or "pH". The empty case has
    // already returned, so begin() + 1 is valid.
    if (std::any_of(caracteres.begin() + 1, caracteres.end(),
                    [](uint c) { return QChar::isUpper(c); })) {
        return true;
    }
    // Only the first character can still be a capital here. "A" and "B2" pass, "Madrid" fails at
    // its first lower-case letter, and "12" fails for having no letter.
    bool con_letra = false;
    for (const uint c : caracteres) {
        if (QChar::isLetter(c)) {
            con_letra = true;
            if (!QChar::isUpper(c)) {
                return false;
            }
        }
    }
    return con_letra;
}

std::optional<QStringList> nombre_propio_desde(const QStringList& palabras,
                                               const QStringList& normalizadas, qsizetype i) {
    const TablaDeFrases& frases = nombres_propios();
    // Longest candidate first, so a phrase wins over a shorter one that begins it. The upper bound
    // also stops the window from running past the last word.
    for (qsizetype n = std::min(ventana_mayor(), palabras.size() - i); n >= 2; --n) {
        const auto frase = frases.constFind(normalizadas.mid(i, n));
        if (frase == frases.constEnd()) {
            continue;
        }
        QStringList corregidas;
        for (qsizetype k = 0; k < n; ++k) {
            const QString& palabra = palabras[i + k];
            // The match is made on the normalised words but the typed ones are returned, so
            // accents and punctuation are neither added nor lost. Key and pattern have one entry
            // per word, which keeps at(k) in range.
            corregidas.append(frase->at(k) ? mayuscula(palabra) : minuscula(palabra));
        }
        return corregidas;
    }
    return std::nullopt;
}

QString corregir_palabra(const QString& palabra, bool primera) {
    // Tested before the acronym rule, so the first word gets its capital in any case and its other
    // letters stay as typed.
    if (primera) {
        return mayuscula(palabra);
    }
    if (es_sigla(palabra)) {
        return palabra;
    }
    return minuscula(palabra);
}

}  // namespace detalle

QString titulo_espanol(const QString& texto) {
    const QString recortado = texto.trimmed();
    if (recortado.isEmpty()) {
        return QStringLiteral("");
    }
    // Consecutive blanks produce empty words, which the join at the end turns back into the same
    // blanks. Trimming first guarantees that the first word is not empty.
    const QStringList palabras = recortado.split(u' ');
    QStringList normalizadas;
    normalizadas.reserve(palabras.size());
    for (const auto& palabra : palabras) {
        normalizadas.append(forma_comparada(palabra));
    }
    QStringList salida;
    for (qsizetype i = 0; i < palabras.size();) {
        // Phrases are tried before single words; otherwise their capitals would be lowered one by
        // one. A match skips all its words at once, and at the start of the title its first flag
        // already supplies the initial capital.
        if (auto frase = detalle::nombre_propio_desde(palabras, normalizadas, i)) {
            i += frase->size();
            salida.append(*frase);
        } else {
            // An empty output identifies the first word. Without a protected phrase, "informe De
            // Obra PDF" becomes "Informe de obra PDF".
            salida.append(detalle::corregir_palabra(palabras[i], salida.isEmpty()));
            ++i;
        }
    }
    return salida.join(u' ');
}

QString titulo_ventana(const QString& modulo, const QString& version) {
    return utf8(APP_NOMBRE) + QStringLiteral(" v") + version + QStringLiteral(" \u2014 ") +
           titulo_espanol(modulo);
}

}  // namespace vendrasil_marca::manual
