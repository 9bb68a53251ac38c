// The checker's run from its command line: a fixture portfolio with its exact report, the exit
// statuses, the real streams of the command, and the checker run over this repository.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "plataforma/procesos.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/vendrasil_marca/impresion.h"
#include "vendrasil_marca/manual.h"
#include "vendrasil_marca/vigilante.h"

namespace {

namespace fs = std::filesystem;
namespace vigilante = vendrasil_marca::vigilante;
using vigilante::Salida;

constexpr const char* SETPRIV = "/usr/bin/setpriv";

std::string reemplazar(std::string texto, const std::string& marca, const std::string& valor) {
    for (auto i = texto.find(marca); i != std::string::npos;
         i = texto.find(marca, i + valor.size())) {
        texto.replace(i, marca.size(), valor);
    }
    return texto;
}

struct Corrida {
    Salida salida;
    std::string estandar;
    std::string errores;
};

// A copy of a fixture portfolio in a fresh folder, its brand repository folder "_marca".
class Cartera {
  public:
    explicit Cartera(const std::string& fixtura) {
        fs::copy(fs::path(VIGILANTE_FIXTURAS) / fixtura, raiz(), fs::copy_options::recursive);
    }
    [[nodiscard]] fs::path raiz() const { return carpeta_ / "cartera"; }
    [[nodiscard]] vigilante::Casa casa() const { return {raiz() / "_marca"}; }

    [[nodiscard]] Corrida correr(const std::vector<std::string>& argumentos) const {
        std::ostringstream estandar;
        std::ostringstream errores;
        const Salida salida = vigilante::ejecutar(argumentos, estandar, errores, casa());
        return {salida, estandar.str(), errores.str()};
    }

    // The expected text of a fixture file, with the portfolio's path in place of @RAIZ@.
    [[nodiscard]] std::string esperado(const std::string& nombre) const {
        return reemplazar(pruebas::leer_archivo(fs::path(VIGILANTE_FIXTURAS) / "esperado" / nombre),
                          "@RAIZ@", raiz().string());
    }

