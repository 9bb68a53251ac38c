#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "hub/nucleo/catalogo.h"
#include "hub/nucleo/instalado.h"

// The window's sentences that need no widget: worked out here, shown by the window.
namespace hub::ui::textos {

// The log line of a registry read: "lectura 3: 2 instaladas (brelo, quima)".
[[nodiscard]] std::string linea_de_lectura(int lectura, const std::set<std::string>& claves);

// One piece per uninstall branch of a registry report, joined by " · "; "sin ramas" without any.
[[nodiscard]] std::string resumen_de_ramas(const nlohmann::ordered_json& informe);

// The notice that explains a persistent zero, from the report; it names the saved diagnosis
// only when `guardado`.
[[nodiscard]] QString aviso_de_cero(const nlohmann::ordered_json& informe, bool guardado);

// The footer of a card: the installed version, or whether the tool is free.
[[nodiscard]] QString pie_de_tarjeta(const nucleo::catalogo::Aplicacion& app,
                                     const std::optional<nucleo::instalado::Instalada>& puesta);

}  // namespace hub::ui::textos
