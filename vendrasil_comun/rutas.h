#pragma once

#include <filesystem>
#include <string_view>

#include "plataforma/entorno.h"

// Where the family's tools keep the user's data: one root per user, in Documents and never
// beside the executable, with one folder per application. Only computes paths: nothing is
// created, checked for writing or changed.
namespace vendrasil_comun::rutas {

inline constexpr std::string_view RAIZ = "Vendrasil";
inline constexpr std::string_view VARIABLE = "VENDRASIL_HOME";

struct Opciones {
    // The environment to read; empty means the process environment. A given environment is not
    // completed from the process's.
    plataforma::BuscarVariable entorno;
};

// The user's Documents folder, whatever Windows calls it ("Documents" or "Documentos").
[[nodiscard]] std::filesystem::path carpeta_de_documentos(const Opciones& opciones = {});

// The root of all user data of the family: VENDRASIL_HOME (trimmed) when it holds something,
// else Documents joined with RAIZ.
[[nodiscard]] std::filesystem::path raiz_de_datos(const Opciones& opciones = {});

// The data folder of one application: the root joined with its name.
[[nodiscard]] std::filesystem::path carpeta_de(std::string_view aplicacion,
                                               const Opciones& opciones = {});

}  // namespace vendrasil_comun::rutas
