#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <optional>

// Qt's own texts (the standard buttons and dialogs) in Spanish, from the catalogue that travels
// with the executable, else from the Qt installation.
namespace hub::ui::idioma {

inline const QString ARCHIVO = QStringLiteral("qtbase_es.qm");

// The folders searched, in order: translations/ beside the executable, then Qt's own.
[[nodiscard]] QStringList _donde_buscar();

// The first copy of the catalogue found, or none.
[[nodiscard]] std::optional<QString> ruta_del_catalogo();

// Loads the catalogue into a translator owned by `app` (kept on it as _traductor_qt) and installs
// it. False, with nothing installed, when it is not found, does not load or is refused.
bool poner_en_castellano(QApplication& app);

}  // namespace hub::ui::idioma
