#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "pruebas/apoyo/apoyo.h"

// The executables built for the tests from pruebas/fixtures/pe, and helpers to read and patch
// their bytes without going through the readers under test.
namespace pruebas::pe {

// Both forms of every fixture: PE32+ and PE32.
inline constexpr const char* ARQUITECTURAS[] = {"-64", "-32"};

inline std::filesystem::path fixtura(const std::string& nombre) {
    return std::filesystem::path(VENDRASIL_FIXTURAS_PE) / (nombre + ".exe");
}

inline std::filesystem::path certificado(const std::string& nombre) {
    return std::filesystem::path(VENDRASIL_FIXTURAS_PE) / "certificados" / nombre;
}

inline std::filesystem::path icono_de_prueba(const std::string& nombre) {
    return std::filesystem::path(VENDRASIL_ICONOS_DE_PRUEBA) / nombre;
}

inline std::uint32_t leer_u32(const std::string& bytes, std::size_t desde) {
    std::uint32_t valor = 0;
    for (int i = 3; i >= 0; --i) {
        valor = (valor << 8U) | static_cast<std::uint8_t>(bytes.at(desde + i));
    }
    return valor;
}

inline void poner_u32(std::string& bytes, std::size_t desde, std::uint32_t valor) {
    std::string codificado;
    for (unsigned i = 0; i < 4; ++i) {
        codificado.push_back(static_cast<char>((valor >> (8 * i)) & 0xFFU));
    }
    bytes.replace(desde, 4, codificado);
}

// The byte count of the last image of a .ico file (the brand's and the test icons' largest).
inline std::size_t bytes_de_la_ultima_imagen(const std::filesystem::path& ico) {
    const std::string bytes = leer_archivo(ico);
    const auto cuantas = static_cast<std::uint8_t>(bytes.at(4));
    return leer_u32(bytes, 6 + 16 * (cuantas - 1) + 8);
}

// Offset of the optional header, and of the resource entry of its data directories.
inline std::size_t cabecera_opcional(const std::string& bytes) {
    return leer_u32(bytes, 0x3C) + 24;
}
inline std::size_t entrada_de_recursos(const std::string& bytes) {
    const std::size_t opcional = cabecera_opcional(bytes);
    const bool pe32 = static_cast<std::uint8_t>(bytes.at(opcional)) == 0x0B &&
                      static_cast<std::uint8_t>(bytes.at(opcional + 1)) == 0x01;
    return opcional + (pe32 ? 96 : 112) + 2 * 8;
}

}  // namespace pruebas::pe
