#include "hub/nucleo/novedades.h"

#include <QStringList>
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

struct Marca {
    QRegularExpression patron;
    QString reemplazo;
};

const std::array<Marca, 5>& MARCAS() {
    static const std::array<Marca, 5> marcas{{
        {patron(R"(\*\*(.+?)\*\*)", QRegularExpression::DotMatchesEverythingOption), "\\1"},
        {patron(R"((?<!\w)\*(.+?)\*(?!\w))", QRegularExpression::DotMatchesEverythingOption),
         "\\1"},
        {patron(R"(`([^`]+)`)"), "\\1"},
        {patron(R"(^#{1,6}\s*)", QRegularExpression::MultilineOption), ""},
        {patron(R"(^\s*[-*·]\s+)", QRegularExpression::MultilineOption), ""},
    }};
    return marcas;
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
    QString prosa = texto::como_qstring(texto.value_or(""));
    for (const auto& [patron, reemplazo] : MARCAS()) {
        prosa.replace(patron, reemplazo);
    }
    return prosa.trimmed().toStdString();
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
