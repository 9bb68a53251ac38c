#pragma once

// What the installer simulator noted of each of its runs, when VENDRASIL_DIARIO_SIMULADO named
// its diary: one JSON object per run (arguments, open descriptors, own session), in order.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pruebas {

inline std::vector<nlohmann::json> corridas_del_simulador(const std::filesystem::path& diario) {
    std::vector<nlohmann::json> leidas;
    std::ifstream lineas(diario);
    for (std::string linea; std::getline(lineas, linea);) {
        leidas.push_back(nlohmann::json::parse(linea));
    }
    return leidas;
}

}  // namespace pruebas
