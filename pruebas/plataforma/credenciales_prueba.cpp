// The keyring store loads libsecret when it is first used, not when the program starts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>

#include "plataforma/credenciales.h"
#include "pruebas/apoyo/apoyo.h"

namespace {

namespace credenciales = plataforma::credenciales;

bool en_memoria(const std::string& biblioteca) {
    return pruebas::leer_archivo("/proc/self/maps").find(biblioteca) != std::string::npos;
}

// In a fresh process with no session bus: the first operation loads the library (and fails, for
// want of a keyring, with one of the store's own errors); making the store loads nothing.
TEST(CredencialesDiferidas, LibsecretSeCargaConLaPrimeraOperacion) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const pruebas::VariableTemporal sin_bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nada");
            const bool al_arrancar = en_memoria("libsecret");
            const auto almacen =
                credenciales::del_sistema({.plazo = std::chrono::milliseconds(500)});
            const bool al_crear = en_memoria("libsecret");
            try {
                static_cast<void>(almacen->leer("Vendrasil - prueba"));
            } catch (const std::system_error&) {
            }
            std::exit(!al_arrancar && !al_crear && en_memoria("libsecret") ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
