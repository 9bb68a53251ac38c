/*
 * Turns a message and its values into a log entry, filters paths and personal data out of it and
 * appends it to a file that rotates by size. escribir formats, limpio filters and escribir_limpio
 * writes; the fallo functions join at the filter, adding an exception's report when they have one.
 * A single Estado, behind a recursive lock, holds the settings and the open file. The first
 * message creates the file, not configurar, so settings given earlier decide where it goes.
 * escribir and fallo are noexcept: a failure loses the message and does not reach the caller.
 */
#include "vendrasil_comun/registro.h"

#include <QRegularExpression>
#include <QString>
#include <QSysInfo>
#include <QtGlobal>
#include <charconv>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "plataforma/archivo.h"
#include "plataforma/texto_plano.h"
#include "plataforma/utf8.h"
#include "vendrasil_comun/errores.h"
#include "vendrasil_comun/rutas.h"

namespace vendrasil_comun::registro {
namespace {

// --- The privacy filter -------------------------------------------------------------------

constexpr std::string_view CARPETA_OMITIDA = "(carpeta omitida)";
constexpr std::string_view DATO_OMITIDO = ": (dato omitido)";
constexpr std::string_view MENSAJE_OMITIDO = "(mensaje con dato de una persona omitido)";
// An ellipsis and a backslash, put in place of the folder when the file is one of the program's
// own.
constexpr std::string_view ARCHIVO_PROPIO = "\u2026\\";

// The data files the family's tools keep for themselves: their names may be shown.
constexpr std::array<std::string_view, 10> ARCHIVOS_DEL_PROGRAMA = {"datos.json",
                                                                    "preferencias.json",
                                                                    "sugerencias.json",
                                                                    "en_linea.json",
                                                                    "calibracion_catastral.json",
                                                                    "indice.db",
                                                                    "registro.log",
                                                                    "notas.txt",
                                                                    "plantilla_informe.docx",
                                                                    "plantilla_acta.docx"};

// The extensions of the system's own source files, as its traces name them.
constexpr std::array<std::string_view, 2> EXTENSIONES_DE_FUENTES = {".cpp", ".h"};

// A drive path (a letter, a colon, a separator), a network path (two backslashes), or an
// absolute path of this platform (a slash or "~/" at the start of a word, or after an opening
// bracket, a quotation mark of any kind or a separator such as "=" or ":"); each runs to the end
// of the line or to the next quote, angle bracket or vertical bar.
const QRegularExpression& patron_de_ruta() {
    // One compiled pattern per thread, built at its first use and kept for the thread's life. A
    // slash inside a word, as in "km/h", is not a path because of the lookbehind, and neither is
    // one followed by a space, as in "3 / 4".
    thread_local const QRegularExpression patron(
        QStringLiteral(
            R"((?:[A-Za-z]:[\\/]|\\\\|(?<![^\s"'`=,;:<>|\p{Ps}\p{Pi}\p{Pf}])(?:~/|/(?=[^\s"'<>|])))[^\r\n"'<>|]*)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return patron;
}

// An extension is a dot and one to five letters or digits, ended by a space or the end of the
// text. This is how corta finds where a file name stops, since a matched path runs on into the
// words after it.
const QRegularExpression& patron_de_extension() {
    thread_local const QRegularExpression patron(QStringLiteral(R"(\.[A-Za-z0-9]{1,5}(?=\s|$))"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
    return patron;
}

// Compares in lower case: source files by their ending, data files by the whole name, so
// "Registro.LOG" is own and "mi_registro.log" is not.
bool es_archivo_propio(const QString& nombre) {
    const std::string minusculas = nombre.toLower().toStdString();
    for (const auto extension : EXTENSIONES_DE_FUENTES) {
        if (minusculas.ends_with(extension)) {
            return true;
        }
    }
    for (const auto propio : ARCHIVOS_DEL_PROGRAMA) {
        if (minusculas == propio) {
            return true;
        }
    }
    return false;
}

// What replaces one matched path.
QString corta(const QString& crudo) {
    // Either separator may come last in a mixed path; the name starts after the later one. With
    // none found the index is -1 and the name is the whole text.
    const auto separador = std::max(crudo.lastIndexOf(u'\\'), crudo.lastIndexOf(u'/'));
    const QString ultimo = crudo.mid(separador + 1);
    const auto extension = patron_de_extension().match(ultimo);
    // Without an extension there is no telling the name from the words after it, so the whole
    // match is dropped: "D:\Fotos" becomes "(carpeta omitida)".
    if (!extension.hasMatch()) {
        return QString::fromUtf8(CARPETA_OMITIDA.data(), std::ssize(CARPETA_OMITIDA));
    }
    const QString nombre = ultimo.left(extension.capturedEnd());
    const QString resto = ultimo.mid(extension.capturedEnd());
    // "C:\Ana\datos.json no se abre" gives the name "datos.json" and the rest " no se abre", so it
    // becomes "…\datos.json no se abre".
    if (es_archivo_propio(nombre)) {
        return QString::fromUtf8(ARCHIVO_PROPIO.data(), std::ssize(ARCHIVO_PROPIO)) + nombre +
               resto;
    }
    // Only the kind of file is kept: "C:\Ana\Foto.JPG" becomes "(archivo .jpg omitido)".
    return QStringLiteral("(archivo ") + extension.captured().toLower() +
           QStringLiteral(" omitido)") + resto;
}

// Copies the text between matches as it stands and puts the result of corta in place of each
// match; `desde` marks the end of the last one. Text without paths comes back unchanged.
QString sin_rutas_q(const QString& texto) {
    QString resultado;
    qsizetype desde = 0;
    auto coincidencias = patron_de_ruta().globalMatch(texto);
    while (coincidencias.hasNext()) {
        const auto coincidencia = coincidencias.next();
        resultado += texto.mid(desde, coincidencia.capturedStart() - desde);
        resultado += corta(coincidencia.captured());
        desde = coincidencia.capturedEnd();
    }
    resultado += texto.mid(desde);
    return resultado;
}

// Canonical decomposition splits "é" into "e" and a combining accent. Marks with a nonzero
// combining class are then dropped, so "teléfono" becomes "telefono" and "ñ" becomes "n". Going by
// code points keeps surrogate pairs whole.
QString sin_tildes_q(const QString& texto) {
    const QString descompuesto = texto.normalized(QString::NormalizationForm_D);
    QString resultado;
    resultado.reserve(descompuesto.size());
    for (const char32_t punto : descompuesto.toUcs4()) {
        if (QChar::combiningClass(punto) == 0) {
            resultado += QString::fromUcs4(&punto, 1);
        }
    }
    return resultado;
}

// Passes the length because a string_view need not end in a null character.
QString desde_utf8(std::string_view texto) {
    return QString::fromUtf8(texto.data(), std::ssize(texto));
}

// --- Templates ----------------------------------------------------------------------------

[[noreturn]] void no_encaja(const std::string& por_que) {
    // escribir catches this and loses the message, while a direct caller of formatear receives it.
    throw std::invalid_argument("la plantilla no encaja con sus valores: " + por_que);
}

// One parsed conversion, as leer_especificacion fills it. `precision` is optional because absent
// and zero differ: "%f" prints six decimals and "%.0f" prints none.
struct Especificacion {
    bool izquierda = false;
    bool signo = false;
    bool blanco = false;
    bool ceros = false;
    bool alterna = false;
    std::size_t ancho = 0;
    std::optional<int> precision;
    char tipo = 's';
};

// Pads to the width counted in characters, not bytes, so accented text still lines up. Longer text
// is not cut. Left alignment wins over zero filling, as it is tested first.
std::string con_ancho(std::string texto, const Especificacion& e, bool numero) {
    const std::size_t largo = plataforma::caracteres(texto);
    if (largo >= e.ancho) {
        return texto;
    }
    const std::size_t falta = e.ancho - largo;
    if (e.izquierda) {
        return texto + std::string(falta, ' ');
    }
    if (numero && e.ceros) {
        // Zeros go after the sign and the base prefix, not before them: "-42" to width 6 becomes
        // "-00042", and "0x1f" to width 8 becomes "0x00001f".
        const std::size_t signo =
            !texto.empty() && (texto[0] == '-' || texto[0] == '+' || texto[0] == ' ') ? 1 : 0;
        std::size_t prefijo = signo;
        if (texto.size() > signo + 1 && texto[signo] == '0' &&
            (texto[signo + 1] == 'x' || texto[signo + 1] == 'X' || texto[signo + 1] == 'o')) {
            prefijo += 2;
        }
        return texto.insert(prefijo, falta, '0');
    }
    return std::string(falta, ' ') + texto;
}

std::string texto_de_real(double valor) {
    if (std::isnan(valor)) {
        return "nan";
    }
    if (std::isinf(valor)) {
        return valor < 0 ? "-inf" : "inf";
    }
    char memoria[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // and 64 characters are more than that can take.
    const auto fin = std::to_chars(memoria, memoria + sizeof memoria, valor).ptr;
    std::string texto(memoria, fin);
    // Keeps a whole real distinguishable from an integer: 3 is written "3.0", while "1e+22"
    // already shows what it is.
    if (texto.find_first_of(".e") == std::string::npos) {
        texto += ".0";
    }
    return texto;
}

std::string texto_de_valor(const Valor& valor) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            // A bool needs its own branch, since the last one would send it through std::to_string
            // and print 1 or 0.
            if constexpr (std::same_as<T, bool>) {
                return v ? "true" : "false";
            } else if constexpr (std::same_as<T, std::string>) {
                return v;
            } else if constexpr (std::same_as<T, double>) {
                return texto_de_real(v);
            } else {
                return std::to_string(v);
            }
        },
        valor);
}

// Numbers and bools convert to double, a bool as 0 or 1. A string gives no value even when it
// holds digits, and real() then rejects it.
std::optional<double> real_de(const Valor& valor) {
    return std::visit(
        [](const auto& v) -> std::optional<double> {
            if constexpr (std::same_as<std::decay_t<decltype(v)>, std::string>) {
                return std::nullopt;
            } else {
                return static_cast<double>(v);
            }
        },
        valor);
}

// A minus always shows; otherwise "+" wins over the blank when a template asks for both. `digitos`
// must come without a sign.
std::string con_signo(const std::string& digitos, bool negativo, const Especificacion& e) {
    if (negativo) {
        return "-" + digitos;
    }
    if (e.signo) {
        return "+" + digitos;
    }
    return e.blanco ? " " + digitos : digitos;
}

// Splits the value into a sign and an unsigned magnitude, so that one path prints signed,
// unsigned, bool and real values in any base. A string, a NaN or an infinity is rejected.
std::string entero(const Valor& valor, const Especificacion& e) {
    bool negativo = false;
    unsigned long long magnitud = 0;
    if (const auto* v = std::get_if<long long>(&valor)) {
        negativo = *v < 0;
        // Subtracting in unsigned arithmetic gives the right magnitude even for the lowest long
        // long, whose negation would overflow as a signed value.
        magnitud = negativo ? 0ULL - static_cast<unsigned long long>(*v)
                            : static_cast<unsigned long long>(*v);
    } else if (const auto* u = std::get_if<unsigned long long>(&valor)) {
        magnitud = *u;
    } else if (const auto* b = std::get_if<bool>(&valor)) {
        magnitud = *b ? 1 : 0;
    } else if (const auto* d = std::get_if<double>(&valor); d && std::isfinite(*d)) {
        // Reals lose their fraction toward zero: -3.7 prints as "-3", and -0.5 as "0" because the
        // truncated value is no longer below zero.
        const double truncado = std::trunc(*d);
        negativo = truncado < 0;
        // The limit sits just under 2^64, about 1.845e19, because converting a larger double to
        // unsigned long long is undefined.
        if (std::fabs(truncado) >= 1.8e19) {
            no_encaja("entero demasiado grande");
        }
        magnitud = static_cast<unsigned long long>(std::fabs(truncado));
    } else {
        no_encaja(std::string("%") + e.tipo + " pide un número");
    }
    const int base = e.tipo == 'x' || e.tipo == 'X' ? 16 : e.tipo == 'o' ? 8 : 10;
    // Room enough for the longest case: a 64-bit magnitude takes 22 digits in octal.
    char memoria[32];
    const auto fin = std::to_chars(memoria, memoria + sizeof memoria, magnitud, base).ptr;
    std::string digitos(memoria, fin);
    if (e.tipo == 'X') {
        for (auto& c : digitos) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    // For integers the precision is a minimum number of digits: "%.3d" with 7 gives "007". It
    // comes before the base prefix so that these zeros stay behind it.
    if (e.precision && digitos.size() < static_cast<std::size_t>(*e.precision)) {
        digitos.insert(0, static_cast<std::size_t>(*e.precision) - digitos.size(), '0');
    }
    // Octal gets "0o", not the bare "0" of C. The prefix goes in before the sign, so -31 under
    // "%#x" reads "-0x1f".
    if (e.alterna && base != 10) {
        digitos.insert(0, base == 8 ? "0o" : (e.tipo == 'X' ? "0X" : "0x"));
    }
    return con_signo(digitos, negativo, e);
}

// Locale-independent: a point is the decimal separator whatever the system says.
std::string real(const Valor& valor, const Especificacion& e) {
    const auto numero = real_de(valor);
    if (!numero) {
        no_encaja(std::string("%") + e.tipo + " pide un número");
    }
    const double v = *numero;
    const bool mayusculas = e.tipo == 'E' || e.tipo == 'F' || e.tipo == 'G';
    std::string digitos;
    if (!std::isfinite(v)) {
        digitos = std::isnan(v) ? "nan" : "inf";
    } else {
        const int precision = e.precision.value_or(6);
        const char t = static_cast<char>(std::tolower(static_cast<unsigned char>(e.tipo)));
        const auto formato = t == 'f'   ? std::chars_format::fixed
                             : t == 'e' ? std::chars_format::scientific
                                        : std::chars_format::general;
        // Fixed notation of the largest double has 309 digits before the point, so 400 characters
        // beyond the precision also hold the point and any exponent. leer_numero caps the
        // precision of a template at 10000, which bounds this buffer.
        std::vector<char> memoria(static_cast<std::size_t>(precision) + 400);
        const auto fin = std::to_chars(memoria.data(), memoria.data() + memoria.size(),
                                       std::fabs(v), formato, precision)
                             .ptr;
        digitos.assign(memoria.data(), fin);
    }
    if (mayusculas) {
        for (auto& c : digitos) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    // The digits were made from the absolute value, so the sign is added here. signbit keeps the
    // minus of a negative zero, and a NaN is written without one.
    return con_signo(digitos, std::signbit(v) && !std::isnan(v), e);
}

// Takes a string of exactly one character, or a long long that is a code point up to 0x10FFFF.
// Bools, reals and unsigned values are refused, although the integer conversions take them.
std::string caracter(const Valor& valor) {
    if (const auto* texto = std::get_if<std::string>(&valor)) {
        if (plataforma::caracteres(*texto) != 1) {
            no_encaja("%c pide un solo carácter");
        }
        return *texto;
    }
    const auto* numero = std::get_if<long long>(&valor);
    if (numero == nullptr || *numero < 0 || *numero > 0x10FFFF) {
        no_encaja("%c pide un carácter");
    }
    const auto punto = static_cast<char32_t>(*numero);
    return QString::fromUcs4(&punto, 1).toStdString();
}

// Puts single quotes around a string, with no escaping inside; other values read as they do under
// "%s".
std::string repr(const Valor& valor) {
    if (const auto* texto = std::get_if<std::string>(&valor)) {
        return "'" + *texto + "'";
    }
    return texto_de_valor(valor);
}

std::string convertir(const Valor& valor, const Especificacion& e) {
    switch (e.tipo) {
        case 's':
        case 'r':
        case 'a': {
            std::string texto = e.tipo == 's' ? texto_de_valor(valor) : repr(valor);
            // For text the precision is a maximum, cut before padding: "%5.2s" with "hola" gives
            // "ho" behind three spaces.
            if (e.precision) {
                texto = std::string(
                    plataforma::utf8::primeros(texto, static_cast<std::size_t>(*e.precision)));
            }
            return con_ancho(texto, e, false);
        }
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            return con_ancho(entero(valor, e), e, true);
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            return con_ancho(real(valor, e), e, true);
        case 'c':
            return con_ancho(caracter(valor), e, false);
        default:
            no_encaja(std::string("conversión desconocida %") + e.tipo);
    }
}

// Reads digits from `i` and leaves `i` on the first character that is not one. No digits give 0,
// so "%.f" means precision 0.
std::size_t leer_numero(std::string_view mensaje, std::size_t& i) {
    std::size_t numero = 0;
    while (i < mensaje.size() && mensaje[i] >= '0' && mensaje[i] <= '9') {
        numero = numero * 10 + static_cast<std::size_t>(mensaje[i] - '0');
        // Checked at every digit, so a long run of them stops here well before `numero` could
        // overflow.
        if (numero > 10000) {
            no_encaja("ancho o precisión desmedidos");
        }
        ++i;
    }
    return numero;
}

// Reads one specification after its "%"; `i` ends past the conversion letter.
Especificacion leer_especificacion(std::string_view mensaje, std::size_t& i) {
    Especificacion e;
    // Flags may repeat and come in any order. A zero counts as a flag only here, before the width:
    // "%05d" is zero filling with width 5, while the zero of "%10d" belongs to the number.
    for (; i < mensaje.size(); ++i) {
        const char c = mensaje[i];
        if (c == '-') {
            e.izquierda = true;
        } else if (c == '+') {
            e.signo = true;
        } else if (c == ' ') {
            e.blanco = true;
        } else if (c == '0') {
            e.ceros = true;
        } else if (c == '#') {
            e.alterna = true;
        } else {
            break;
        }
    }
    e.ancho = leer_numero(mensaje, i);
    if (i < mensaje.size() && mensaje[i] == '.') {
        ++i;
        e.precision = static_cast<int>(leer_numero(mensaje, i));
    }
    // C length modifiers are skipped, since each Valor already carries its type: "%lu" reads as
    // "%u".
    while (i < mensaje.size() && (mensaje[i] == 'l' || mensaje[i] == 'h' || mensaje[i] == 'L')) {
        ++i;
    }
    if (i >= mensaje.size()) {
        no_encaja("la plantilla termina a medias");
    }
    // Any character is taken as the type and convertir rejects the unknown ones. A "*" width ends
    // up here too, so it fails instead of consuming a value.
    e.tipo = mensaje[i++];
    return e;
}

// --- The log file -------------------------------------------------------------------------

constexpr std::size_t ANCHO_DEL_NIVEL = 7;
constexpr std::size_t ANCHO_DE_SECCION = 14;

// What configurar replaces as a whole; these defaults serve any message logged before it is
// called.
struct Aplicacion {
    std::string nombre = "Vendrasil";
    std::string version = "0.0.0";
    Carpeta carpeta;
    std::string archivo = "registro.log";
};

// sin_crear: the next message tries to create the file. sin_archivo: creation failed and messages
// are dropped until configurar or reabrir. con_archivo: messages are appended.
enum class Situacion { sin_crear, sin_archivo, con_archivo };

struct Estado {
    // Recursive so that a folder function that itself logs finds the log busy, not a deadlock.
    std::recursive_mutex cerrojo;
    Aplicacion aplicacion;
    Situacion situacion = Situacion::sin_crear;
    // True while crear runs, to catch a message logged from inside it.
    bool creando = false;
    std::filesystem::path ruta;
    std::optional<plataforma::Archivo> abierto;
};

Estado& estado() {
    // Built at first use, so code that logs during static initialization finds it ready.
    static Estado unico;
    return unico;
}

std::string_view nombre_de(detalle::Nivel nivel) {
    switch (nivel) {
        case detalle::Nivel::info:
            return "INFO";
        case detalle::Nivel::aviso:
            return "WARNING";
        case detalle::Nivel::error:
            return "ERROR";
    }
    // Reached only by a value outside the enumeration.
    return "INFO";
}

// Lays out one entry: local time, level and section padded to fixed widths, then the text.
// "WARNING" fills its seven columns exactly. A text of several lines, such as an exception report,
// stays one entry with one heading.
std::string entrada(detalle::Nivel nivel, std::string_view seccion, std::string_view texto) {
    std::string linea = plataforma::hora_local("%Y-%m-%d %H:%M:%S") + "  " +
                        plataforma::rellenado(nombre_de(nivel), ANCHO_DEL_NIVEL) + "  " +
                        plataforma::rellenado(seccion, ANCHO_DE_SECCION) + "  ";
    linea += texto;
    linea += '\n';
    return plataforma::con_fines_de_linea_de_windows(linea);
}

std::filesystem::path copia(const std::filesystem::path& vivo, int numero) {
    // concat adds to the file name without a separator: "registro.log" gives "registro.log.1".
    return std::filesystem::path(vivo).concat("." + std::to_string(numero));
}

// Copy 2 replaces copy 3, copy 1 becomes copy 2, the live file becomes copy 1.
void rotar(Estado& e) {
    // Closes the live file before it is renamed; the caller has to open a new one afterwards.
    e.abierto.reset();
    // Goes from the oldest copy to the newest, so each move finds its target already moved on. In
    // the other order copy 1 would overwrite copy 2 before that was kept. The gaps of a young log
    // are skipped.
    for (int i = COPIAS - 1; i >= 1; --i) {
        if (std::filesystem::exists(copia(e.ruta, i))) {
            std::filesystem::rename(copia(e.ruta, i), copia(e.ruta, i + 1));
        }
    }
    std::filesystem::rename(e.ruta, copia(e.ruta, 1));
}

void escribir_entrada(Estado& e, std::string_view texto) {
    // Also covers a rotation that threw after closing the file: the next entry opens it again.
    if (!e.abierto) {
        e.abierto = plataforma::Archivo::para_anexar(e.ruta);
    }
    const auto tamano = e.abierto->tamano();
    // Rotates before writing, so an entry is not split between two files. An empty file never
    // rotates, which lets an entry larger than the limit be written whole.
    if (tamano > 0 && tamano + texto.size() >= TAMANO_MAXIMO) {
        rotar(e);
        e.abierto = plataforma::Archivo::para_anexar(e.ruta);
    }
    e.abierto->anexar(texto);
}

// A fixed path is used as it is and a folder function is called at every request. When neither
// gives a folder, the data root serves.
std::filesystem::path archivo_de(const Aplicacion& aplicacion) {
    std::optional<std::filesystem::path> carpeta;
    if (const auto* ruta = std::get_if<std::filesystem::path>(&aplicacion.carpeta)) {
        carpeta = *ruta;
    } else if (const auto* funcion = std::get_if<FuncionDeCarpeta>(&aplicacion.carpeta)) {
        carpeta = (*funcion)();
    }
    if (!carpeta) {
        carpeta = rutas::raiz_de_datos();
    }
    return *carpeta / "Registro" / aplicacion.archivo;
}

std::string linea_de_version(const Aplicacion& aplicacion) {
    const std::string sistema = (QSysInfo::prettyProductName() + u' ' + QSysInfo::kernelType() +
                                 u' ' + QSysInfo::kernelVersion())
                                    .toStdString();
    return aplicacion.nombre + " " + aplicacion.version + " \u00b7 Qt " + qVersion() + " \u00b7 " +
           sistema;
}

// Picks the path, makes its folders and opens the file. Only a system_error settles on
// sin_archivo; any other exception, such as one from a folder function, leaves sin_crear and the
// next message tries again.
void crear(Estado& e) {
    try {
        e.ruta = archivo_de(e.aplicacion);
        std::filesystem::create_directories(e.ruta.parent_path());
        e.abierto = plataforma::Archivo::para_anexar(e.ruta);
    } catch (const std::system_error&) {
        // No place for the file: stay without one until the log is reopened.
        e.abierto.reset();
        e.situacion = Situacion::sin_archivo;
        return;
    }
    e.situacion = Situacion::con_archivo;
    // Written directly because escribir_limpio is still running with `creando` set and would drop
    // them.
    escribir_entrada(e, entrada(detalle::Nivel::info, "arranque", "Programa iniciado"));
    escribir_entrada(e, entrada(detalle::Nivel::info, "arranque", linea_de_version(e.aplicacion)));
}

// The caller must hold the lock. The file is not opened here but by the next message, which also
// writes the start lines again.
void reabrir_sin_cerrojo(Estado& e) {
    // Closing cannot be reported to anyone: a failure of it is ignored.
    e.abierto.reset();
    e.situacion = Situacion::sin_crear;
}

void escribir_limpio(detalle::Nivel nivel, std::string_view seccion, const std::string& texto) {
    auto& e = estado();
    const std::lock_guard bloqueo(e.cerrojo);
    // Only the thread that is creating the file can get here, since the lock is recursive and
    // others wait. Its nested message is dropped; otherwise crear would call itself without end.
    if (e.creando) {
        return;
    }
    if (e.situacion == Situacion::sin_crear) {
        e.creando = true;
        try {
            crear(e);
        } catch (...) {
            // Without this reset, one failed creation would silence the log for good.
            e.creando = false;
            throw;
        }
        e.creando = false;
    }
    if (e.situacion == Situacion::con_archivo) {
        escribir_entrada(e, entrada(nivel, seccion, texto));
    }
}

// Filters each line separately, so a sensitive word in one line of the report does not blank the
// others.
std::string con_informe(std::string_view mensaje, const std::vector<std::string>& informe) {
    std::string texto = detalle::limpio(mensaje);
    for (const auto& linea : informe) {
        texto += '\n';
        texto += detalle::limpio(linea);
    }
    return texto;
}

}  // namespace

void configurar(std::string nombre, std::string version, Carpeta carpeta,
                std::string nombre_archivo) {
    auto& e = estado();
    const std::lock_guard bloqueo(e.cerrojo);
    e.aplicacion = {std::move(nombre), std::move(version), std::move(carpeta),
                    std::move(nombre_archivo)};
    reabrir_sin_cerrojo(e);
}

// Copies the settings under the lock and resolves the folder outside it, so a slow folder function
// does not hold up threads that are logging. The file need not exist yet.
std::filesystem::path archivo() {
    Aplicacion aplicacion;
    {
        auto& e = estado();
        const std::lock_guard bloqueo(e.cerrojo);
        aplicacion = e.aplicacion;
    }
    return archivo_de(aplicacion);
}

void reabrir() noexcept {
    auto& e = estado();
    const std::lock_guard bloqueo(e.cerrojo);
    reabrir_sin_cerrojo(e);
}

void fallo(std::string_view seccion, std::string_view mensaje) noexcept {
    try {
        escribir_limpio(detalle::Nivel::error, seccion, detalle::limpio(mensaje));
    } catch (...) {
        // The message is lost; the caller is never disturbed by the log.
    }
}

void fallo(std::string_view seccion, std::string_view mensaje,
           const std::exception& excepcion) noexcept {
    try {
        escribir_limpio(detalle::Nivel::error, seccion,
                        con_informe(mensaje, informe_de_error(excepcion)));
    } catch (...) {
        // The message is lost; the caller is never disturbed by the log.
    }
}

void fallo(std::string_view seccion, std::string_view mensaje,
           const std::exception_ptr& excepcion) noexcept {
    // rethrow_exception requires a non-null pointer, so an empty one is logged as a plain failure.
    if (!excepcion) {
        fallo(seccion, mensaje);
        return;
    }
    try {
        // Rethrowing is how the stored exception's type is recovered: a std::exception brings its
        // report, and anything else a fixed line.
        std::rethrow_exception(excepcion);
    } catch (const std::exception& e) {
        fallo(seccion, mensaje, e);
    } catch (...) {
        try {
            escribir_limpio(detalle::Nivel::error, seccion,
                            con_informe(mensaje, {"excepción de tipo desconocido"}));
        } catch (...) {
            // The message is lost; the caller is never disturbed by the log.
        }
    }
}

Cronometro::Cronometro(std::string seccion, std::string que)
    : seccion_(std::move(seccion)), que_(std::move(que)) {}

void Cronometro::entrar() {
    // The system clock gives the moment of the start; the steady one measures the duration,
    // unaffected by changes to the system time.
    inicio_ = std::chrono::system_clock::now();
    arranque_ = std::chrono::steady_clock::now();
    anotar(seccion_, "empieza %s", que_);
}

double Cronometro::segundos() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - arranque_).count();
}

