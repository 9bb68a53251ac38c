#pragma once

// Aids of the installation tests: the fixture installers, an opener that serves a file from
// memory, and a registry of this test's own where installers can be made to leave entries.
#include <openssl/evp.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "hub/nucleo/instalador.h"
#include "hub/nucleo/manifiesto.h"
#include "plataforma/registro.h"
#include "pruebas/apoyo/apoyo.h"
#include "vendrasil_comun/https.h"

namespace pruebas::instalacion {

inline std::filesystem::path instalador_de_prueba(const std::string& nombre) {
    return std::filesystem::path(VENDRASIL_INSTALADORES_DE_PRUEBA) / nombre;
}

inline std::string sha256(const std::string& bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digesto{};
    unsigned int largo = 0;
    EVP_Digest(bytes.data(), bytes.size(), digesto.data(), &largo, EVP_sha256(), nullptr);
    std::string texto;
    for (unsigned int i = 0; i < largo; ++i) {
        constexpr std::string_view CIFRAS = "0123456789abcdef";
        texto += CIFRAS.at(digesto.at(i) >> 4U);
        texto += CIFRAS.at(digesto.at(i) & 0x0FU);
    }
    return texto;
}

// A body held in memory, handed out in pieces.
class FlujoDeTexto : public vendrasil_comun::https::Flujo {
  public:
    explicit FlujoDeTexto(std::string cuerpo) : cuerpo_(std::move(cuerpo)) {}
    std::string leer(std::size_t maximo) override {
        std::string pieza = cuerpo_.substr(0, maximo);
        cuerpo_.erase(0, pieza.size());
        return pieza;
    }

  private:
    std::string cuerpo_;
};

// An opener that serves the bytes of one file, whatever the address.
inline hub::nucleo::instalador::AbrirUrl sirve(const std::filesystem::path& archivo) {
    return [bytes = leer_archivo(archivo)](const std::string&, double) {
        return std::make_unique<FlujoDeTexto>(bytes);
    };
}

// The published entry of a fixture installer, with its true digest.
inline hub::nucleo::manifiesto::Publicada publicada_de(const std::string& clave,
                                                       const std::string& version,
                                                       const std::filesystem::path& archivo) {
    return {.clave = clave,
            .version = version,
            .url = "https://actualizaciones.invalid/" + archivo.filename().string(),
            .sha256 = sha256(leer_archivo(archivo)),
            .tamano = 0,
            .novedades = ""};
}

// A registry folder of the test's own, which `instaladas` reads through VENDRASIL_REGISTRO.
class RegistroDePrueba {
  public:
    RegistroDePrueba() : variable_("VENDRASIL_REGISTRO", (carpeta_ / "registro").string()) {}

    // Leaves the uninstall entry a maker's installer writes.
    void instalada(const std::string& clave, const std::string& version) const {
        namespace registro = plataforma::registro;
        registro::RegistroEnArchivos(carpeta_ / "registro")
            .poner_valores(
                registro::Raiz::usuario_actual,
                "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + clave + "_is1",
                {{"DisplayName", registro::Valor::cadena(clave + " (Vendrasil)")},
                 {"DisplayVersion", registro::Valor::cadena(version)},
                 {"VendrasilProducto", registro::Valor::cadena(clave)}});
    }

    // Takes the entry away, as an uninstaller does.
    void quitada(const std::string& clave) const {
        namespace registro = plataforma::registro;
        registro::RegistroEnArchivos(carpeta_ / "registro")
            .borrar_clave(
                registro::Raiz::usuario_actual,
                "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + clave + "_is1");
    }

  private:
    CarpetaTemporal carpeta_;
    VariableTemporal variable_;
};

}  // namespace pruebas::instalacion