  private:
    pruebas::CarpetaTemporal carpeta_;
};

TEST(VigilanteCorrida, InformeCompletoDeLaCarteraDePrueba) {
    const Cartera cartera("cartera");
    // A current copy of the logo, under a name that claims the icon, is not reported.
    fs::copy_file(vendrasil_marca::manual::LOGO(), cartera.raiz() / "pelvo-app" / "vendrasil.ico");
    const Corrida corrida = cartera.correr({cartera.raiz().string()});
    EXPECT_EQ(corrida.salida, Salida::bloquea);
    EXPECT_EQ(corrida.estandar, cartera.esperado("salida.txt"));
    EXPECT_EQ(corrida.errores, cartera.esperado("errores.txt"));
}

TEST(VigilanteCorrida, RecorreEnOrdenDeRutaEImprimeEnOrdenDeCodigo) {
    const Cartera cartera("cartera");
    const auto informe = vigilante::revisar_todo(cartera.raiz(), cartera.casa());
    std::vector<QString> recorridas;
    for (const auto& falta : informe.faltas) {
        if (recorridas.empty() || recorridas.back() != falta.app) {
            recorridas.push_back(falta.app);
        }
    }
    EXPECT_EQ(recorridas, (std::vector<QString>{"_ui", "Brelo_APP", "pelvo-app", "zeta"}));
    // Within an application: the folder vista before vista.js, Vista.css before vista.js, the
    // stale copy of the logo last.
    std::vector<std::string> archivos;
    for (const auto& falta : informe.faltas) {
        if (falta.app == "pelvo-app") {
            archivos.push_back(fs::path(falta.archivo.toStdString()).filename().string());
        }
    }
    EXPECT_EQ(archivos, (std::vector<std::string>{"estilo.css", "capas.js", "panel.js", "Vista.css",
                                                  "vista.js", "logo-vendrasil.png"}));
}

TEST(VigilanteCorrida, SoloParaRevisarTerminaBien) {
    const Cartera cartera("solo-revisar");
    const Corrida corrida = cartera.correr({cartera.raiz().string()});
    EXPECT_EQ(corrida.salida, Salida::cumple);
    EXPECT_EQ(corrida.estandar, cartera.esperado("solo-revisar.txt"));
    EXPECT_EQ(corrida.errores, "");
}

TEST(VigilanteCorrida, CarteraVaciaCumpleElManual) {
    const pruebas::CarpetaTemporal vacia;
    std::ostringstream estandar;
    std::ostringstream errores;
    EXPECT_EQ(
        vigilante::ejecutar({vacia.ruta().string()}, estandar, errores, {vacia.ruta() / "_marca"}),
        Salida::cumple);
    EXPECT_EQ(estandar.str(), "\nTodas las aplicaciones cumplen el manual.\n");
    EXPECT_EQ(errores.str(), "");
}

// A quote in a group skipped by #if 0 hides nothing: the colour after it blocks the run.
TEST(VigilanteCorrida, UnColorTrasUnaComillaEnUnIfCeroBloquea) {
    const pruebas::CarpetaTemporal cartera;
    fs::create_directories(cartera / "quima");
    pruebas::escribir_archivo(cartera / "quima" / "fondo.cpp",
                              "#if 0\ndon't use this /* old\n#endif\nconst char* fondo = "
                              "\"#FF0000\";\n/* nota */\n");
    std::ostringstream estandar;
    std::ostringstream errores;
    EXPECT_EQ(vigilante::ejecutar({cartera.ruta().string()}, estandar, errores,
                                  {cartera.ruta() / "_marca"}),
              Salida::bloquea);
    EXPECT_NE(estandar.str().find("fondo.cpp:4\n     #FF0000   \u2026const char* fondo = "
                                  "\"\u27E6#FF0000\u27E7\";\u2026"),
              std::string::npos)
        << estandar.str();
}

// Above a ceiling beyond 64 bits, the line shows the ceiling as it was declared.
TEST(VigilanteCorrida, UnTechoMasAllaDe64BitsSeMuestraComoSeDeclaro) {
    const pruebas::CarpetaTemporal cartera;
    for (const char* app : {"alta", "baja", "texto"}) {
        fs::create_directories(cartera / app);
        pruebas::escribir_archivo(cartera / app / "a.css", "a { color: #123456; }");
    }
    fs::create_directories(cartera / "_marca");
    pruebas::escribir_archivo(
        cartera / "_marca" / "techo.json",
        R"({"techos": {"alta": 1e30, "baja": -1e30, "texto": " -00099999999999999999999"}})");
    std::ostringstream estandar;
    std::ostringstream errores;
    EXPECT_EQ(vigilante::ejecutar({cartera.ruta().string()}, estandar, errores,
                                  {cartera.ruta() / "_marca"}),
              Salida::bloquea);
    EXPECT_EQ(errores.str(),
              "\nPor encima de su techo declarado en techo.json:\n"
              "  baja: 1, y tiene declarado -1000000000000000019884624838656\n"
              "  texto: 1, y tiene declarado -99999999999999999999\n");
}

// However many findings there are, an application prints its first 40 in the walk's order and
// counts the rest, files read in parallel or not.
TEST(VigilanteCorrida, MuchasFaltasSeCuentanYSeImprimenLasPrimeras) {
    const pruebas::CarpetaTemporal cartera;
    fs::create_directories(cartera / "densa" / "src");
    std::vector<std::string> esperadas;
    for (int archivo = 0; archivo < 30; ++archivo) {
        const std::string nombre = "h" + std::to_string(100 + archivo) + ".css";
        std::string texto;
        for (int linea = 1; linea <= 7; ++linea) {
            // Five colours and a telephone a line: the telephone comes after every colour.
            texto += "a { b: #10000" + std::to_string(linea % 10) + " #20000" +
                     std::to_string(linea % 10) +
                     " #300000 #400000 #500000; } "
                     "809-234-5678\n";
        }
        pruebas::escribir_archivo(cartera / "densa" / "src" / nombre, texto);
        for (int linea = 1; linea <= 7 && esperadas.size() < 40; ++linea) {
            for (int color = 0; color < 5 && esperadas.size() < 40; ++color) {
                esperadas.push_back(nombre + ":" + std::to_string(linea));
            }
        }
        for (int linea = 1; linea <= 7 && esperadas.size() < 40; ++linea) {
            esperadas.push_back(nombre + ":" + std::to_string(linea) + " tel");
        }
    }
    std::ostringstream estandar;
    std::ostringstream errores;
    EXPECT_EQ(vigilante::ejecutar({cartera.ruta().string()}, estandar, errores,
                                  {cartera.ruta() / "_marca"}),
              Salida::bloquea);
    std::istringstream lineas(estandar.str());
    std::vector<std::string> impresas;
    for (std::string linea; std::getline(lineas, linea);) {
        const auto src = linea.find("/src/");
        if (src != std::string::npos) {
            const bool tel = linea.find("telefono-ajeno") != std::string::npos;
            impresas.push_back(linea.substr(src + 5) + (tel ? " tel" : ""));
        }
    }
    EXPECT_EQ(impresas, esperadas);
    EXPECT_NE(estandar.str().find("=== densa \u2014 1050 bloquean, 210 para revisar ===\n"),
              std::string::npos);
    EXPECT_NE(estandar.str().find("     \u2026 y 1220 m\u00E1s\n\n1050 falta(s) que bloquean: 1050 "
                                  "color-fuera-de-paleta \u00B7 210 para revisar\n"),
              std::string::npos)
        << estandar.str();
}

TEST(VigilanteCorrida, RaizQueNoEsCarpeta) {
    const Cartera cartera("solo-revisar");
    for (const auto& raiz : {cartera.raiz() / "no-esta", cartera.raiz() / "app" / "aviso.js"}) {
        const Corrida corrida = cartera.correr({raiz.string()});
        EXPECT_EQ(corrida.salida, Salida::no_existe);
        EXPECT_EQ(corrida.estandar, "");
        EXPECT_EQ(corrida.errores, "No existe: " + raiz.string() + "\n");
    }
}

TEST(VigilanteCorrida, SinArgumentosLeeLaCarteraQueGuardaLaCasa) {
    const Cartera cartera("solo-revisar");
    fs::create_directory(cartera.raiz() / "_marca");
    const Corrida corrida = cartera.correr({});
    EXPECT_EQ(corrida.salida, Salida::cumple);
    EXPECT_EQ(corrida.estandar, cartera.esperado("solo-revisar.txt"));
}

// With a relative root the findings' paths are relative too, written without "." and without
// doubled separators.
TEST(VigilanteCorrida, RaizRelativa) {
    const Cartera cartera("solo-revisar");
    const fs::path antes = fs::current_path();
    fs::current_path(cartera.raiz().parent_path());
    const Corrida corrida = cartera.correr({"./cartera//"});
    const auto sola = vigilante::revisar_app("cartera/./app/", std::nullopt, cartera.casa());
    fs::current_path(antes);
    EXPECT_EQ(corrida.salida, Salida::cumple);
    EXPECT_EQ(corrida.estandar,
              reemplazar(cartera.esperado("solo-revisar.txt"), cartera.raiz().string(), "cartera"));
    ASSERT_EQ(sola.faltas.size(), 1U);
    EXPECT_EQ(sola.faltas[0].app, "app");
    EXPECT_EQ(sola.faltas[0].archivo, "cartera/app/aviso.js");
}

TEST(VigilanteCorrida, UnaAppSolaLeeLaDeclaracionDeSuCarpeta) {
    const Cartera cartera("solo-revisar");
    const auto app = cartera.raiz() / "app";
    EXPECT_EQ(vigilante::revisar_app(app, std::nullopt, cartera.casa()).faltas.size(), 1U);
    pruebas::escribir_archivo(cartera.raiz() / "excepciones.json",
                              R"({"aceptadas": [{"app": "app", "valores": ["829-234-5678"]}]})");
    EXPECT_TRUE(vigilante::revisar_app(app, std::nullopt, cartera.casa()).faltas.empty());
    // Handed a declaration, it reads none.
    EXPECT_EQ(vigilante::revisar_app(app, vigilante::Excepciones{}, cartera.casa()).faltas.size(),
              1U);
}

// Root lists every folder, so as root the command runs without the capabilities that let it.
Corrida correr_sin_poder_leerlo_todo(const Cartera& cartera) {
    if (::geteuid() != 0) {
        return cartera.correr({cartera.raiz().string()});
    }
    const auto terminado =
        plataforma::ejecutar({SETPRIV, "--bounding-set=-dac_override,-dac_read_search",
                              RUTA_VIGILANTE, cartera.raiz().string()},
                             {.capturar = true});
    return {static_cast<Salida>(terminado.codigo), terminado.salida, terminado.errores};
}

TEST(VigilanteCorrida, UnaCarpetaQueNoSePuedeListarNoPasaPorLimpia) {
    if (::geteuid() == 0 && !fs::exists(SETPRIV)) {
        GTEST_SKIP() << "root lists every folder, and there is no setpriv to stop it";
    }
    const Cartera cartera("solo-revisar");
    fs::permissions(cartera.raiz(), fs::perms::owner_read, fs::perm_options::remove);
    const Corrida corrida = correr_sin_poder_leerlo_todo(cartera);
    fs::permissions(cartera.raiz(), fs::perms::owner_read, fs::perm_options::add);
    if (corrida.errores.starts_with("setpriv")) {
        GTEST_SKIP() << corrida.errores;
    }
    EXPECT_EQ(corrida.salida, Salida::fallo);
    EXPECT_EQ(corrida.estandar, "");
    EXPECT_TRUE(corrida.errores.starts_with("No se pudo terminar la revisión: "))
        << corrida.errores;
}

// The command with its output sent to a file, in a locale that knows nothing but ASCII: the
// report's signs stay UTF-8.
TEST(VigilanteCorrida, LaOrdenEscribeUtf8EnUnArchivo) {
    const Cartera cartera("cartera");
    const fs::path destino = cartera.raiz().parent_path() / "informe.txt";
    auto entorno = plataforma::entorno_actual();
    entorno["LC_ALL"] = "C";
    const auto terminado =
        plataforma::ejecutar({"/bin/sh", "-c", R"(exec "$0" "$1" > "$2")", RUTA_VIGILANTE,
                              cartera.raiz().string(), destino.string()},
                             {.entorno = entorno, .capturar = true});
    EXPECT_EQ(terminado.codigo, 1);
    const std::string informe = pruebas::leer_archivo(destino);
    for (const std::string signo : {"⟦", "⟧", "…", "—", "·"}) {
        EXPECT_NE(informe.find(signo), std::string::npos) << signo;
    }
    EXPECT_EQ(informe.find('?'), std::string::npos);
}

// This repository read as a portfolio: nothing blocks once its declared exceptions (in
// excepciones.json at its top, each with its reason) are applied.
TEST(VigilanteCorrida, EsteRepositorioCumpleConSusExcepciones) {
    std::ostringstream estandar;
    std::ostringstream errores;
    const Salida salida = vigilante::ejecutar({VIGILANTE_REPOSITORIO}, estandar, errores);
    EXPECT_EQ(salida, Salida::cumple) << estandar.str() << errores.str();
}

// The declaration forgives the files that hold foreign values on purpose and nothing else: a
// colour written by hand in the tests' own support code or in a widget test is still found.
TEST(VigilanteCorrida, EsteRepositorioPerdonaSoloLoQueDeclara) {
    const auto excepciones = vigilante::cargar_excepciones(VIGILANTE_REPOSITORIO);
    struct Caso {
        QString app;
        std::string archivo;
        QString hallazgo;
        bool perdonado;
    };
    const std::vector<Caso> casos = {
        {"pruebas", "pruebas/fixtures/vigilante/cartera/zeta/cuarenta.qss", "#200000", true},
        {"pruebas", "pruebas/fuzz/semillas/vigilante/reglas.css", "#123456", true},
        {"pruebas", "pruebas/vendrasil_marca/vigilante_reglas_prueba.cpp", "Arial", true},
        {"pruebas", "pruebas/vendrasil_marca/colores_prueba.cpp", "#187C4E", true},
        {"pruebas", "pruebas/apoyo/apoyo.cpp", "#123456", false},
        {"pruebas", "pruebas/vendrasil_ui/campos_prueba.cpp", "#123456", false},
        {"pruebas", "pruebas/hub/ui/ventana_prueba.cpp", "Arial", false},
        {"vendrasil_marca", "vendrasil_marca/manual.h", "#1B7F4B", true},
        {"vendrasil_marca", "vendrasil_marca/manual.h", "#123456", false},
        {"hub", "hub/ui/ventana.cpp", "#123456", false},
    };
    for (const auto& caso : casos) {
        const QString ruta =
            vigilante::texto_de_ruta(fs::path(VIGILANTE_REPOSITORIO) / caso.archivo);
        EXPECT_EQ(vigilante::exceptuado(caso.app, ruta, caso.hallazgo, excepciones), caso.perdonado)
            << caso.archivo << " " << caso.hallazgo.toStdString();
    }
}

}  // namespace