void Cronometro::salir() {
    anotar(seccion_, "termina %s en %.1f s", que_, segundos());
}

void Cronometro::salir_con(const std::exception_ptr& excepcion) {
    try {
        // Only "%.1f" goes through formatear. `que_` is joined as plain text, so a percent sign in
        // it is not read as a conversion.
        const std::string mensaje =
            "falló " + que_ + " a los " + detalle::formatear("%.1f", {segundos()}) + " s";
        fallo(seccion_, mensaje, excepcion);
    } catch (...) {
        // The timed work's own exception is what matters to the caller.
    }
}

std::string sin_rutas(std::string_view texto) {
    return sin_rutas_q(desde_utf8(texto)).toStdString();
}

namespace detalle {

ReportarExcepcion reportar_a_la_ventana() {
    return [](const std::exception_ptr& excepcion) {
        fallo("interfaz", "error no atendido en la ventana", excepcion);
    };
}

std::string texto_de(const Valor& valor) {
    return texto_de_valor(valor);
}

std::string sin_tildes(std::string_view texto) {
    return sin_tildes_q(desde_utf8(texto)).toStdString();
}

std::string limpio(std::string_view texto) {
    // Paths go first, so the folders they name can neither trigger the word check nor reach the
    // result.
    const QString t = sin_rutas_q(desde_utf8(texto));
    // A folded copy serves only for the search, so SENSIBLES must hold lower-case words without
    // accents or they will not match.
    const QString plano = sin_tildes_q(t.toLower());
    for (const auto palabra : SENSIBLES) {
        if (plano.contains(desde_utf8(palabra))) {
            // The colon is sought in `t`, not in the folded copy, whose positions may differ. If
            // "titular" were listed, "Titular: Ana" would become "Titular: (dato omitido)";
            // without a colon the whole message goes.
            const auto dos_puntos = t.indexOf(u':');
            if (dos_puntos < 0) {
                return std::string(MENSAJE_OMITIDO);
            }
            return t.left(dos_puntos).toStdString() + std::string(DATO_OMITIDO);
        }
    }
    return t.toStdString();
}

// Walks the template once, taking values in order: "%d de %d" with 3 and 10 gives "3 de 10".
// Throws invalid_argument when the counts or types do not match.
std::string formatear(std::string_view mensaje, const std::vector<Valor>& valores) {
    std::string resultado;
    std::size_t siguiente = 0;
    std::size_t i = 0;
    while (i < mensaje.size()) {
        const auto porciento = mensaje.find('%', i);
        // With no percent sign left, the oversized length is clamped by substr and the rest of the
        // text is copied.
        resultado += mensaje.substr(i, porciento - i);
        if (porciento == std::string_view::npos) {
            break;
        }
        i = porciento + 1;
        // A doubled percent sign prints one and consumes no value.
        if (i < mensaje.size() && mensaje[i] == '%') {
            resultado += '%';
            ++i;
            continue;
        }
        const Especificacion e = leer_especificacion(mensaje, i);
        if (siguiente >= valores.size()) {
            no_encaja("faltan valores");
        }
        resultado += convertir(valores[siguiente++], e);
    }
    if (siguiente != valores.size()) {
        no_encaja("sobran valores");
    }
    return resultado;
}

void escribir(Nivel nivel, std::string_view seccion, std::string_view mensaje,
              const std::optional<std::vector<Valor>>& valores) noexcept {
    try {
        // Without a list of values the message is taken literally, percent signs included; an
        // empty list still goes through formatear. Filtering comes after formatting, so that the
        // values pass through it too.
        const std::string texto = valores ? formatear(mensaje, *valores) : std::string(mensaje);
        escribir_limpio(nivel, seccion, limpio(texto));
    } catch (...) {
        // The message is lost; the caller is never disturbed by the log.
    }
}

}  // namespace detalle

}  // namespace vendrasil_comun::registro
