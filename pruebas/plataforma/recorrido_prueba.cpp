/*
 * Walks a small real tree on disk, whose links form a loop, and compares what was visited with
 * exact lists. The fixture builds the tree for each test, and visitas turns one walk into strings,
 * so depth, path and order are checked in a single equality. The tests vary first the options for
 * links, depth and sort order, then what the visitor answers, and last try a folder that does not
 * exist.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plataforma/recorrido.h"
#include "pruebas/apoyo/apoyo.h"

namespace {

namespace fs = std::filesystem;

// raiz/{a/{x, sub/{y, arriba -> raiz}}, b/, c, enlace -> a}
class Recorrer : public testing::Test {
  protected:
    // Folders come first, since the files and links go inside them. The last link closes the loop
    // raiz, a, sub, arriba, raiz, so a walk that followed links without remembering the folders it
    // entered would go round again and again.
    void SetUp() override {
        fs::create_directories(carpeta_ / "raiz" / "a" / "sub");
        fs::create_directories(carpeta_ / "raiz" / "b");
        pruebas::escribir_archivo(carpeta_ / "raiz" / "a" / "x", "x");
        pruebas::escribir_archivo(carpeta_ / "raiz" / "a" / "sub" / "y", "y");
        pruebas::escribir_archivo(carpeta_ / "raiz" / "c", "c");
        fs::create_directory_symlink(carpeta_ / "raiz" / "a", carpeta_ / "raiz" / "enlace");
        fs::create_directory_symlink(carpeta_ / "raiz", carpeta_ / "raiz" / "a" / "sub" / "arriba");
    }

    // Each visited entry as "depth:relative path", in the order of the visit.
    [[nodiscard]] std::vector<std::string> visitas(
        const plataforma::Recorrido& recorrido,
        const std::function<plataforma::Paso(const std::string&)>& paso = {}) const {
        std::vector<std::string> vistas;
        const fs::path raiz = carpeta_ / "raiz";
        plataforma::recorrer(
            raiz, recorrido, [&](const fs::directory_entry& entrada, std::size_t profundidad) {
                // The path is cut as text, without resolving links, so an entry reached through
                // enlace stays enlace/x and does not turn into a/x.
                const std::string relativa = entrada.path().lexically_relative(raiz).string();
                vistas.push_back(std::to_string(profundidad) + ":" + relativa);
                // An empty std::function throws when called, so without a visitor the walk simply
                // goes on.
                return paso ? paso(relativa) : plataforma::Paso::seguir;
            });
        return vistas;
    }

    pruebas::CarpetaTemporal carpeta_;
};

// A folder yields its entries in no specified order, so the exact lists below need a sort.
void por_nombre(std::vector<fs::directory_entry>& entradas) {
    std::sort(entradas.begin(), entradas.end(),
              [](const auto& una, const auto& otra) { return una.path() < otra.path(); });
}

TEST_F(Recorrer, LaReglaDeLosEnlacesLaProfundidadYElOrdenSonOpciones) {
    struct Caso {
        std::string que;
        plataforma::Recorrido recorrido;
        std::vector<std::string> esperado;
    };
    const std::vector<Caso> casos = {
        {"sin seguir enlaces",
         {.ordenar = por_nombre},
         {"0:a", "1:a/sub", "2:a/sub/arriba", "2:a/sub/y", "1:a/x", "0:b", "0:c", "0:enlace"}},
        // Each real folder once: the link to a and the link back up are not entered again.
        {"siguiendo enlaces",
         {.seguir_enlaces = true, .ordenar = por_nombre},
         {"0:a", "1:a/sub", "2:a/sub/arriba", "2:a/sub/y", "1:a/x", "0:b", "0:c", "0:enlace"}},
        {"hasta un nivel",
         {.profundidad_maxima = 1, .ordenar = por_nombre},
         {"0:a", "1:a/sub", "1:a/x", "0:b", "0:c", "0:enlace"}},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(visitas(caso.recorrido), caso.esperado) << caso.que;
    }
}

// The order decides which route to a folder is entered. Here enlace comes before a, so the
// contents of a appear under enlace, and a itself is reported at the end but not entered. arriba
// leads to the root, which counts as entered from the start.
TEST_F(Recorrer, SiguiendoEnlacesEntraPorElEnlaceCuandoLlegaAntes) {
    const auto al_reves = [](std::vector<fs::directory_entry>& entradas) {
        std::sort(entradas.begin(), entradas.end(),
                  [](const auto& una, const auto& otra) { return una.path() > otra.path(); });
    };
    EXPECT_EQ(visitas({.seguir_enlaces = true, .ordenar = al_reves}),
              (std::vector<std::string>{"0:enlace", "1:enlace/x", "1:enlace/sub", "2:enlace/sub/y",
                                        "2:enlace/sub/arriba", "0:c", "0:b", "0:a"}));
}

TEST_F(Recorrer, ElVisitantePuedeNoEntrarOPararYUnaCarpetaIlegibleSePasaPorAlto) {
    const plataforma::Recorrido ordenado{.ordenar = por_nombre};
    EXPECT_EQ(visitas(ordenado,
                      [](const std::string& relativa) {
                          return relativa == "a" ? plataforma::Paso::no_entrar
                                                 : plataforma::Paso::seguir;
                      }),
              (std::vector<std::string>{"0:a", "0:b", "0:c", "0:enlace"}));
    // parar ends the whole walk and not just the current folder: after a/sub, neither its sibling
    // a/x nor b, c and enlace is visited.
    EXPECT_EQ(visitas(ordenado,
                      [](const std::string& relativa) {
                          return relativa == "a/sub" ? plataforma::Paso::parar
                                                     : plataforma::Paso::seguir;
                      }),
              (std::vector<std::string>{"0:a", "1:a/sub"}));
    std::vector<std::string> vistas;
    // A missing folder counts as a walk that ran to its end: no visits, and true.
    EXPECT_TRUE(plataforma::recorrer(carpeta_ / "no-existe", {},
                                     [&](const fs::directory_entry& entrada, std::size_t) {
                                         vistas.push_back(entrada.path().string());
                                         return plataforma::Paso::seguir;
                                     }));
    EXPECT_TRUE(vistas.empty());
}

}  // namespace
