#include <QByteArrayView>
#include <QChar>
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "plataforma/utf8.h"
#include "vendrasil_marca/manual.h"
#include "vendrasil_marca/vigilante.h"

namespace vendrasil_marca::vigilante {

namespace {

// A stretch of a text in UTF-16 positions, [inicio, fin).
struct Tramo {
    qsizetype inicio;
    qsizetype fin;
};

// What the C++ tokenizer finds: the comments, the raw string literals, and whether it reached the
// end of the text (an unclosed block comment or raw string stops it there).
struct Lexico {
    std::vector<Tramo> comentarios;
    std::vector<Tramo> crudas;
    bool completo = true;
};

bool es_de_identificador(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c >= 0x80;
}

bool es_digito(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// A character of a raw string's delimiter: printable ASCII but blank, parentheses and backslash.
bool es_de_delimitador(char16_t c) {
    return c > 0x20 && c < 0x7F && c != u'(' && c != u')' && c != u'\\';
}

// The tokenizer of the family's C++ sources, reduced to what the checker needs: where comments
// and raw string literals lie. Line splices (a backslash ending a line) join lines everywhere but
// inside a raw string. A quote without its closer on its line runs to the end of that line, as the
// compiler reads it in a group skipped by #if 0 or in the prose of #error and #warning: what
// follows it on the line opens no comment that would hide the code after it.
class LexicoCpp {
  public:
    explicit LexicoCpp(QStringView texto) : t_(texto), n_(texto.size()) {}

    Lexico analizar() {
        qsizetype i = 0;
        while ((i = sig(i)) < n_ && resultado_.completo) {
            i = token(i);
        }
        return std::move(resultado_);
    }

  private:
    // The next logical character at or after i, line splices skipped.
    [[nodiscard]] qsizetype sig(qsizetype i) const {
        while (i + 1 < n_ && t_[i] == u'\\' && t_[i + 1] == u'\n') {
            i += 2;
        }
        return i;
    }
    [[nodiscard]] char16_t en(qsizetype i) const { return i < n_ ? t_[i].unicode() : u'\0'; }

    // Reads the token at i and gives where the next one may start.
    qsizetype token(qsizetype i) {
        const char16_t c = t_[i].unicode();
        if (c == u'/') {
            return barra(i);
        }
        if (c == u'"' || c == u'\'') {
            return literal(i);
        }
        if (es_digito(c) || (c == u'.' && es_digito(en(sig(i + 1))))) {
            return numero(i);
        }
        if (es_de_identificador(c)) {
            return identificador(i);
        }
        return i + 1;
    }

    qsizetype barra(qsizetype i) {
        const qsizetype j = sig(i + 1);
        if (en(j) == u'/') {
            qsizetype k = j + 1;
            while ((k = sig(k)) < n_ && t_[k] != u'\n') {
                ++k;
            }
            resultado_.comentarios.push_back({i, k});
            return k;
        }
        if (en(j) != u'*') {
            return i + 1;
        }
        for (qsizetype k = sig(j + 1); k < n_; k = sig(k + 1)) {
            if (t_[k] == u'*' && en(sig(k + 1)) == u'/') {
                const qsizetype fin = sig(k + 1) + 1;
                resultado_.comentarios.push_back({i, fin});
                return fin;
            }
        }
        resultado_.completo = false;
        return n_;
    }

    // A string or character literal from its opening quote at q, up to its closer or, without
    // one, to the end of its line. Each character is looked at once, so a line of escaped quotes
    // costs no more than any other line.
    [[nodiscard]] qsizetype literal(qsizetype q) const {
        const char16_t cierre = t_[q].unicode();
        qsizetype k = sig(q + 1);
        for (; k < n_ && t_[k] != u'\n'; k = sig(k + 1)) {
            if (t_[k] == cierre) {
                return k + 1;
            }
            if (t_[k] == u'\\') {
                k = sig(k + 1);
                if (k >= n_ || t_[k] == u'\n') {
                    break;
                }
            }
        }
        return std::min(k, n_);
    }

    // A preprocessing number: digits, letters, dots, signs after an exponent, and digit
    // separators (a quote followed by a digit or a letter).
    [[nodiscard]] qsizetype numero(qsizetype i) const {
        qsizetype k = i + 1;
        while (true) {
            const qsizetype j = sig(k);
            const char16_t c = en(j);
            const char16_t despues = en(sig(j + 1));
            const bool exponente = (c == u'e' || c == u'E' || c == u'p' || c == u'P') &&
                                   (despues == u'+' || despues == u'-');
            const bool separador = c == u'\'' && despues < 0x80 && es_de_identificador(despues);
            if (exponente || separador) {
                k = sig(j + 1) + 1;
            } else if (c == u'.' || (c < 0x80 && c != u'\0' && es_de_identificador(c))) {
                k = j + 1;
            } else {
                return k;
            }
        }
    }

    qsizetype identificador(qsizetype i) {
        // Only names of up to three characters can be a literal's prefix.
        std::u16string_view nombre;
        std::array<char16_t, 4> letras{};
        std::size_t largo = 0;
        qsizetype k = i;
        for (qsizetype j = sig(k); j < n_ && es_de_identificador(t_[j].unicode()); j = sig(k)) {
            if (largo < letras.size()) {
                letras.at(largo) = t_[j].unicode();
            }
            ++largo;
            k = j + 1;
        }
        if (largo < letras.size()) {
            nombre = std::u16string_view(letras.data(), largo);
        }
        const qsizetype q = sig(k);
        const char16_t comilla = en(q);
        if (comilla == u'"' && (nombre == u"R" || nombre == u"u8R" || nombre == u"uR" ||
                                nombre == u"UR" || nombre == u"LR")) {
            return cruda(i, q);
        }
        if ((comilla == u'"' || comilla == u'\'') &&
            (nombre == u"u8" || nombre == u"u" || nombre == u"U" || nombre == u"L")) {
            return literal(q);
        }
        return k;
    }

    // A raw string literal R"d(...)d" from its prefix at i and its quote at q, read without line
    // splices. A delimiter the compiler refuses leaves an ordinary string.
    qsizetype cruda(qsizetype i, qsizetype q) {
        constexpr qsizetype LARGO_MAXIMO = 16;
        qsizetype k = q + 1;
        while (k < n_ && k - (q + 1) <= LARGO_MAXIMO && es_de_delimitador(t_[k].unicode())) {
            ++k;
        }
        if (en(k) != u'(' || k - (q + 1) > LARGO_MAXIMO) {
            return literal(q);
        }
        const QString cierre = u')' + t_.sliced(q + 1, k - (q + 1)).toString() + u'"';
        const qsizetype encontrado = t_.indexOf(cierre, k + 1);
        if (encontrado < 0) {
            resultado_.completo = false;
            return n_;
        }
        const qsizetype fin = encontrado + cierre.size();
        resultado_.crudas.push_back({i, fin});
        return fin;
    }

    QStringView t_;
    qsizetype n_;
    Lexico resultado_;
};

// texto with every stretch blanked: each code point but a line feed becomes one blank.
QString blanquear(const QString& texto, const std::vector<Tramo>& tramos) {
    if (tramos.empty()) {
        return texto;
    }
    QString resultado(texto.size(), Qt::Uninitialized);
    const char16_t* origen = reinterpret_cast<const char16_t*>(texto.constData());
    char16_t* destino = reinterpret_cast<char16_t*>(resultado.data());
    qsizetype escritos = 0;
    qsizetype desde = 0;
    for (const auto& tramo : tramos) {
        std::copy(origen + desde, origen + tramo.inicio, destino + escritos);
        escritos += tramo.inicio - desde;
        for (qsizetype i = tramo.inicio; i < tramo.fin; ++i) {
            const char16_t c = origen[i];
            destino[escritos++] = c == u'\n' ? u'\n' : u' ';
            if (QChar::isHighSurrogate(c) && i + 1 < tramo.fin &&
                QChar::isLowSurrogate(origen[i + 1])) {
                ++i;
            }
        }
        desde = tramo.fin;
    }
    std::copy(origen + desde, origen + texto.size(), destino + escritos);
    escritos += texto.size() - desde;
    resultado.resize(escritos);
    return resultado;
}

}  // namespace

namespace detalle {

QRegularExpression compilado(const QString& patron, QRegularExpression::PatternOptions opciones) {
    QRegularExpression hecho(patron, opciones);
    hecho.optimize();
    return hecho;
}

}  // namespace detalle

namespace {

using detalle::compilado;

// The comment patterns of the other kinds of file, in the order they are applied.
std::vector<const QRegularExpression*> comentarios_de(const QString& sufijo) {
    constexpr auto TODO = QRegularExpression::UseUnicodePropertiesOption |
                          QRegularExpression::DotMatchesEverythingOption;
    static const QRegularExpression LINEA =
        compilado(QStringLiteral("//[^\\n]*"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression BLOQUE = compilado(QStringLiteral("/\\*.*?\\*/"), TODO);
    static const QRegularExpression MARCADO = compilado(QStringLiteral("<!--.*?-->"), TODO);
    if (sufijo == QStringLiteral(".js")) {
        return {&LINEA, &BLOQUE};
    }
    if (sufijo == QStringLiteral(".css") || sufijo == QStringLiteral(".qss")) {
        return {&BLOQUE};
    }
    if (sufijo == QStringLiteral(".html")) {
        return {&MARCADO, &BLOQUE};
    }
    if (sufijo == QStringLiteral(".xaml")) {
        return {&MARCADO};
    }
    return {};
}

}  // namespace

bool es_fuente_cpp(const QString& sufijo) {
    return sufijo == QStringLiteral(".cpp") || sufijo == QStringLiteral(".h") ||
           sufijo == QStringLiteral(".hpp");
}

bool es_blanco(char32_t c) {
    return plataforma::utf8::es_espacio_blanco(c) || (c >= 0x1C && c <= 0x1F);
}

QString decodificar(std::string_view bytes) {
    // The common case, well-formed UTF-8 with LF line ends, goes through Qt's own decoder, which
    // would drop a byte-order mark that must stay.
    const QByteArrayView vista(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (!vista.startsWith("\xEF\xBB\xBF") && !vista.contains('\r') && vista.isValidUtf8()) {
        return QString::fromUtf8(vista);
    }
    QString texto(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char16_t* salida = reinterpret_cast<char16_t*>(texto.data());
    qsizetype escritos = 0;
    bool retorno = false;  // the last character was a CR, already written as a line feed
    const auto poner = [&](char32_t c) {
        if (c == u'\n' && retorno) {
            retorno = false;
            return;
        }
        retorno = c == u'\r';
        if (c >= 0x10000) {
            salida[escritos++] = QChar::highSurrogate(c);
            salida[escritos++] = QChar::lowSurrogate(c);
        } else {
            salida[escritos++] = retorno ? u'\n' : static_cast<char16_t>(c);
        }
    };
    for (std::size_t i = 0; i < bytes.size();) {
        const auto secuencia = plataforma::utf8::secuencia(bytes, i);
        // What is not UTF-8 is dropped: the lead byte and the continuation bytes that fit it.
        if (secuencia.valida) {
            poner(secuencia.codigo);
        }
        i += secuencia.largo;
    }
    texto.resize(escritos);
    return texto;
}

QStringList lineas(const QString& texto) {
    return texto.split(u'\n');
}

QString contexto(QStringView linea, qsizetype ini, qsizetype fin, qsizetype ancho) {
    // Columns are code points; the line is UTF-16.
    const auto posicion = [&](qsizetype columna) {
        qsizetype i = 0;
        for (qsizetype c = 0; c < columna && i < linea.size(); ++c) {
            i += linea[i].isHighSurrogate() && i + 1 < linea.size() ? 2 : 1;
        }
        return i;
    };
    return detalle::contexto_en(linea, posicion(ini), posicion(fin), ancho);
}

namespace detalle {

QString espacio() {
    return u'[' + QString(BLANCOS) + u']';
}

QString contexto_en(QStringView linea, qsizetype ini, qsizetype fin, qsizetype ancho) {
    qsizetype desde = ini;
    for (qsizetype c = 0; c < ancho && desde > 0; ++c) {
        desde -=
            desde >= 2 && linea[desde - 1].isLowSurrogate() && linea[desde - 2].isHighSurrogate()
                ? 2
                : 1;
    }
    qsizetype hasta = fin;
    for (qsizetype c = 0; c < ancho && hasta < linea.size() && linea[hasta] != u'\n'; ++c) {
        hasta += linea[hasta].isHighSurrogate() && hasta + 1 < linea.size() ? 2 : 1;
    }
    QString unido = linea.sliced(desde, ini - desde).toString();
    unido += QChar(0x27E6);
    unido += linea.sliced(ini, fin - ini);
    unido += QChar(0x27E7);
    unido += linea.sliced(fin, hasta - fin);
    QString resultado;
    bool en_hueco = false;
    for (const char32_t c : unido.toUcs4()) {
        if (es_blanco(c)) {
            en_hueco = !resultado.isEmpty();
            continue;
        }
        if (en_hueco) {
            resultado += u' ';
            en_hueco = false;
        }
        // One by one: the engine's UTF-32 reading would take a U+FEFF for a byte-order mark and
        // drop it.
        if (QChar::requiresSurrogates(c)) {
            resultado += QChar(QChar::highSurrogate(c));
            resultado += QChar(QChar::lowSurrogate(c));
        } else {
            resultado += QChar(static_cast<char16_t>(c));
        }
    }
    return resultado;
}

}  // namespace detalle

QString en_blanco(const QString& texto, const QRegularExpression& patron) {
    std::vector<Tramo> tramos;
    auto coincidencias = patron.globalMatch(texto);
    while (coincidencias.hasNext()) {
        const auto coincidencia = coincidencias.next();
        if (coincidencia.capturedLength() > 0) {
            tramos.push_back({coincidencia.capturedStart(), coincidencia.capturedEnd()});
        }
    }
    return blanquear(texto, tramos);
}

const QRegularExpression& HOJA_DE_ESTILO() {
    static const QRegularExpression hoja =
        compilado(QStringLiteral("\\{|[A-Za-z-]+") + detalle::espacio() + QStringLiteral("*:") +
                      detalle::espacio() + QStringLiteral("*[^;\\n]{1,60};"),
                  QRegularExpression::UseUnicodePropertiesOption);
    return hoja;
}

namespace detalle {

std::pair<QString, QString> sin_prosa_y_sin_crudas(const QString& texto) {
    const auto crudas = LexicoCpp(texto).analizar().crudas;
    std::vector<Tramo> sin_hoja;
    for (const auto& cruda : crudas) {
        const QStringView literal =
            QStringView(texto).sliced(cruda.inicio, cruda.fin - cruda.inicio);
        if (!HOJA_DE_ESTILO().match(literal).hasMatch()) {
            sin_hoja.push_back(cruda);
        }
    }
    return {blanquear(texto, sin_hoja), blanquear(texto, crudas)};
}

}  // namespace detalle

QString prosa(const QString& texto) {
    return detalle::sin_prosa_y_sin_crudas(texto).first;
}

QString sin_cadenas_crudas(const QString& texto) {
    return detalle::sin_prosa_y_sin_crudas(texto).second;
}

QString sin_comentarios_cpp(const QString& texto) {
    const Lexico lexico = LexicoCpp(texto).analizar();
    return lexico.completo ? blanquear(texto, lexico.comentarios) : texto;
}

QString sin_comentarios(const QString& texto, const QString& sufijo) {
    if (es_fuente_cpp(sufijo)) {
        return sin_comentarios_cpp(texto);
    }
    QString resultado = texto;
    for (const auto* comentario : comentarios_de(sufijo)) {
        resultado = en_blanco(resultado, *comentario);
    }
    return resultado;
}

}  // namespace vendrasil_marca::vigilante
