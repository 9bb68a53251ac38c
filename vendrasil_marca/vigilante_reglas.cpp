#include <QSet>
#include <algorithm>
#include <iterator>

#include "vendrasil_marca/manual.h"
#include "vendrasil_marca/vigilante.h"

namespace vendrasil_marca::vigilante {

namespace {

namespace fs = std::filesystem;

QString utf8(std::string_view texto) {
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

QRegularExpression patron(const QString& texto, bool sin_mayusculas = false) {
    QRegularExpression::PatternOptions opciones = QRegularExpression::UseUnicodePropertiesOption;
    if (sin_mayusculas) {
        opciones |= QRegularExpression::CaseInsensitiveOption;
    }
    return detalle::compilado(texto, opciones);
}

// A separator of the telephone patterns: one white-space character, a full stop or a hyphen.
QString separador() {
    return u'[' + QString(detalle::BLANCOS) + QStringLiteral(".-]");
}

const QString& CORREO_LOCAL() {
    static const QString local = QStringLiteral("\\b[\\w.+-]+");
    return local;
}

// What follows the at sign of an address: it does not depend on where the address begins.
const QRegularExpression& DOMINIO() {
    static const QRegularExpression dominio =
        patron(QStringLiteral("@[\\w-]+(?:\\.[\\w-]+)*\\.[a-zA-Z]{2,}\\b"));
    return dominio;
}

const QSet<QString>& PALETA_BUENA() {
    static const QSet<QString> buena = [] {
        QSet<QString> colores;
        for (const auto& color : manual::PALETA) {
            colores.insert(color.valor.qstring().toUpper());
        }
        return colores;
    }();
    return buena;
}

const QString& TELEFONO_BUENO() {
    static const QString bueno = telefono_llano(utf8(manual::APP_TELEFONO));
    return bueno;
}

const QSet<QString>& FUENTES_BUENAS() {
    static const QSet<QString> buenas = [] {
        QSet<QString> nombres;
        for (const auto& cadena :
             {manual::cadena_titulo(), manual::cadena_texto(), manual::cadena_mono()}) {
            for (const auto& familia : cadena) {
                nombres.insert(familia.toLower());
            }
        }
        return nombres;
    }();
    return buenas;
}

// One match attempt that starts exactly at desde. The texts come from `decodificar`, which only
// writes whole surrogate pairs, so the engine is spared checking the whole line at every try.
QRegularExpressionMatch anclada(const QRegularExpression& patron, QStringView linea,
                                qsizetype desde) {
    return patron.match(linea, desde, QRegularExpression::NormalMatch,
                        QRegularExpression::AnchorAtOffsetMatchOption |
                            QRegularExpression::DontCheckSubjectStringMatchOption);
}

bool es_hexadecimal(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool es_palabra(char32_t c) {
    return c == U'_' || QChar::isLetterOrNumber(c);
}

// The width of the character at i: two for a surrogate pair.
qsizetype paso(QStringView texto, qsizetype i) {
    return texto[i].isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate() ? 2
                                                                                               : 1;
}

// The character that ends just before i.
char32_t anterior(QStringView texto, qsizetype i) {
    if (i >= 2 && texto[i - 1].isLowSurrogate() && texto[i - 2].isHighSurrogate()) {
        return QChar::surrogateToUcs4(texto[i - 2], texto[i - 1]);
    }
    return texto[i - 1].unicode();
}

// One prepared text read forward: the line a position lies on, and the context of a finding cut
// from the same line of the raw text. A prepared text has the raw text's characters and line
// feeds, but a blanked surrogate pair is one unit shorter, so positions are carried over to the
// raw text character by character when the raw text holds any.
class Pasada {
  public:
    Pasada(const QString& preparado, const QString& crudo, bool sustitutos)
        : p_(preparado), r_(crudo), sustitutos_(sustitutos) {
        fin_ = fin_de_linea(0);
    }

    // Moves to the line of pos; positions never go back.
    void situar(qsizetype pos) {
        if (pos <= fin_) {
            return;
        }
        numero_ += std::count(p_.begin() + fin_, p_.begin() + pos, u'\n');
        inicio_ = p_.lastIndexOf(u'\n', pos - 1) + 1;
        fin_ = fin_de_linea(pos);
        inicio_crudo_ = -1;
    }
    [[nodiscard]] QStringView linea() const { return p_.sliced(inicio_, fin_ - inicio_); }
    [[nodiscard]] qsizetype inicio() const { return inicio_; }
    [[nodiscard]] qsizetype numero() const { return numero_; }

    [[nodiscard]] QString contexto(qsizetype ini, qsizetype fin) {
        if (!sustitutos_) {
            return detalle::contexto_en(r_.sliced(inicio_), ini - inicio_, fin - inicio_, 30);
        }
        if (inicio_crudo_ < 0) {
            inicio_crudo_ = en_crudo(inicio_);
        }
        const qsizetype r_ini = en_crudo(ini);
        const qsizetype r_fin = en_crudo(fin);
        return detalle::contexto_en(r_.sliced(inicio_crudo_), r_ini - inicio_crudo_,
                                    r_fin - inicio_crudo_, 30);
    }

  private:
    [[nodiscard]] qsizetype fin_de_linea(qsizetype desde) const {
        const qsizetype salto = p_.indexOf(u'\n', desde);
        return salto < 0 ? p_.size() : salto;
    }
    // The raw position of the character at the prepared position pos (at or after the line's
    // start, and not before the last one asked for in this line unless it is the start).
    qsizetype en_crudo(qsizetype pos) {
        if (pos < cursor_p_) {
            cursor_p_ = inicio_;
            cursor_r_ = inicio_crudo_;
        }
        while (cursor_p_ < pos) {
            cursor_p_ += paso(p_, cursor_p_);
            cursor_r_ += paso(r_, cursor_r_);
        }
        return cursor_r_;
    }

    QStringView p_;
    QStringView r_;
    bool sustitutos_;
    qsizetype inicio_ = 0;
    qsizetype fin_ = 0;
    qsizetype numero_ = 1;
    qsizetype inicio_crudo_ = -1;
    qsizetype cursor_p_ = 0;
    qsizetype cursor_r_ = 0;
};

struct Hallada {
    qsizetype linea;
    Falta falta;
};

// Where the findings of one kind for review go: whole up to `hasta` in all, counted beyond.
struct Recogida {
    std::vector<Hallada>& halladas;
    Cosecha& cosecha;
    std::size_t hasta;
};

// The four rules over one file's prepared texts.
class Revision {
  public:
    Revision(const QString& app, const QString& archivo, const QString& crudo,
             const Excepciones& excepciones)
        : app_(app),
          archivo_(archivo),
          crudo_(crudo),
          sustitutos_(
              std::any_of(crudo.begin(), crudo.end(), [](QChar c) { return c.isSurrogate(); })),
          excepciones_(excepciones) {}

    // Colours, the file's first findings.
    void colores(const QString& texto, Cosecha& cosecha) {
        Pasada pasada(texto, crudo_, sustitutos_);
        const QStringView t(texto);
        for (qsizetype i = t.indexOf(u'#'); i >= 0; i = t.indexOf(u'#', i + 1)) {
            if (i + 7 > t.size() ||
                !std::all_of(t.begin() + i + 1, t.begin() + i + 7, es_hexadecimal)) {
                continue;
            }
            pasada.situar(i);
            if (!es_color(pasada, i)) {
                continue;
            }
            const QString hallazgo = t.sliced(i, 7).toString().toUpper();
            if (!PALETA_BUENA().contains(hallazgo) &&
                !exceptuado(app_, archivo_, hallazgo, excepciones_)) {
                const QString tipo = QStringLiteral("color-fuera-de-paleta");
                if (cosecha.cabida() > 0) {
                    cosecha.anadir(falta(pasada, i, i + 7, tipo, hallazgo, QString(BLOQUEA)));
                } else {
                    cosecha.contar(tipo, QString(BLOQUEA));
                }
            }
            i += 6;
        }
    }

    // Telephones, then addresses, then fonts, line by line. Of each kind only as many are made
    // whole as the harvest has room for: the first ones in the merged order are among them.
    void contactos(const QString& texto, Cosecha& cosecha) {
        std::vector<Hallada> halladas;
        const auto hasta = [&] {
            return halladas.size() + std::min(cosecha.cabida(), SIZE_MAX - halladas.size());
        };
        Recogida recogida{halladas, cosecha, hasta()};
        telefonos(texto, recogida);
        recogida.hasta = hasta();
        correos(texto, recogida);
        recogida.hasta = hasta();
        fuentes(texto, recogida);
        std::stable_sort(
            halladas.begin(), halladas.end(),
            [](const Hallada& una, const Hallada& otra) { return una.linea < otra.linea; });
        for (auto& hallada : halladas) {
            cosecha.anadir(std::move(hallada.falta));
        }
    }

  private:
    // `#` and six hexadecimal digits at i; whether no letter, digit or underscore follows.
    static bool es_color(const Pasada& pasada, qsizetype i) {
        const QStringView linea = pasada.linea();
        const qsizetype despues = i + 7 - pasada.inicio();
        if (despues >= linea.size() || linea[despues].unicode() < 0x80) {
            return despues >= linea.size() || !es_palabra(linea[despues].unicode());
        }
        return anclada(COLOR(), linea, despues - 7).hasMatch();
    }

    void telefonos(const QString& texto, Recogida& halladas) {
        Pasada pasada(texto, crudo_, sustitutos_);
        const QStringView t(texto);
        qsizetype probado = 0;  // starts before this were tried
        for (qsizetype q = t.indexOf(u'8'); q >= 0 && q + 2 < t.size();
             q = t.indexOf(u'8', q + 1)) {
            const char16_t medio = t[q + 1].unicode();
            if ((medio != u'0' && medio != u'2' && medio != u'4') || t[q + 2] != u'9' ||
                q < probado) {
                continue;
            }
            pasada.situar(q);
            // A match holds an area code, and at most four characters come before it.
            const qsizetype desde = std::max({probado, q - 4, pasada.inicio()});
            probado = q + 1;
            for (qsizetype s = desde; s <= q; ++s) {
                if (t[s].isLowSurrogate() && s > 0 && t[s - 1].isHighSurrogate()) {
                    continue;  // no character starts inside a surrogate pair
                }
                const auto m = anclada(TELEFONO(), pasada.linea(), s - pasada.inicio());
                if (m.hasMatch()) {
                    probado = pasada.inicio() + m.capturedEnd();
                    const QString hallazgo = m.captured();
                    if (telefono_llano(hallazgo) != TELEFONO_BUENO() &&
                        !TELEFONO_DE_EJEMPLO().match(hallazgo).hasMatch()) {
                        anadir(halladas, pasada, pasada.inicio() + m.capturedStart(), probado,
                               QStringLiteral("telefono-ajeno"), hallazgo);
                    }
                    break;
                }
            }
        }
    }

    void correos(const QString& texto, Recogida& halladas) {
        Pasada pasada(texto, crudo_, sustitutos_);
        const QStringView t(texto);
        qsizetype usado = 0;  // where the last address ended
        const QString propio = utf8(manual::APP_CORREO);
        for (qsizetype a = t.indexOf(u'@'); a >= 0; a = t.indexOf(u'@', a + 1)) {
            pasada.situar(a);
            const QStringView linea = pasada.linea();
            const qsizetype arroba = a - pasada.inicio();
            // Only the characters of a local part may come between the start and the at sign.
            qsizetype inicio = arroba;
            const qsizetype tope = std::max<qsizetype>(usado - pasada.inicio(), 0);
            while (inicio > tope && es_de_local(anterior(linea, inicio))) {
                inicio -= anterior(linea, inicio) >= 0x10000 ? 2 : 1;
            }
            if (inicio == arroba || !anclada(DOMINIO(), linea, arroba).hasMatch()) {
                continue;
            }
            for (qsizetype s = inicio; s < arroba; s += paso(linea, s)) {
                const auto m = anclada(CORREO(), linea, s);
                if (!m.hasMatch()) {
                    continue;
                }
                usado = pasada.inicio() + m.capturedEnd();
                const QString hallazgo = m.captured();
                if (hallazgo.toLower() != propio &&
                    !CORREO_DE_EJEMPLO().match(hallazgo).hasMatch()) {
                    anadir(halladas, pasada, pasada.inicio() + s, usado,
                           QStringLiteral("correo-ajeno"), hallazgo);
                }
                break;
            }
        }
    }

    void fuentes(const QString& texto, Recogida& halladas) {
        Pasada pasada(texto, crudo_, sustitutos_);
        const QStringView t(texto);
        static const QString INICIALES = QStringLiteral("BSCAHVTRIOLMPG");
        qsizetype usado = 0;
        qsizetype simple = t.indexOf(u'\'');
        qsizetype doble = t.indexOf(u'"');
        while (simple >= 0 || doble >= 0) {
            const bool es_simple = simple >= 0 && (doble < 0 || simple < doble);
            const qsizetype q = es_simple ? simple : doble;
            (es_simple ? simple : doble) = t.indexOf(t[q], q + 1);
            if (q < usado || q + 1 >= t.size() || !INICIALES.contains(t[q + 1])) {
                continue;
            }
            pasada.situar(q);
            const auto m = anclada(FUENTE(), pasada.linea(), q - pasada.inicio());
            if (!m.hasMatch()) {
                continue;
            }
            usado = pasada.inicio() + m.capturedEnd();
            const QString familia = m.captured(1);
            if (!FUENTES_BUENAS().contains(familia.toLower())) {
                anadir(halladas, pasada, q, usado, QStringLiteral("fuente-ajena"), familia);
            }
        }
    }

    static bool es_de_local(char32_t c) {
        return c == U'.' || c == U'+' || c == U'-' || es_palabra(c);
    }

    // The finding at [ini, fin) of the current line.
    Falta falta(Pasada& pasada, qsizetype ini, qsizetype fin, const QString& tipo,
                const QString& hallazgo, const QString& gravedad) const {
        return {app_,    archivo_, pasada.numero(), tipo, hallazgo, pasada.contexto(ini, fin),
                gravedad};
    }
    // A finding for review, unless a declared exception forgives it: made whole while the
    // harvest has room for it, otherwise only counted.
    void anadir(Recogida& recogida, Pasada& pasada, qsizetype ini, qsizetype fin,
                const QString& tipo, const QString& hallazgo) {
        if (exceptuado(app_, archivo_, hallazgo, excepciones_)) {
            return;
        }
        if (recogida.halladas.size() < recogida.hasta) {
            recogida.halladas.push_back(
                {pasada.numero(), falta(pasada, ini, fin, tipo, hallazgo, QString(REVISAR))});
        } else {
            recogida.cosecha.contar(tipo, QString(REVISAR));
        }
    }

    const QString& app_;
    const QString& archivo_;
    const QString& crudo_;
    bool sustitutos_;  // whether the raw text holds characters outside the basic plane
    const Excepciones& excepciones_;
};

}  // namespace

const QRegularExpression& COLOR() {
    static const QRegularExpression color = patron(QStringLiteral("#[0-9a-fA-F]{6}\\b"));
    return color;
}

const QRegularExpression& TELEFONO() {
    static const QRegularExpression telefono =
        patron(QStringLiteral("(?:\\+?1") + separador() + QStringLiteral("?)?\\(?8[024]9\\)?") +
               separador() + QStringLiteral("?\\d{3}") + separador() + QStringLiteral("?\\d{4}"));
    return telefono;
}

const QRegularExpression& TELEFONO_DE_EJEMPLO() {
    static const QRegularExpression ejemplo =
        patron(QStringLiteral("8\\d\\d") + separador() + QStringLiteral("?(?:000|555)") +
               separador() + QStringLiteral("?\\d{4}"));
    return ejemplo;
}

const QRegularExpression& CORREO() {
    static const QRegularExpression correo = patron(CORREO_LOCAL() + DOMINIO().pattern());
    return correo;
}

const QRegularExpression& CORREO_DE_EJEMPLO() {
    static const QRegularExpression ejemplo = patron(
        QStringLiteral("ejemplo|example|dominio\\.com|\\.test$|prueba|placeholder|tu-?correo"),
        true);
    return ejemplo;
}

const QRegularExpression& FUENTE() {
    static const QRegularExpression fuente = patron(QStringLiteral(
        R"(["'](Bahnschrift[^"']*|Segoe[^"']*|Calibri|Arial|Helvetica|Verdana|Tahoma|Consolas|)"
        R"(Cascadia[^"']*|Courier[^"']*|Times[^"']*|Roboto|Inter|Open Sans|Lato|Montserrat|)"
        R"(Poppins|Georgia|Impact)["'])"));
    return fuente;
}

QString telefono_llano(const QString& t) {
    QList<char32_t> digitos;
    for (const char32_t c : t.toUcs4()) {
        if (QChar::category(c) == QChar::Number_DecimalDigit) {
            digitos.append(c);
        }
    }
    const auto ultimos = digitos.mid(std::max<qsizetype>(digitos.size() - 10, 0));
    return QString::fromUcs4(ultimos.constData(), ultimos.size());
}

namespace detalle {

void revisar_texto(const QString& texto, const QString& sufijo, const QString& app,
                   const QString& archivo, const Excepciones& excepciones, Cosecha& cosecha) {
    const QString sin_com = sin_comentarios(texto, sufijo);
    Revision revision(app, archivo, texto, excepciones);
    if (es_fuente_cpp(sufijo)) {
        const auto [color, limpio] = sin_prosa_y_sin_crudas(sin_com);
        revision.colores(color, cosecha);
        revision.contactos(limpio, cosecha);
    } else {
        revision.colores(sin_com, cosecha);
        revision.contactos(sin_com, cosecha);
    }
}

std::vector<Falta> revisar_texto(const QString& texto, const QString& sufijo, const QString& app,
                                 const QString& archivo, const Excepciones& excepciones) {
    Cosecha cosecha;
    revisar_texto(texto, sufijo, app, archivo, excepciones, cosecha);
    return std::move(cosecha).llevarse();
}

void revisar_archivo(const fs::path& ruta, const QString& app, const Excepciones& excepciones,
                     Cosecha& cosecha) {
    std::string bytes;
    try {
        bytes = leer_bytes(ruta);
    } catch (const std::system_error&) {
        return;
    }
    const QString texto = decodificar(bytes);
    bytes = std::string();
    revisar_texto(texto, extension(texto_de_ruta(ruta.filename())), app, texto_de_ruta(ruta),
                  excepciones, cosecha);
}

}  // namespace detalle

std::vector<Falta> revisar_archivo(const fs::path& ruta, const QString& app,
                                   const Excepciones& excepciones) {
    Cosecha cosecha;
    detalle::revisar_archivo(ruta, app, excepciones, cosecha);
    return std::move(cosecha).llevarse();
}

}  // namespace vendrasil_marca::vigilante
