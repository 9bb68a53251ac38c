#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "vendrasil/ajustes_compilacion.h"

// Proper names that sentence case must leave with their capitals: multi-word place names of the
// Dominican Republic and the institutions and legal terms of land registry and surveying. Stored
// as whole phrases, never as single words, and in UTF-8.
namespace vendrasil_marca::toponimos {

// Provinces and municipalities as the national statistics register writes them, largely without
// accents; where a name is the start of a longer official name, both are listed.
inline constexpr std::array<std::string_view, 150> TOPONIMOS{
    "Agua Santa del Yuna",
    "Arroyo Salado",
    "Bajos de Haina",
    "Boca Chica",
    "Boca de Yuma",
    "Cambita Garabitos",
    "Cayetano Germosen",
    "Concepcion de la Vega",
    "Cristo Rey de Guaraguao",
    "Distrito Nacional",
    "Don Juan",
    "El Cachon",
    "El Carril",
    "El Cercado",
    "El Factor",
    "El Llano",
    "El Palmar",
    "El Peñon",
    "El Pino",
    "El Pozo",
    "El Puerto",
    "El Rubio",
    "El Seibo",
    "El Valle",
    "Elupina Cordero",
    "Elías Piña",
    "Esperal Villo",
    "Estero Hondo",
    "Gaspar Hernández",
    "Guayabo Dulce",
    "Hatillo Palma",
    "Hato Mayor",
    "Hato Mayor del Rey",
    "Hermanas Mirabal",
    "Hondo Valle",
    "Pueblo Nuevo",
    "Jamao Al Norte",
    "Jima Abajo",
    "Joba Arriba",
    "Jose Contreras",
    "Juan Adrian",
    "Juan Lopez",
    "Juan Santiago",
    "Juan de Herrera",
    "La Altagracia",
    "La Canela",
    "La Caya",
    "La Cienaga",
    "La Cueva",
    "La Descubierta",
    "La Entrada",
    "La Isabela",
    "La Mata",
    "La Peña",
    "La Romana",
    "La Vega",
    "La Victoria",
    "Laguna Redonda",
    "Laguna Zalada",
    "Laguna del Limon",
    "Lagunas de Nisibon",
    "Las Charcas",
    "Las Guaranas",
    "Las Matas de Farfan",
    "Las Matas de Santa Cruz",
    "Las Salinas",
    "Las Terrenas",
    "Las Yayas de Viajama",
    "Licey Al Medio",
    "Loma de Cabrera",
    "Los Alcarrizos",
    "Los Botados",
    "Los Cacaos",
    "Los Hidalgos",
    "Los Rios",
    "María Trinidad Sánchez",
    "Mata Palacio",
    "Monseñor Nouel",
    "Monte Cristi",
    "Monte Plata",
    "Nuevo Sabana Yegua",
    "Otra Banda",
    "Padre las Casas",
    "Palmar Arriba",
    "Palmar de Ocoa",
    "Pedro Brand",
    "Pedro Corto",
    "Pedro Garcia",
    "Pedro Sanchez",
    "Pedro Santana",
    "Pepillo Salcedo",
    "Piedra Blanca",
    "Postrer Rio",
    "Presa Hatillo",
    "Pueblo Viejo",
    "Puerto Plata",
    "Ramon Santana",
    "Rancho Arriba",
    "Rio Limpio",
    "Rio San Juan",
    "Rio Verde Arriba",
    "Sabana Buey",
    "Sabana Grande de Boya",
    "Sabana Grande de Palenque",
    "Sabana Iglesia",
    "Sabana Larga",
    "Sabana de la Mar",
    "Sabana del Puerto",
    "Salvaleon de Higuey",
    "San Cristobal",
    "San Cristóbal",
    "San Felipe de Puerto Plata",
    "San Fernando de Monte Cristi",
    "San Francisco de Macoris",
    "San Gregorio de Nigua",
    "San Jose de Matanzas",
    "San Jose de Ocoa",
    "San Jose de las Matas",
    "San Jose de Los Llanos",
    "San José de Ocoa",
    "San Juan",
    "San Juan de la Maguana",
    "San Pedro de Macorís",
    "San Rafael del Yuma",
    "San Victor",
    "Santa Barbara de Samana",
    "Santa Cruz de Barahona",
    "Santa Cruz de el Seibo",
    "Santiago Rodríguez",
    "Santiago de los Caballeros",
    "Santo Domingo",
    "Santo Domingo de Guzman",
    "Santo Domingo Este",
    "Santo Domingo Norte",
    "Santo Domingo Oeste",
    "Sánchez Ramírez",
    "Vicente Noble",
    "Villa Altagracia",
    "Villa Bisono",
    "Villa Eliza",
    "Villa Fundacion",
    "Villa Gonzalez",
    "Villa Isabela",
    "Villa Monte Llano",
    "Villa Riva",
    "Villa Tabara Arriba",
    "Villa Tapia",
    "Villa Vasquez",
    "Villa de Sonador",
    "Yerba Buena",
};

namespace detalle {

constexpr bool es_blanco(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The company name without the legal form that follows its last comma.
constexpr std::string_view sin_forma_juridica(std::string_view empresa) {
    const auto coma = empresa.rfind(',');
    if (coma != std::string_view::npos) {
        empresa = empresa.substr(0, coma);
    }
    while (!empresa.empty() && es_blanco(empresa.back())) {
        empresa.remove_suffix(1);
    }
    return empresa;
}

// Words separated by runs of white space.
constexpr int palabras(std::string_view nombre) {
    int cuenta = 0;
    bool dentro = false;
    for (const char c : nombre) {
        if (es_blanco(c)) {
            dentro = false;
        } else if (!dentro) {
            dentro = true;
            ++cuenta;
        }
    }
    return cuenta;
}

}  // namespace detalle

// Institutions, offices and legal terms; the last is the brand owner's company.
inline constexpr std::array<std::string_view, 17> INSTITUCIONES{
    "Jurisdicción Inmobiliaria",
    "Registro Inmobiliario",
    "Registro de Títulos",
    "Dirección Nacional de Mensuras Catastrales",
    "Dirección Regional de Mensuras Catastrales",
    "Mensuras Catastrales",
    "Suprema Corte de Justicia",
    "Poder Judicial",
    "Tribunal Superior de Tierras",
    "Tribunal de Tierras",
    "Colegio Dominicano de Ingenieros, Arquitectos y Agrimensores",
    "República Dominicana",
    "Oficina Nacional de Estadística",
    "Constancia Anotada",
    "Certificado de Título",
    "Deslinde y Determinación de Herederos",
    detalle::sin_forma_juridica(vendrasil::compilacion::APP_EMPRESA),
};

namespace detalle {

inline constexpr std::size_t TODOS = TOPONIMOS.size() + INSTITUCIONES.size();

// Longer names first; names of one length in code-point order (UTF-8 bytes compare in that order).
constexpr bool antes(std::string_view uno, std::string_view otro) {
    const int palabras_uno = palabras(uno);
    const int palabras_otro = palabras(otro);
    if (palabras_uno != palabras_otro) {
        return palabras_uno > palabras_otro;
    }
    return uno < otro;
}

constexpr std::array<std::string_view, TODOS> unidos_y_ordenados() {
    std::array<std::string_view, TODOS> nombres{};
    std::copy(INSTITUCIONES.begin(), INSTITUCIONES.end(),
              std::copy(TOPONIMOS.begin(), TOPONIMOS.end(), nombres.begin()));
    std::sort(nombres.begin(), nombres.end(), antes);
    return nombres;
}

constexpr std::size_t distintos() {
    auto nombres = unidos_y_ordenados();
    return static_cast<std::size_t>(std::unique(nombres.begin(), nombres.end()) - nombres.begin());
}

constexpr std::array<std::string_view, distintos()> nombres_propios() {
    auto nombres = unidos_y_ordenados();
    std::array<std::string_view, distintos()> unicos{};
    std::copy(nombres.begin(), std::unique(nombres.begin(), nombres.end()), unicos.begin());
    return unicos;
}

}  // namespace detalle

// Every distinct name of both lists, longer names first, then in code-point order.
inline constexpr auto NOMBRES_PROPIOS = detalle::nombres_propios();

}  // namespace vendrasil_marca::toponimos
