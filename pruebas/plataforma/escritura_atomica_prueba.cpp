#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <system_error>

#include "plataforma/escritura_atomica.h"
#include "pruebas/apoyo/apoyo.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> nombres_en(const fs::path& carpeta) {
    std::set<std::string> nombres;
    for (const auto& entrada : fs::directory_iterator(carpeta)) {
        nombres.insert(entrada.path().filename().string());
    }
    return nombres;
}

TEST(EscrituraAtomica, ReemplazaElArchivoYNoDejaTemporales) {
    const pruebas::CarpetaTemporal carpeta;
    const auto destino = carpeta / "valores.json";
    pruebas::escribir_archivo(destino, "viejo");
    plataforma::escribir_atomico(destino, "nuevo\r\n", 0600);
    EXPECT_EQ(pruebas::leer_archivo(destino), "nuevo\r\n");
    EXPECT_EQ(fs::status(destino).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(nombres_en(carpeta.ruta()), std::set<std::string>{"valores.json"});
}

TEST(EscrituraAtomica, SinCarpetaFallaConErrorDelSistema) {
    const pruebas::CarpetaTemporal carpeta;
    EXPECT_THROW(plataforma::escribir_atomico(carpeta / "no" / "x.json", "x"), std::system_error);
}

// The next write beside a target removes the siblings of writers that are gone, and only those:
// a sibling of a living process, of this one, or of another target stays.
TEST(EscrituraAtomica, ElSiguienteEscritorRetiraLosHermanosAbandonados) {
    const pruebas::CarpetaTemporal carpeta;
    const std::string muerto = std::to_string(pruebas::pid_terminado());
    const std::string vivo = std::to_string(::getppid());
    const std::string propio = std::to_string(::getpid());
    struct Caso {
        std::string nombre;
        bool queda;
        bool viejo = false;
    };
    const std::vector<Caso> casos{
        {"a.json.tmp-" + muerto + "-0", false},
        {"a.json.tmp-" + muerto + "-17", false},
        {"a.json.tmp-" + vivo + "-0", true},
        {"a.json.tmp-" + propio + "-999999", true},
        {"b.json.tmp-" + muerto + "-0", true},
        {"a.json.tmp-Xy12Zq", false, true},  // an earlier build's, long abandoned
        {"a.json.tmp-Ab34Cd", true},         // an earlier build's, maybe still being written
        {"a.json.tmp-notas", true, true},
        {"a.json.tmpx-" + muerto + "-0", true},
        {"a.json.tmp-" + muerto + "-copia", true},  // not a name a writer gives
        {"a.json.tmp-" + muerto + "-", true},
    };
    for (const auto& caso : casos) {
        pruebas::escribir_archivo(carpeta / caso.nombre, "resto");
        if (caso.viejo) {
            fs::last_write_time(carpeta / caso.nombre,
                                fs::file_time_type::clock::now() - std::chrono::hours(1));
        }
    }
    plataforma::escribir_atomico(carpeta / "a.json", "nuevo");
    const auto quedan = nombres_en(carpeta.ruta());
    for (const auto& caso : casos) {
        EXPECT_EQ(quedan.contains(caso.nombre), caso.queda) << caso.nombre;
    }
    EXPECT_EQ(pruebas::leer_archivo(carpeta / "a.json"), "nuevo");
}

// A process that got the number of one killed before its rename (numbers come round again, and
// a fresh process namespace hands out the same ones) finds that writer's siblings under the names
// it is about to use; its writes still succeed, and the next process cleans up after it.
TEST(EscrituraAtomica, UnNumeroDeProcesoReusadoNoHaceFallarLaEscritura) {
    const pruebas::CarpetaTemporal carpeta;
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        // The count of this process's writes starts where the test's stood when it forked.
        for (int n = 0; n < 256; ++n) {
            pruebas::escribir_archivo(
                carpeta / ("a.json.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n)),
                "resto");
        }
        bool escritos = true;
        for (const char* bytes : {"uno", "dos"}) {
            try {
                plataforma::escribir_atomico(carpeta / "a.json", bytes);
            } catch (const std::system_error&) {
                escritos = false;
            }
        }
        ::_exit(escritos && pruebas::leer_archivo(carpeta / "a.json") == "dos" ? 0 : 1);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << "a write of the child failed";
    plataforma::escribir_atomico(carpeta / "a.json", "tres");
    EXPECT_EQ(nombres_en(carpeta.ruta()), std::set<std::string>{"a.json"});
}

// A link is written through to the file it leads to, and stays a link; a link that leads to
// something other than a regular file is refused and that thing is left as it was.
TEST(EscrituraAtomica, UnEnlaceSeEscribeEnSuDestino) {
    const pruebas::CarpetaTemporal carpeta;
    fs::create_directories(carpeta / "otra");
    pruebas::escribir_archivo(carpeta / "otra" / "real.json", "viejo");
    struct Caso {
        const char* enlace;
        fs::path lleva_a;
        fs::path escrito;
    };
    const std::vector<Caso> casos{
        {"relativo.json", "otra/real.json", carpeta / "otra" / "real.json"},
        {"absoluto.json", carpeta / "otra" / "real.json", carpeta / "otra" / "real.json"},
        {"en_cadena.json", "relativo.json", carpeta / "otra" / "real.json"},
        {"colgante.json", "otra/nuevo.json", carpeta / "otra" / "nuevo.json"},
    };
    for (const auto& caso : casos) {
        fs::create_symlink(caso.lleva_a, carpeta / caso.enlace);
        const std::string bytes = std::string("por ") + caso.enlace;
        plataforma::escribir_atomico(carpeta / caso.enlace, bytes);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(carpeta / caso.enlace))) << caso.enlace;
        EXPECT_EQ(pruebas::leer_archivo(caso.escrito), bytes) << caso.enlace;
    }
    EXPECT_EQ(nombres_en(carpeta / "otra"), (std::set<std::string>{"real.json", "nuevo.json"}));

    fs::create_symlink(carpeta / "otra", carpeta / "a_carpeta.json");
    EXPECT_THROW(plataforma::escribir_atomico(carpeta / "a_carpeta.json", "x"), std::system_error);
    EXPECT_TRUE(fs::is_directory(carpeta / "otra"));
    fs::create_symlink("bucle.json", carpeta / "bucle.json");
    EXPECT_THROW(plataforma::escribir_atomico(carpeta / "bucle.json", "x"), std::system_error);
}

}  // namespace
