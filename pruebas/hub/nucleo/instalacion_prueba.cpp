/*
 * Drives the installation functions of `instalador` with fixture executables and a callable in
 * place of the process launch, so the tests decide what a run leaves behind and how it ends.
 * InstaladorFalso writes its entry into the registry folder named by VENDRASIL_REGISTRO, and the
 * code under test reads that same folder to reach its verdict. Instalar also points TEMP at an
 * empty folder of its own, which lets a test detect leftovers by asking whether it is still empty.
 * DesdeArchivo adds files placed where a user would have them, outside that TEMP. Both variables
 * belong to the whole process, so the objects that set them must outlive the calls under test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "hub/nucleo/instalador.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/hub/nucleo/instalacion_apoyo.h"
#include "vendrasil_comun/entregable.h"

namespace {

namespace fs = std::filesystem;
namespace instalador = hub::nucleo::instalador;
using hub::nucleo::manifiesto::Publicada;
using instalador::Corrida;
using instalador::Resultado;
using pruebas::instalacion::instalador_de_prueba;
using pruebas::instalacion::publicada_de;

// The digest is computed from the fixture's own bytes, so it matches whatever version is passed;
// the version is only the label the entry asks for.
Publicada miravol(const std::string& version = "1.4.0") {
    return publicada_de("miravol", version, instalador_de_prueba("miravol-correcto.exe"));
}

// What a runner was asked.
struct Pedido {
    std::vector<std::string> orden;
    std::chrono::seconds timeout{};
    bool check = true;
};

// A runner that plays an installer: it may leave a registry entry, and it answers a fixed exit
// code (or none).
struct InstaladorFalso {
    // Must point to a registry whenever `deja_version` holds a value, because the call
    // dereferences it without a check. The tests fill these fields by position, so their order
    // matters.
    const pruebas::instalacion::RegistroDePrueba* registro = nullptr;
    // No value leaves the registry untouched, while an empty string does write an entry, one with
    // an empty version.
    std::optional<std::string> deja_version;
    std::optional<int> codigo;
    std::vector<Pedido>* pedidos = nullptr;

    Corrida operator()(const std::vector<std::string>& orden, std::chrono::seconds timeout,
                       bool check) const {
        // Recording is optional: tests that don't look at the command line leave the pointer null.
        if (pedidos != nullptr) {
            pedidos->push_back({orden, timeout, check});
        }
        // The entry is for miravol whatever file was run, which a later test uses to play an
        // installer chosen under the wrong tool.
        if (deja_version) {
            registro->instalada("miravol", *deja_version);
        }
        // An absent code travels on as absent; turning it into a number is left to the code under
        // test.
        return {.returncode = codigo};
    }
};

// Members are built in the order they are declared: the folder path needs `casa_`, and TEMP needs
// that path. The constructor body creates the folder last, before a test body runs. Destruction
// goes the other way, so the TEMP object goes before the folder it names.
class Instalar : public testing::Test {
  protected:
    Instalar() { fs::create_directories(temporal_); }

    pruebas::instalacion::RegistroDePrueba registro_;
    pruebas::CarpetaTemporal casa_;
    fs::path temporal_ = casa_ / "temp";
    pruebas::VariableTemporal temp_{"TEMP", temporal_.string()};
};

struct CasoDeVeredicto {
    const char* nombre;
    // What the fake installer leaves registered, as opposed to `pedida`, the version the published
    // entry asks for.
    std::optional<std::string> registrada;
    std::optional<int> codigo;
    std::string pedida;
    Resultado esperado;
};

class Veredicto : public Instalar, public testing::WithParamInterface<CasoDeVeredicto> {};

// Compares the whole Resultado, so the wording of the detail is part of the contract, and then
// what the runner received: one silent, no-restart command with a 900-second limit. `check` must
// be false because a non-zero exit code is to be weighed against the registry, not raised as an
// error.
TEST_P(Veredicto, ElRegistroDecide) {
    const auto& caso = GetParam();
    std::vector<Pedido> pedidos;
    const auto archivo = instalador_de_prueba("miravol-correcto.exe");
    const auto resultado =
        instalador::instalar(miravol(caso.pedida), archivo,
                             InstaladorFalso{&registro_, caso.registrada, caso.codigo, &pedidos});
    EXPECT_EQ(resultado, caso.esperado);
    // Fatal on purpose: the lines below index the first request, which would be out of bounds if
    // the runner had not been called.
    ASSERT_EQ(pedidos.size(), 1U);
    EXPECT_EQ(pedidos[0].orden, (std::vector<std::string>{archivo.string(), "/VERYSILENT",
                                                          "/SUPPRESSMSGBOXES", "/NORESTART"}));
    EXPECT_EQ(pedidos[0].timeout, std::chrono::seconds(900));
    EXPECT_FALSE(pedidos[0].check);
}

// `final` keeps three situations apart: no entry at all, an entry with an empty version, and an
// entry with an older one.
Resultado no_quedo(std::string pedida, std::optional<std::string> final, std::string detalle) {
    return {.clave = "miravol",
            .version_pedida = std::move(pedida),
            .version_final = std::move(final),
            .instalado = false,
            .detalle = std::move(detalle)};
}

// `final` is copied into the field and not moved, since the detail text still needs it afterwards.
Resultado quedo(std::string pedida, std::string final) {
    return {.clave = "miravol",
            .version_pedida = std::move(pedida),
            .version_final = final,
            .instalado = true,
            .detalle = "instalada la " + final};
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Veredicto,
    testing::Values(
        CasoDeVeredicto{"CeroSinRegistro", std::nullopt, 0, "1.4.0",
                        no_quedo("1.4.0", std::nullopt,
                                 "el instalador salió con 0 y Windows no lo registra: no quedó "
                                 "instalado")},
        CasoDeVeredicto{"SinCodigoCuentaComoUno", std::nullopt, std::nullopt, "1.4.0",
                        no_quedo("1.4.0", std::nullopt,
                                 "el instalador salió con 1 y Windows no lo registra: no quedó "
                                 "instalado")},
        CasoDeVeredicto{"CodigoDistintoDeCeroPeroRegistrada", "1.4.0", 5, "1.4.0",
                        quedo("1.4.0", "1.4.0")},
        CasoDeVeredicto{"CerosAlFinalSonLaMisma", "1.4.0.0", 0, "1.4", quedo("1.4", "1.4.0.0")},
        CasoDeVeredicto{"MasNuevaCuentaComoInstalada", "1.5", 0, "1.4.0", quedo("1.4.0", "1.5")},
        CasoDeVeredicto{"MasVieja", "1.3.9", 0, "1.4.0",
                        no_quedo("1.4.0", "1.3.9",
                                 "quedó la 1.3.9 y se pedía la 1.4.0: la instalación no se "
                                 "aplicó")},
        CasoDeVeredicto{
            "VersionVacia", "", 0, "1.4.0",
            no_quedo("1.4.0", "", "quedó la  y se pedía la 1.4.0: la instalación no se aplicó")}),
    [](const testing::TestParamInfo<CasoDeVeredicto>& info) { return info.param.nombre; });

// The runner's exception must pass through with its own type. A type as unlike an installation
// error as std::out_of_range would expose any translation into another one.
TEST_F(Instalar, ElErrorDelEjecutorLlegaTalCual) {
    const auto fallido = [](const std::vector<std::string>&, std::chrono::seconds,
                            bool) -> Corrida { throw std::out_of_range("no arrancó"); };
    EXPECT_THROW((void)instalador::instalar(miravol(), instalador_de_prueba("miravol-correcto.exe"),
                                            fallido),
                 std::out_of_range);
}

// Without `destino` the download is temporary, so TEMP has to be empty after each of three
// endings: success, a runner that throws, and a binary rejected before it runs.
TEST_F(Instalar, PonerSinDestinoNoDejaNadaPaseLoQuePase) {
    const auto entrada = miravol();
    const auto abrir = pruebas::instalacion::sirve(instalador_de_prueba("miravol-correcto.exe"));

    const auto bien = instalador::poner(
        entrada, {.abrir_url = abrir, .correr = InstaladorFalso{&registro_, "1.4.0", 0}});
    EXPECT_TRUE(bien.instalado);
    EXPECT_TRUE(fs::is_empty(temporal_));

    const auto fallido = [](const std::vector<std::string>&, std::chrono::seconds,
                            bool) -> Corrida { throw std::runtime_error("se pasó de tiempo"); };
    EXPECT_THROW((void)instalador::poner(entrada, {.abrir_url = abrir, .correr = fallido}),
                 std::runtime_error);
    EXPECT_TRUE(fs::is_empty(temporal_));

    // The entry carries this file's true digest, so the digest cannot be the reason for the
    // rejection. The runner would throw std::runtime_error, which does not satisfy an expectation
    // of NoSeInstalo, so passing also shows that it was not reached.
    const auto sin_icono = instalador_de_prueba("miravol-sin-icono.exe");
    EXPECT_THROW((void)instalador::poner(
                     publicada_de("miravol", "1.4.0", sin_icono),
                     {.abrir_url = pruebas::instalacion::sirve(sin_icono), .correr = fallido}),
                 instalador::NoSeInstalo);
    EXPECT_TRUE(fs::is_empty(temporal_));
}

// With `destino` the file belongs to the caller and stays there, named from key and version as
// miravol-1.4.0.exe, whether the run succeeds or throws.
TEST_F(Instalar, PonerConDestinoDejaElInstaladorAlDuenoDeLaCarpeta) {
    const auto destino = casa_ / "mio";
    const auto abrir = pruebas::instalacion::sirve(instalador_de_prueba("miravol-correcto.exe"));
    (void)instalador::poner(miravol(), {.destino = destino,
                                        .abrir_url = abrir,
                                        .correr = InstaladorFalso{&registro_, "1.4.0", 0}});
    EXPECT_TRUE(fs::exists(destino / "miravol-1.4.0.exe"));
    // Removed so that the last check can only be met by a file the second, failing call wrote.
    fs::remove(destino / "miravol-1.4.0.exe");
    const auto fallido = [](const std::vector<std::string>&, std::chrono::seconds,
                            bool) -> Corrida { throw std::runtime_error("no arrancó"); };
    EXPECT_THROW((void)instalador::poner(
                     miravol(), {.destino = destino, .abrir_url = abrir, .correr = fallido}),
                 std::runtime_error);
    EXPECT_TRUE(fs::exists(destino / "miravol-1.4.0.exe"));
}

// The expected text is built from the faults `revisar` reports for the same file, so the test
// fixes the layout, one indented line per fault, without repeating their wording.
TEST_F(Instalar, LaRevisionFallidaNombraCadaFaltaEnSuLinea) {
    const auto sin_icono = instalador_de_prueba("miravol-sin-icono.exe");
    std::string esperado = "el instalador bajado no parece de Vendrasil:";
    for (const auto& falta : vendrasil_comun::entregable::revisar(sin_icono).faltas) {
        esperado += "\n  " + falta;
    }
    try {
        instalador::revisar_binario(sin_icono);
        // FAIL returns from the test at once, so a wrongly accepted file is reported here and the
        // last expectation is not evaluated.
        FAIL() << "aceptó un instalador sin el icono de la marca";
    } catch (const instalador::NoSeInstalo& error) {
        EXPECT_EQ(std::string(error.what()), esperado);
    }
    EXPECT_NO_THROW(instalador::revisar_binario(instalador_de_prueba("miravol-correcto.exe")));
}

class DesdeArchivo : public Instalar {
  protected:
    // Copies a fixture under the name a user might have given it. The folder is a sibling of TEMP,
    // so checks that TEMP is empty are not disturbed. copy_file refuses to overwrite, so a test
    // must use a different name for each call.
    fs::path elegido(const std::string& nombre,
                     const std::string& fuente = "miravol-correcto.exe") {
        auto ruta = casa_ / "usuario" / nombre;
        fs::create_directories(ruta.parent_path());
        fs::copy_file(instalador_de_prueba(fuente), ruta);
        return ruta;
    }

    // Returns the text of a rejection, or a fixed phrase when nothing was thrown, so that a
    // missing rejection shows up as a plain mismatch. Exceptions of other types are let through
    // and fail the test.
    std::string mensaje_de(const std::string& clave, const fs::path& archivo) {
        try {
            (void)instalador::poner_desde_archivo(clave, archivo, {.correr = nunca_});
        } catch (const instalador::NoSeInstalo& error) {
            return error.what();
        }
        return "sin error";
    }

    // Reaching this runner is itself the failure: a rejection has to come before anything is
    // launched, even if the right message followed.
    instalador::Correr nunca_ = [](const std::vector<std::string>&, std::chrono::seconds,
                                   bool) -> Corrida {
        ADD_FAILURE() << "se ejecutó un instalador rechazado";
        return {};
    };
};

// Goes through the rejections one by one. A folder counts as a missing file even though its name
// ends in .exe.
TEST_F(DesdeArchivo, RechazosAntesDeEjecutar) {
    const auto carpeta = casa_ / "una carpeta.exe";
    fs::create_directories(carpeta);
    EXPECT_EQ(mensaje_de("miravol", carpeta), "No existe el archivo " + carpeta.string() + ".");
    EXPECT_EQ(mensaje_de("miravol", casa_ / "no está.exe"),
              "No existe el archivo " + (casa_ / "no está.exe").string() + ".");
    const auto msi = casa_ / "instalador.msi";
    // The content is not an executable either, so the message shows that the extension is judged
    // before the bytes.
    pruebas::escribir_archivo(msi, "ni siquiera es un PE");
    EXPECT_EQ(mensaje_de("miravol", msi), "El instalador de Vendrasil es un archivo .exe.");
    // This wording speaks of the file the user chose, unlike the one for downloads. Only its start
    // is compared, since the list of faults is covered by the test of `revisar_binario`.
    const std::string sin_icono =
        mensaje_de("miravol", elegido("sin icono.exe", "miravol-sin-icono.exe"));
    EXPECT_TRUE(sin_icono.starts_with("Ese archivo no parece un instalador de Vendrasil:\n  "))
        << sin_icono;
}

// No version is passed in, so the 1.4.0 in the result must come from the file. The upper-case
// extension shows that .EXE is accepted and that the copy keeps the user's file name.
TEST_F(DesdeArchivo, EjecutaUnaCopiaPrivadaConLaVersionQueDeclara) {
    const auto original = elegido("SETUP.EXE");
    std::vector<Pedido> pedidos;
    fs::path copia;
    std::string bytes_de_la_copia;
    const auto correr = [&](const std::vector<std::string>& orden, std::chrono::seconds timeout,
                            bool check) {
        copia = orden.at(0);
        // The bytes have to be read during the run, because the copy is gone by the time the call
        // returns.
        bytes_de_la_copia = pruebas::leer_archivo(copia);
        return InstaladorFalso{&registro_, "1.4.0", 0, &pedidos}(orden, timeout, check);
    };
    const auto resultado = instalador::poner_desde_archivo("miravol", original, {.correr = correr});
    EXPECT_EQ(resultado, quedo("1.4.0", "1.4.0"));
    EXPECT_NE(copia, original);
    EXPECT_EQ(copia.filename(), "SETUP.EXE");
    // Two levels up is TEMP: the copy sits in a subfolder of its own, and that subfolder has to
    // disappear along with it.
    EXPECT_EQ(copia.parent_path().parent_path(), temporal_);
    EXPECT_EQ(bytes_de_la_copia, pruebas::leer_archivo(original));
    EXPECT_FALSE(fs::exists(copia.parent_path())) << "la copia y su carpeta se quitan";
    EXPECT_TRUE(fs::exists(original)) << "el archivo del usuario no se borra";
}

TEST_F(DesdeArchivo, LaCopiaSeQuitaTambienSiElEjecutorFalla) {
    const auto original = elegido("Instalador de Miravol.exe");
    fs::path copia;
    const auto correr = [&](const std::vector<std::string>& orden, std::chrono::seconds,
                            bool) -> Corrida {
        copia = orden.at(0);
        throw std::runtime_error("no arrancó");
    };
    EXPECT_THROW((void)instalador::poner_desde_archivo("miravol", original, {.correr = correr}),
                 std::runtime_error);
    // Proves that the runner was reached. Without it, an empty TEMP could just mean that no copy
    // had been made.
    EXPECT_FALSE(copia.empty());
    EXPECT_TRUE(fs::is_empty(temporal_));
}

TEST(PonerVarias, SinEntradasNoAvisaNiInstala) {
    int avisos = 0;
    EXPECT_TRUE(instalador::poner_varias({}, [&](std::size_t, std::size_t, const Publicada&) {
                    ++avisos;
                }).empty());
    EXPECT_EQ(avisos, 0);
}

TEST(PonerVarias, UnErrorDelAvisoDetieneLaTanda) {
    // Two entries, so that a batch which carried on after the exception would raise the count to
    // 2.
    const std::vector<Publicada> entradas{miravol(), miravol()};
    int avisos = 0;
    EXPECT_THROW((void)instalador::poner_varias(entradas,
                                                [&](std::size_t, std::size_t, const Publicada&) {
                                                    ++avisos;
                                                    throw std::logic_error("interrumpido");
                                                }),
                 std::logic_error);
    EXPECT_EQ(avisos, 1);
}

TEST(Pendientes, SoloLasInstaladasConVersionMasNuevaEnElOrdenDado) {
    const pruebas::instalacion::RegistroDePrueba registro;
    registro.instalada("miravol", "1.3.0");
    registro.instalada("brelo", "2.1.0");
    registro.instalada("tesmo", "0.9");
    const auto publicada = [](std::string clave, std::string version) {
        return Publicada{.clave = std::move(clave),
                         .version = std::move(version),
                         .url = "https://x.invalid/i.exe",
                         .sha256 = "",
                         .tamano = 0,
                         .novedades = ""};
    };
    const std::vector<Publicada> publicadas{
        publicada("hub", "99.0"),      publicada("miravol", "1.4.0"), publicada("quima", "1.0"),
        publicada("brelo", "2.1.0.0"), publicada("tesmo", "1.0"),
    };
    EXPECT_EQ(instalador::pendientes(publicadas),
              (std::vector<Publicada>{publicadas[1], publicadas[4]}));
}

}  // namespace

namespace {

// Brelo's 2.1.0 is newer than the file's 1.4.0, so comparing versions alone would report success.
// The verdict has to notice that the run wrote another tool's entry.
TEST_F(DesdeArchivo, ElInstaladorDeOtraHerramientaNoDaPorInstaladaLaElegida) {
    const struct {
        const char* nombre;
        std::optional<std::string> brelo_antes;
    } casos[] = {{"Brelo ya estaba, en una versión que daría por buena la del archivo", "2.1.0"},
                 {"Brelo no estaba", std::nullopt}};
    for (const auto& caso : casos) {
        // A fresh registry for each case. In a shared one, the second case would still find Brelo,
        // and Miravol at 1.4.0 from the first run, so the run would change nothing.
        const pruebas::instalacion::RegistroDePrueba registro;
        if (caso.brelo_antes) {
            registro.instalada("brelo", *caso.brelo_antes);
        }
        // Miravol's installer, chosen as Brelo's: it writes Miravol's entry.
        const auto resultado = instalador::poner_desde_archivo(
            "brelo", elegido(std::string(caso.nombre) + ".exe"),
            {.correr = InstaladorFalso{&registro, "1.4.0", 0, nullptr}});
        // The final version is whatever Brelo had before, or none. The detail says "Brelo 2.0" in
        // both cases, so the 2.0 belongs to the tool's name and is not the version found.
        EXPECT_EQ(resultado, (Resultado{.clave = "brelo",
                                        .version_pedida = "1.4.0",
                                        .version_final = caso.brelo_antes,
                                        .instalado = false,
                                        .detalle = "ese archivo instaló Miravol 1.4.0; Brelo 2.0 "
                                                   "quedó como estaba",
                                        .otras = {"miravol"}}))
            << caso.nombre;
    }
}

// An entry that is gone after the run was not written by it: whether an uninstaller was chosen
// or the registry could not be read the second time, no tool is said to have been installed.
TEST_F(DesdeArchivo, UnaEntradaQueDesaparecioNoSeCuentaComoInstalada) {
    // Miravol is registered before the run and removed by it, so the two states differ although
    // nothing was installed.
    const pruebas::instalacion::RegistroDePrueba registro;
    registro.instalada("miravol", "1.4.0");
    const auto quita_miravol = [&](const std::vector<std::string>&, std::chrono::seconds,
                                   bool) -> Corrida {
        registro.quitada("miravol");
        return {.returncode = 0};
    };
    const auto resultado = instalador::poner_desde_archivo("brelo", elegido("desinstalar.exe"),
                                                           {.correr = quita_miravol});
    EXPECT_FALSE(resultado.instalado);
    EXPECT_EQ(resultado.otras, std::vector<std::string>{});
    // Brelo is absent before and after, so the answer is the ordinary one for exit code 0 without
    // an entry.
    EXPECT_EQ(resultado.detalle,
              "el instalador salió con 0 y Windows no lo registra: no quedó "
              "instalado");
}

}  // namespace
