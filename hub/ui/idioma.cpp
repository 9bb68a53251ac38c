/*
 * Finds Qt's Spanish catalogue, installs it as a translator and words the log line for when that
 * fails. poner_en_castellano takes the first file ruta_del_catalogo finds and tries no second one
 * if it does not load. The application object must exist first, since the search asks for its
 * folder.
 */
#include "hub/ui/idioma.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <QVariant>

namespace hub::ui::idioma {

QStringList _donde_buscar() {
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

std::optional<QString> ruta_del_catalogo() {
    for (const QString& carpeta : _donde_buscar()) {
        const QString ruta = QDir(carpeta).filePath(ARCHIVO);
        const QFileInfo archivo(ruta);
        // A folder of that name does not count, and the search goes on.
        if (archivo.exists() && archivo.isFile()) {
            return ruta;
        }
    }
    return std::nullopt;
}

bool poner_en_castellano(QApplication& app) {
    const auto ruta = ruta_del_catalogo();
    if (!ruta) {
        return false;
    }
    // Owned by the application: a translator that died with this call would take the Spanish
    // texts away with it, silently.
    auto* traductor = new QTranslator(&app);
    if (!traductor->load(*ruta)) {
        // Deleted at once, or it would stay a child of the application until exit.
        delete traductor;
        return false;
    }
    app.setProperty("_traductor_qt", QVariant::fromValue<QObject*>(traductor));
    return QCoreApplication::installTranslator(traductor);
}

bool botones_en_castellano() {
    // translate gives the source text back when no installed translator knows it, so a difference
    // means some catalogue has answered.
    return QCoreApplication::translate("QPlatformTheme", "&Yes") != QStringLiteral("&Yes");
}

QString aviso_sin_catalogo(const std::optional<QString>& catalogo, bool en_castellano) {
    const QString causa = catalogo ? QStringLiteral("no se pudo cargar el catálogo de Qt %1")
                                         .arg(QDir::toNativeSeparators(*catalogo))
                                   : QStringLiteral("sin la traducción de Qt");
    return causa + (en_castellano
                        ? QStringLiteral(": los botones salen en castellano con el catálogo de la "
                                         "instalación de Qt")
                        : QStringLiteral(": los botones saldrán en inglés"));
}

}  // namespace hub::ui::idioma
