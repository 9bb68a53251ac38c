#include <gtest/gtest.h>

#include "hub/nucleo/avisos.h"

namespace {

using hub::nucleo::avisos::como_oracion;
using hub::nucleo::avisos::con_razon;

TEST(Avisos, UnaRazonUnidaEsUnaFraseEntera) {
    const struct {
        const char* frase;
        const char* razon;
        const char* aviso;
    } casos[] = {
        // After a full stop the reason starts the next sentence.
        {"No se pudo actualizar el hub.",
         "el instalador bajado no parece de Vendrasil:\n  no tiene",
         "No se pudo actualizar el hub. El instalador bajado no parece de Vendrasil:\n  no tiene."},
        // After a colon it goes on in small letters, and the notice gets its stop.
        {"No se pudo instalar Miravol:",
         "el instalador salió con 7 y Windows no lo registra: no quedó instalado",
         "No se pudo instalar Miravol: el instalador salió con 7 y Windows no lo registra: no "
         "quedó instalado."},
        // Accented and opening-marked first letters, a reason already ending its sentence.
        {"No se pudo abrir Quima.", "«ábrase» no existe.",
         "No se pudo abrir Quima. «Ábrase» no existe."},
        {"No se pudo abrir Quima.", "¿qué pasó?", "No se pudo abrir Quima. ¿Qué pasó?"},
        {"Algo falló.", "[WinError 5] Acceso denegado",
         "Algo falló. [WinError 5] Acceso denegado."},
        // A reason that ends in a colon or a blank does not leave the notice hanging.
        {"No se pudo instalar Quima:", "  quedó así:  ", "No se pudo instalar Quima: quedó así."},
        // Nothing to join: the lead alone, with its stop.
        {"No se pudo actualizar el hub", "", "No se pudo actualizar el hub."},
        {"Descargando Quima 3.0.2…", " ", "Descargando Quima 3.0.2…"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(con_razon(caso.frase, caso.razon), caso.aviso) << caso.razon;
    }
}

TEST(Avisos, UnaRazonSolaSeEscribeComoOracion) {
    EXPECT_EQ(como_oracion("quedó la 2.1.0 y se pedía la 3.0.2: la instalación no se aplicó"),
              "Quedó la 2.1.0 y se pedía la 3.0.2: la instalación no se aplicó.");
    EXPECT_EQ(como_oracion("Ya está."), "Ya está.");
    EXPECT_EQ(como_oracion(""), "");
}

}  // namespace
