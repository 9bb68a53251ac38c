#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

// What the window decides, without a widget, when a tool is installed from an installer file or
// opened: the tool a file name suggests, the tool a chosen name means, the name to show.
namespace hub::ui::desde_archivo {

// The names of the catalogue's tools, in catalogue order: the rows of the question which tool a
// file installs.
[[nodiscard]] QStringList nombres();

// The row of the one tool whose name stands in the file name as a word of its own: words are
// the runs of letters between anything else ("Miravol_Setup.exe", "miravol-1.4.0.exe"), letter
// case and accents count for nothing. None when no tool is named, or more than one: the user
// then chooses, with nothing chosen for him.
[[nodiscard]] std::optional<int> fila_adivinada(const QString& nombre_de_archivo);

// The key of the first tool whose name is exactly `nombre`.
[[nodiscard]] std::optional<std::string> clave_de_nombre(const QString& nombre);

// The tool's name, or the key itself when the catalogue has no such tool.
[[nodiscard]] QString nombre_de(const std::string& clave);

}  // namespace hub::ui::desde_archivo
