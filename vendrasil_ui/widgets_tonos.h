#pragma once

#include <QString>
#include <utility>
#include <vector>

// Tones: a name that selects a soft background and a strong colour for text, dots and bands.
namespace vendrasil_ui::widgets::detalle {

struct ParDeTono {
    QString suave;
    QString fuerte;
};

// Tone names and their colours, in the order a class declares them.
using TablaDeTonos = std::vector<std::pair<QString, ParDeTono>>;

// The pair of an exactly matching name, or nullptr.
[[nodiscard]] const ParDeTono* buscar_tono(const TablaDeTonos& tonos, const QString& nombre);

// The pair of the name; std::invalid_argument "tono desconocido: 'nombre'" when it has none.
[[nodiscard]] const ParDeTono& tono_exigido(const TablaDeTonos& tonos, const QString& nombre);

}  // namespace vendrasil_ui::widgets::detalle
