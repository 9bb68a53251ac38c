#pragma once

// The Ed25519 test key pair generated when the tests are built, and the fixtures folder. Only
// test programs that the key fragment prepares (they define VENDRASIL_PRUEBA_CLAVES) include this.
#include <filesystem>
#include <string>

#include "pruebas/apoyo/apoyo.h"

namespace pruebas::claves {

inline std::filesystem::path carpeta() {
    return VENDRASIL_PRUEBA_CLAVES;
}
inline std::filesystem::path privada() {
    return carpeta() / "ed25519.pem";
}
inline std::string publica_b64() {
    return leer_archivo(carpeta() / "ed25519.pub.b64");
}
inline std::filesystem::path fixtures() {
    return VENDRASIL_FIXTURES;
}

}  // namespace pruebas::claves
