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

// Whether Qt's standard buttons speak Spanish now, by whichever catalogue was installed.
[[nodiscard]] bool botones_en_castellano();

// The log line for a poner_en_castellano that gave false, saying what the user will see: the
// copy found (`catalogo`, none when there was none) and whether another catalogue, such as the
// theme's, already puts the buttons in Spanish.
[[nodiscard]] QString aviso_sin_catalogo(const std::optional<QString>& catalogo,
                                         bool en_castellano);

}  // namespace hub::ui::idioma
