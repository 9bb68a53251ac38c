#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <system_error>

#include "plataforma/archivo.h"
#include "pruebas/apoyo/apoyo.h"

namespace {

using plataforma::Archivo;

// In a shared folder another user can put a pipe where the user's own file should be: reading
// it is refused at once instead of waiting for someone to write into the pipe.
TEST(Archivo, UnaTuberiaEnLugarDelArchivoPropioSeRechazaSinEsperar) {
    const pruebas::CarpetaTemporal carpeta;
    const auto tuberia = carpeta / "vendrasil-hub.log";
    ASSERT_EQ(::mkfifo(tuberia.c_str(), 0600), 0);
    auto intento = std::async(std::launch::async, [&tuberia] {
        try {
            (void)Archivo::para_leer(tuberia, {.solo_propio = true});
            return std::string("abierta");
        } catch (const std::system_error&) {
            return std::string("rechazada");
        }
    });
    if (intento.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the blocked open go, so the test ends with its failure instead of hanging.
        const int escritor = ::open(tuberia.c_str(), O_WRONLY | O_NONBLOCK);
        ADD_FAILURE() << "la apertura esperaba a un escritor de la tubería";
        ::close(escritor);
    }
    EXPECT_EQ(intento.get(), "rechazada");
    EXPECT_THROW((void)Archivo::para_anexar(tuberia, {.solo_propio = true}), std::system_error);
}

}  // namespace
