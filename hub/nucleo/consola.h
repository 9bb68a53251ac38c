#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

// The two command-line modes that need no display: the diagnosis and the headless install. They
// write Spanish lines to `salida` and return the process's exit status.
namespace hub::nucleo::consola {

// Where the hub's HTTPS trust comes from: "certifi", "raices", "archivo" and, after a failure,
// "error". Makes no connection and never fails.
[[nodiscard]] nlohmann::ordered_json _como_se_verifica_el_servidor();

// The registry report, the installed keys and the trust report, printed and saved to the
// diagnosis file. Always 0.
int _diagnostico(std::ostream& salida);

// Installs the published tool `clave` without the window: 0 when the registry confirms it, 1
// otherwise. Errors other than a refused installation reach the caller.
int _instalar(const std::string& clave, std::ostream& salida);

}  // namespace hub::nucleo::consola
