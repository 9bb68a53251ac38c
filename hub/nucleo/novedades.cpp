#include "hub/nucleo/novedades.h"

#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <array>
#include <exception>
#include <system_error>
#include <utility>

#include "hub/nucleo/texto.h"
#include "plataforma/archivo_de_lectura.h"
#include "plataforma/ejecutable.h"
#include "plataforma/utf8.h"

namespace hub::nucleo::novedades {
namespace {

namespace fs = std::filesystem;
using Opciones = QRegularExpression::PatternOptions;

constexpr std::string_view NOMBRE = "CHANGELOG.md";

QRegularExpression patron(const char* texto, Opciones opciones = {}) {
    return QRegularExpression(QString::fromUtf8(texto),
                              opciones | QRegularExpression::UseUnicodePropertiesOption);
}

// The code point that starts at `i` and the one that ends at `i`, a surrogate pair as one.
char32_t punto_desde(const QString& texto, qsizetype i) {
    if (QChar::isHighSurrogate(texto[i].unicode()) && i + 1 < texto.size() &&
        QChar::isLowSurrogate(texto[i + 1].unicode())) {
        return QChar::surrogateToUcs4(texto[i], texto[i + 1]);
    }
    return texto[i].unicode();
}

char32_t punto_hasta(const QString& texto, qsizetype i) {
    if (QChar::isLowSurrogate(texto[i - 1].unicode()) && i >= 2 &&
        QChar::isHighSurrogate(texto[i - 2].unicode())) {
        return QChar::surrogateToUcs4(texto[i - 2], texto[i - 1]);
    }
    return texto[i - 1].unicode();
}

qsizetype ancho(char32_t punto) {
    return QChar::requiresSurrogates(punto) ? 2 : 1;
}

// A word character as the patterns' Unicode classes read it: a letter, a digit or number, or
// the underscore.
bool es_palabra(char32_t punto) {
    switch (QChar::category(punto)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
            return true;
        default:
            return punto == U'_';
    }
}

// The end of the run of white space (line breaks included) that starts at `i`.
qsizetype tras_blancos(const QString& texto, qsizetype i) {
    while (i < texto.size() && QChar::isSpace(punto_desde(texto, i))) {
        i += ancho(punto_desde(texto, i));
    }
    return i;
}

// Italic marks: an asterisk after no word character, the shortest run of at least one
// character, and an asterisk before no word character, all matches left to right. The closing
// asterisks are found in one pass from the end, so an opening one that never closes costs no
// scan of the rest of the text.
QString sin_cursivas(const QString& texto) {
    const qsizetype largo = texto.size();
    std::vector<qsizetype> cierre(static_cast<std::size_t>(largo) + 1, largo);
    for (qsizetype i = largo - 1; i >= 0; --i) {
        const bool cierra =
            texto[i] == u'*' && (i + 1 == largo || !es_palabra(punto_desde(texto, i + 1)));
        cierre[static_cast<std::size_t>(i)] = cierra ? i : cierre[static_cast<std::size_t>(i) + 1];
    }
    QString prosa;
    prosa.reserve(largo);
    qsizetype copiado = 0;
    for (qsizetype i = 0; i + 1 < largo; ++i) {
        if (texto[i] != u'*' || (i > 0 && es_palabra(punto_hasta(texto, i)))) {
            continue;
        }
        const qsizetype desde = i + 1 + ancho(punto_desde(texto, i + 1));
        const qsizetype fin = cierre[static_cast<std::size_t>(desde)];
        if (fin == largo) {
            continue;
        }
        prosa += QStringView(texto).mid(copiado, i - copiado);
        prosa += QStringView(texto).mid(i + 1, fin - i - 1);
        copiado = fin + 1;
        i = fin;
    }
    prosa += QStringView(texto).mid(copiado);
    return prosa;
}

// Bullets: at a line start, any white space, one of "-", "*" or "·", and at least one white
// space character, all removed. The white space may hold line breaks; the line starts inside a
// run that holds no bullet all fail alike, so the search goes on after that run.
QString sin_vinetas(const QString& texto) {
    const qsizetype largo = texto.size();
    // The first line start at or after `desde`, which is never 0.
    const auto siguiente_linea = [&texto](qsizetype desde) {
        if (desde >= texto.size() || texto[desde - 1] == u'\n') {
            return std::min(desde, texto.size());
        }
        const qsizetype salto = texto.indexOf(u'\n', desde);
        return salto < 0 ? texto.size() : salto + 1;
    };
    QString prosa;
    prosa.reserve(largo);
    qsizetype copiado = 0;
    for (qsizetype linea = 0; linea < largo;) {
        const qsizetype marca = tras_blancos(texto, linea);
        const bool vineta = marca < largo && (texto[marca] == u'-' || texto[marca] == u'*' ||
                                              texto[marca] == QChar(0x00B7));
        const qsizetype fin = vineta ? tras_blancos(texto, marca + 1) : marca;
        if (vineta && fin > marca + 1) {
            prosa += QStringView(texto).mid(copiado, linea - copiado);
            copiado = fin;
            linea = siguiente_linea(fin);
        } else {
            linea = siguiente_linea(marca + 1);
        }
    }
    prosa += QStringView(texto).mid(copiado);
    return prosa;
}

QString quitar(const QString& texto, const QRegularExpression& patron, const QString& reemplazo) {
    QString prosa = texto;
    return prosa.replace(patron, reemplazo);
}

// The marks in the order they are removed, each over the whole text before the next. The
// italic and bullet marks are removed by hand, in one pass each: as patterns they rescan the rest
// of the text from every unclosed asterisk and from every line start of a run of blank lines.
QString sin_marcas(const QString& texto) {
    static const QRegularExpression negrita(
        patron(R"(\*\*(.+?)\*\*)", QRegularExpression::DotMatchesEverythingOption));
    static const QRegularExpression codigo(patron(R"(`([^`]+)`)"));
    static const QRegularExpression titulo(
        patron(R"(^#{1,6}\s*)", QRegularExpression::MultilineOption));
    const QString grupo = QStringLiteral("\\1");
    QString prosa = quitar(texto, negrita, grupo);
    prosa = sin_cursivas(prosa);
    prosa = quitar(prosa, codigo, grupo);
    prosa = quitar(prosa, titulo, QString());
    return sin_vinetas(prosa);
}

// The section texts of a change log, in file order, each with its version as written.
std::vector<std::pair<QString, QString>> secciones(const QString& texto) {
    std::vector<std::pair<QString, qsizetype>> cabeceras;
    std::vector<qsizetype> comienzos;
    for (auto it = CABECERA().globalMatch(texto); it.hasNext();) {
        const auto encontrada = it.next();
        cabeceras.emplace_back(encontrada.captured(1), encontrada.capturedEnd(0));
        comienzos.push_back(encontrada.capturedStart(0));
    }
    std::vector<std::pair<QString, QString>> resultado;
    for (std::size_t i = 0; i < cabeceras.size(); ++i) {
        const qsizetype desde = cabeceras[i].second;
        const qsizetype hasta = i + 1 < cabeceras.size() ? comienzos[i + 1] : texto.size();
        resultado.emplace_back(cabeceras[i].first, texto.mid(desde, hasta - desde).trimmed());
    }
    return resultado;
}

QString contenido(std::optional<std::string_view> texto) {
    return texto::como_qstring(texto ? std::string(*texto) : detalle::texto());
}

}  // namespace

const fs::path& ARCHIVO() {
    static const fs::path archivo = [] {
        try {
            return plataforma::carpeta_del_ejecutable() / NOMBRE;
        } catch (const std::exception&) {
            return fs::absolute(NOMBRE);
        }
    }();
    return archivo;
}

const QRegularExpression& CABECERA() {
    static const QRegularExpression cabecera =
        patron(R"(^##\s+(\d+(?:\.\d+)*)\s*(?:—.*)?$)", QRegularExpression::MultilineOption);
    return cabecera;
}

NoEsUtf8::NoEsUtf8() : Error("el registro de cambios no es texto UTF-8 válido") {}

std::string de_version(std::string_view version, std::optional<std::string_view> texto) {
    const std::string buscada = detalle::normal(version);
    for (const auto& [escrita, seccion] : secciones(contenido(texto))) {
        if (detalle::normal(escrita.toStdString()) == buscada) {
            return seccion.toStdString();
        }
    }
    return "";
}

std::string exigir(std::string_view version) {
    std::string seccion = de_version(version);
    if (!seccion.empty()) {
        return seccion;
    }
    const std::string nombre = ARCHIVO().filename().string();
    throw SinNovedades("El registro de cambios no dice qué trae la versión " +
                       std::string(version) + ".\n    Escriba su entrada en " + nombre +
                       ", arriba del todo y en el idioma de quien lo usa:\n\n        ## " +
                       detalle::normal(version) +
                       " — <fecha>\n\n        Qué nota el agrimensor al instalarla.\n\n"
                       "    Es lo que el hub le enseña antes de que pulse «Actualizar»: sin esto, "
                       "la instala a ciegas.");
}

std::string a_prosa(std::optional<std::string_view> texto) {
    return sin_marcas(texto::como_qstring(texto.value_or(""))).trimmed().toStdString();
}

std::vector<std::string> versiones(std::optional<std::string_view> texto) {
    std::vector<std::string> lista;
    for (const auto& [escrita, seccion] : secciones(contenido(texto))) {
        lista.push_back(escrita.toStdString());
    }
    return lista;
}

std::string acumular(std::string_view desde, std::string_view hasta,
                     std::optional<std::string_view> texto) {
    const auto todas = secciones(contenido(texto));
    const auto posicion = [&todas](std::string_view version) {
        const std::string buscada = detalle::normal(version);
        std::size_t i = 0;
        while (i < todas.size() && detalle::normal(todas[i].first.toStdString()) != buscada) {
            ++i;
        }
        return i;
    };
    const std::size_t fin = posicion(hasta);
    if (fin == todas.size()) {
        return "";
    }
    const std::size_t excluida = posicion(desde);
    QStringList partes;
    for (std::size_t i = fin; i < excluida; ++i) {
        // A version written twice reads as its upper section, as in de_version.
        partes.push_back(todas[posicion(todas[i].first.toStdString())].second);
    }
    return partes.join("\n\n").trimmed().toStdString();
}

namespace detalle {

std::string texto() {
    return texto_de(ARCHIVO());
}

std::string texto_de(const fs::path& archivo) {
    std::string bytes;
    try {
        bytes = plataforma::ArchivoDeLectura(archivo).todo();
    } catch (const std::system_error&) {
        return "";
    }
    if (!plataforma::utf8::es_valido(bytes)) {
        throw NoEsUtf8();
    }
    std::string texto;
    texto.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            texto += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else {
            texto += bytes[i];
        }
    }
    return texto;
}

std::string normal(std::string_view version) {
    QStringList partes = texto::como_qstring(version).trimmed().split(QChar('.'));
    while (partes.size() > 1 && partes.back() == QStringLiteral("0")) {
        partes.pop_back();
    }
    return partes.join(QChar('.')).toStdString();
}

}  // namespace detalle

}  // namespace hub::nucleo::novedades
