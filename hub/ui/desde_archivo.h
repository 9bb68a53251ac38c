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

// The row of the tool whose recognition pattern is found in the file name; 0 when none is.
[[nodiscard]] int fila_adivinada(const QString& nombre_de_archivo);

// The key of the first tool whose name is exactly `nombre`.
[[nodiscard]] std::optional<std::string> clave_de_nombre(const QString& nombre);

// The tool's name, or the key itself when the catalogue has no such tool.
[[nodiscard]] QString nombre_de(const std::string& clave);

}  // namespace hub::ui::desde_archivo
