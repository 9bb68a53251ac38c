#pragma once

#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vendrasil_comun/actualizacion.h"

// The notice that a new version of a tool exists, drawn once for every tool of the family. When
// to show it is the tool's decision; the logic behind it (the engine) knows nothing of Qt.
namespace vendrasil_ui::actualizacion {

using vendrasil_comun::actualizacion::Novedad;

// The engine's answer for this process's environment: the newer published version, or none.
// Never raises.
[[nodiscard]] std::optional<Novedad> hay_novedad(std::string_view producto,
                                                 std::string_view version_actual);

// The engine's answer: the version the registry says is installed, or none. Never raises.
[[nodiscard]] std::optional<std::string> version_instalada(std::string_view app_id);

struct OpcionesOferta {
    // The name shown for the tool; empty: the product key.
    QString nombre_visible{};
};

// Shows the notice on the caller's (UI) thread and, when the user accepts, downloads and runs
// the installer there, telling the user what happened. True only when the installer ran and
// reported the installation done. An error the engine still raises reaches the caller after the
// notice has closed.
bool ofrecer(QWidget* padre, const Novedad& novedad, const OpcionesOferta& opciones = {});

namespace detalle {

// What `ofrecer` does after acceptance; empty members are the engine's own.
struct Motor {
    std::function<std::optional<std::filesystem::path>(const Novedad&)> descargar{};
    std::function<std::string_view(const std::filesystem::path&)> instalar{};
};

[[nodiscard]] bool ofrecer(QWidget* padre, const Novedad& novedad, const OpcionesOferta& opciones,
                           const Motor& motor);

// The body of the notice: the bold version line, the notes when there are any, the fixed
// paragraph, joined with "<br>".
[[nodiscard]] QString cuerpo(const Novedad& novedad);

// The download and hand-over after acceptance, with its message boxes.
[[nodiscard]] bool bajar_e_instalar(QWidget* padre, const Novedad& novedad, const QString& titulo,
                                    const Motor& motor);

}  // namespace detalle
}  // namespace vendrasil_ui::actualizacion
