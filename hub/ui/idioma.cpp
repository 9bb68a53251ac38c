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
        delete traductor;
        return false;
    }
    app.setProperty("_traductor_qt", QVariant::fromValue<QObject*>(traductor));
    return QCoreApplication::installTranslator(traductor);
}

}  // namespace hub::ui::idioma
