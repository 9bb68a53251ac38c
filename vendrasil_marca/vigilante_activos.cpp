/*
 * Finds .png and .ico copies of the brand images whose bytes match none of the canonical files.
 * The canonical hashes are gathered into a set first; then one walk of the folder filters entries
 * by suffix, ownership and name, hashes what is left, and reports a hash outside the set unless an
 * exception covers it.
 */
#include <QCryptographicHash>
#include <QSet>
#include <system_error>

#include "vendrasil_marca/manual.h"
#include "vendrasil_marca/vigilante.h"

namespace vendrasil_marca::vigilante {

namespace {

namespace fs = std::filesystem;

// Built once, on the first call. The threads of a run may arrive together, and the static's
// initialisation lets one build the list while the others wait.
const QStringList& palabras_de_activo() {
    static const QStringList palabras = [] {
        QStringList todas;
        for (const auto palabra : PALABRAS_DE_ACTIVO) {
            todas << QString::fromUtf8(palabra.data(), static_cast<qsizetype>(palabra.size()));
        }
        return todas;
    }();
    return palabras;
}

bool solo_cifras(const QString& parte) {
    return std::all_of(parte.begin(), parte.end(), [](QChar c) { return c.isDigit(); });
}

QSet<QString> huellas_de(const std::vector<fs::path>& canonicos) {
    QSet<QString> huellas;
    for (const auto& canonico : canonicos) {
        std::error_code error;
        if (fs::is_regular_file(canonico, error)) {
            huellas.insert(huella(canonico));
        }
    }
    return huellas;
}

}  // namespace

// The name must hold "vendrasil", and each other part must be a listed word or a number.
// "Vendrasil-Logo_512" splits into "vendrasil", "logo" and "512", so one unlisted word is enough
// to reject a name.
bool es_nombre_de_activo(const QString& nombre) {
    static const QRegularExpression SEPARADORES(QStringLiteral("[ _.-]+"));
    const QStringList partes = nombre.toLower().split(SEPARADORES, Qt::SkipEmptyParts);
    if (!partes.contains(QStringLiteral("vendrasil"))) {
        return false;
    }
    return std::all_of(partes.begin(), partes.end(), [](const QString& parte) {
        return palabras_de_activo().contains(parte) || solo_cifras(parte);
    });
}

QString huella(const fs::path& ruta) {
    const std::string bytes = detalle::leer_bytes(ruta);
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                 QCryptographicHash::Sha256)
            .toHex());
}

std::vector<fs::path> activos_canonicos() {
    return {manual::LOGO(), manual::SIMBOLO(), manual::ICONO()};
}

std::vector<Falta> revisar_activos(const fs::path& carpeta, const QString& app,
                                   const Excepciones& excepciones,
                                   const std::vector<fs::path>& canonicos) {
    const QSet<QString> buenas = huellas_de(canonicos);
    // Without a single canonical hash, each copy would look outdated, so nothing is reported.
    if (buenas.isEmpty()) {
        return {};
    }
    std::vector<Falta> faltas;
    detalle::recorrer(carpeta, [&](const fs::directory_entry& entrada) {
        const QString nombre = texto_de_ruta(entrada.path().filename());
        const QString sufijo = extension(nombre);
        // These tests come before the hash because they don't read the picture. The suffix is cut
        // off, or "png" would count as a part of the name.
        if ((sufijo != QStringLiteral(".png") && sufijo != QStringLiteral(".ico")) ||
            !es_codigo_propio(entrada.path(), carpeta) ||
            !es_nombre_de_activo(nombre.left(nombre.size() - sufijo.size()))) {
            return;
        }
        QString propia;
        // A copy that can't be read is passed over, so the walk goes on to the others.
        try {
            propia = huella(entrada.path());
        } catch (const std::system_error&) {
            return;
        }
        const QString archivo = texto_de_ruta(entrada.path());
        // The finding is the file name, so that is what an exception's values must list.
        if (!buenas.contains(propia) && !exceptuado(app, archivo, nombre, excepciones)) {
            faltas.push_back({app, archivo, 0, QStringLiteral("activo-desactualizado"), nombre,
                              QStringLiteral("no coincide con la copia canónica de _marca"),
                              QString(REVISAR)});
        }
    });
    return faltas;
}

}  // namespace vendrasil_marca::vigilante
