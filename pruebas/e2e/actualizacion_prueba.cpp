// The in-app update from end to end: the demonstration tool, built with test settings, finds
// 1.2.0 over its installed 1.1.0 in a manifest signed with the test key and served by the
// loopback HTTPS server; its notice is answered offscreen; the kit downloads the installer
// through its own opener (which trusts only the test authority beside this program) and hands
// over to it, inno-simulado plays it, and the file-backed registry tells what was installed.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "herramientas/firmar-manifiesto/firmante.h"
#include "herramientas/muestra-actualizacion/muestra.h"
#include "herramientas/servidor-https-prueba/servidor.h"
#include "plataforma/archivo.h"
#include "plataforma/procesos.h"
#include "plataforma/registro.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/apoyo/claves.h"
#include "pruebas/apoyo/diario_simulado.h"
#include "pruebas/apoyo/ventanas_modales.h"
#include "vendrasil_comun/actualizacion.h"
#include "vendrasil_comun/registro.h"
#include "vendrasil_comun/resumen.h"

namespace {

namespace fs = std::filesystem;
namespace muestra = herramientas::muestra;
namespace actualizacion = vendrasil_comun::actualizacion;
using pruebas::aceptar_caja;
using pruebas::ConductorEnSerie;
using pruebas::pulsar;
using pruebas::Visto;

fs::path instaladores() {
    return VENDRASIL_INSTALADORES_DE_PRUEBA;
}

// Computes the digest from the file itself, so the published value follows the test installers
// when they are rebuilt.
std::string sha256_de(const fs::path& archivo) {
    vendrasil_comun::resumen::Resumen resumen;
    resumen.agregar(pruebas::leer_archivo(archivo));
    return resumen.hexadecimal();
}

// Runs the tool inside the test process against a private folder, registry and server. Members are
// built in the order they are declared, and that order matters: the paths hang from the folder,
// the environment variables need the paths, and the address variable needs the server already
// listening. The constructor body runs after all of them, so the initial registry write lands in
// the test registry.
class ActualizacionDeUnaHerramienta : public testing::Test {
  protected:
    // The server is given a function, not a text: it reads the manifest member when called, so a
    // test can publish something else without restarting the server.
    ActualizacionDeUnaHerramienta()
        : servidor_(servidor_https_prueba::Autoridad::cargar(VENDRASIL_AUTORIDAD_DE_PRUEBA),
                    {.archivos = instaladores(), .manifiesto = [this] { return manifiesto_; }}),
          url_(std::string(actualizacion::VARIABLE_URL), servidor_.url("/manifiesto")) {
        fs::create_directories(temporal_);
        // Leaves the tool registered as 1.1.0, the starting point that every test in this fixture
        // compares with.
        plataforma::registro::del_sistema()->poner_valores(
            plataforma::registro::Raiz::usuario_actual, clave_,
            {{"DisplayVersion", plataforma::registro::Valor::cadena("1.1.0")}});
    }

    // Publishes `archivo` as version 1.2.0 of the tool, in a manifest signed with the test key.
    void publicar(const std::string& archivo) {
        // Digest and size are taken from the very file the address serves, so a download of it
        // agrees with the manifest. The file name and the published version are independent:
        // whichever installer is passed, it is announced as 1.2.0.
        const herramientas::firmante::Firmante firmante(pruebas::claves::privada());
        manifiesto_ = firmante.sobre_firmado(
            {{"aplicaciones",
              {{{"clave", muestra::PRODUCTO},
                {"version", "1.2.0"},
                {"url", servidor_.url("/archivos/" + archivo)},
                {"sha256", sha256_de(instaladores() / archivo)},
                {"tamano", fs::file_size(instaladores() / archivo)},
                {"novedades", "Abre los expedientes <b>más rápido</b>."}}}}});
    }

    // One run of the tool, in process, with the test key; its windows answered in turn.
    int ejecutar(std::vector<pruebas::Respuesta> respuestas) {
        // Empties the captured output so that each comparison sees one run alone. The list of
        // windows is likewise replaced at the end, not extended.
        salida_.str("");
        // The conductor must exist before the tool runs, because the tool's windows are modal and
        // block until answered. What it saw is copied out before it is destroyed on return.
        const ConductorEnSerie conductor(std::move(respuestas));
        const int codigo = muestra::ejecutar({}, salida_, error_,
                                             {.clave_publica_b64 = pruebas::claves::publica_b64()});
        vistos_ = conductor.vistos();
        return codigo;
    }

    // Asks through the kit's own function, so the test sees the same installed version that the
    // kit compares with the published one.
    [[nodiscard]] std::optional<std::string> version_registrada() const {
        return actualizacion::version_instalada(muestra::APP_ID);
    }

    // The simulator's diary is not cleared between runs, so this gives all the installer starts
    // since the test began.
    [[nodiscard]] std::vector<nlohmann::json> corridas() const {
        return pruebas::corridas_del_simulador(diario_);
    }

    // What downloads left in the temporary folder: the kit's private folders, installers and
    // partial files; the tool's own files there do not count.
    [[nodiscard]] std::vector<std::string> restos() const {
        // Looks only at the first level of the folder, which is enough because a private folder
        // left behind is itself a match. The guard file, VendrasilMuestra.guardia, fits none of
        // the three patterns and so is not taken for a leftover.
        std::vector<std::string> hallados;
        for (const auto& entrada : fs::directory_iterator(temporal_)) {
            const auto nombre = entrada.path().filename().string();
            if (nombre.starts_with("vendrasil-actualizacion") || nombre.ends_with(".exe") ||
                nombre.ends_with(".parcial")) {
                hallados.push_back(nombre);
            }
        }
        return hallados;
    }

    // The notice must match word for word, including the version and the notes set by publicar.
    static void esperar_aviso(const Visto& visto) {
        EXPECT_EQ(visto.titulo, QStringLiteral("Vendrasil · Hay una versión nueva de muestra"));
        EXPECT_EQ(visto.texto,
                  QStringLiteral("<b>Versión 1.2.0</b><br><br>Abre los expedientes <b>más "
                                 "rápido</b>.<br><br>Se descargará el instalador y se abrirá. "
                                 "Cierre el programa cuando el instalador se lo pida; sus datos y "
                                 "sus expedientes no se tocan."));
    }

    pruebas::CarpetaTemporal casa_;
    fs::path temporal_ = casa_ / "temp";
    fs::path diario_ = casa_ / "diario.jsonl";
    // Inno Setup names its uninstall key with the application's identifier followed by _is1; the
    // version lookup depends on that exact name.
    std::string clave_ =
        std::string(actualizacion::RAMA_DE_DESINSTALACION) + std::string(muestra::APP_ID) + "_is1";
    pruebas::VariableTemporal registro_{"VENDRASIL_REGISTRO", (casa_ / "registro").string()};
    pruebas::VariableTemporal datos_{"APPDATA", (casa_ / "datos").string()};
    pruebas::VariableTemporal temp_{"TEMP", temporal_.string()};
    // Makes the simulator stand in front of each installer the kit starts. That is why the diary
    // shows the installer's path as the first argument, with the kit's own switch after it.
    pruebas::VariableTemporal lanzador_{plataforma::VARIABLE_LANZADOR, VENDRASIL_INNO_SIMULADO};
    pruebas::VariableTemporal diario_simulado_{"VENDRASIL_DIARIO_SIMULADO", diario_.string()};
    // Declared before the server, whose function reads it: it is built earlier and destroyed
    // later, so a request cannot find it gone.
    std::string manifiesto_;
    servidor_https_prueba::Servidor servidor_;
    pruebas::VariableTemporal url_;
    std::ostringstream salida_;
    std::ostringstream error_;
    std::vector<Visto> vistos_;
};

// The three rounds share one registry and one diary, and their order is part of the test. Two
// attempts fail and must leave 1.1.0 in place; only then does the third install 1.2.0, on which
// the last check, with nothing to offer, depends.
TEST_F(ActualizacionDeUnaHerramienta, ProgramaAbiertoFalloYPorFinInstalada) {
    const QString aceptar = QStringLiteral("Descargar e instalar");

    // The tool is open: its running guard is held, and the installer will not replace it.
    {
        // The lock lasts as long as this block. The third round needs it released, since it
        // publishes the same installer and expects it to succeed.
        auto guardia = plataforma::Archivo::para_anexar(temporal_ / "VendrasilMuestra.guardia");
        guardia.bloquear();
        publicar("muestra-1.2.0.exe");
        // Two answers for two windows: the button that accepts the update, then the box that
        // explains why it was not installed.
        EXPECT_EQ(ejecutar({pulsar(aceptar), aceptar_caja()}), muestra::SIN_ACTUALIZAR);
        // Stops the test here if a window is missing, since the checks below index the list.
        ASSERT_EQ(vistos_.size(), 2U);
        esperar_aviso(vistos_[0]);
        EXPECT_EQ(vistos_[1].titulo, QStringLiteral("Cierre el programa para terminar"));
        EXPECT_EQ(vistos_[1].icono, QMessageBox::Information);
        EXPECT_EQ(vistos_[1].texto,
                  QStringLiteral("El instalador no puede reemplazar Muestra mientras está "
                                 "abierto.\n\nCierre el programa y vuelva a buscar la "
                                 "actualización: el instalador se descargará de nuevo."));
        EXPECT_EQ(restos(), std::vector<std::string>{}) << "el instalador se borra cuando termina";
        EXPECT_EQ(salida_.str(),
                  "Versión instalada: 1.1.0\nVersión publicada: 1.2.0\nSigue la "
                  "versión instalada.\n");
        EXPECT_EQ(version_registrada(), "1.1.0");
    }

    // An installer that ends with 2.
    publicar("muestra-cancelada.exe");
    // The guard is free by now, so this failure comes from the installer itself. The message must
    // therefore be the general warning and not the advice to close the program.
    EXPECT_EQ(ejecutar({pulsar(aceptar), aceptar_caja()}), muestra::SIN_ACTUALIZAR);
    ASSERT_EQ(vistos_.size(), 2U);
    EXPECT_EQ(vistos_[1].titulo, QStringLiteral("La instalación no pudo empezar"));
    EXPECT_EQ(vistos_[1].icono, QMessageBox::Warning);
    EXPECT_EQ(vistos_[1].texto,
              QStringLiteral("El instalador no pudo empezar o terminó sin instalar la versión "
                             "nueva.\n\nVuelva a intentarlo más tarde. El programa sigue "
                             "funcionando con la versión que ya tiene."));
    EXPECT_EQ(restos(), std::vector<std::string>{})
        << "el instalador se borra también tras un fallo";
    EXPECT_EQ(version_registrada(), "1.1.0");

    // The tool closed: the installer installs and ends with 0; no message follows.
    publicar("muestra-1.2.0.exe");
    // A single answer is supplied, and the size check below confirms that the notice was the only
    // window: a successful installation shows nothing afterwards.
    EXPECT_EQ(ejecutar({pulsar(aceptar)}), muestra::AL_DIA);
    ASSERT_EQ(vistos_.size(), 1U);
    esperar_aviso(vistos_[0]);
    EXPECT_EQ(salida_.str(),
              "Versión instalada: 1.1.0\nVersión publicada: 1.2.0\nInstalada la "
              "versión nueva.\n");
    EXPECT_EQ(version_registrada(), "1.2.0");

    EXPECT_EQ(restos(), std::vector<std::string>{});

    // Each installer was started visibly, with /NORESTART alone, from a private folder of the
    // kit in the temporary folder.
    const auto vistas = corridas();
    // One start for each round: refused, cancelled and completed. The failed rounds count too,
    // because their installers were also launched.
    ASSERT_EQ(vistas.size(), 3U);
    for (const auto& corrida : vistas) {
        // The installer's path and one switch, nothing else. A silent switch added to the launch
        // would make this three and fail the test.
        ASSERT_EQ(corrida["argumentos"].size(), 2U);
        const fs::path instalador = corrida["argumentos"][0].get<std::string>();
        // The name is made from the product and the published version, not from the address. The
        // cancelled round shows it: its file is served as muestra-cancelada.exe, yet it is saved
        // under this same name.
        EXPECT_EQ(instalador.filename(), "muestra-1.2.0-instalador.exe");
        // Two levels up from the installer is the temporary folder, so the file sits directly
        // inside a private folder and not loose beside other files.
        EXPECT_EQ(instalador.parent_path().parent_path(), temporal_);
        EXPECT_TRUE(
            instalador.parent_path().filename().string().starts_with("vendrasil-actualizacion-"));
        EXPECT_EQ(corrida["argumentos"][1], "/NORESTART");
    }

    // Now up to date: nothing is offered.
    EXPECT_EQ(ejecutar({}), muestra::AL_DIA);
    EXPECT_TRUE(vistos_.empty());
    EXPECT_EQ(salida_.str(), "Versión instalada: 1.2.0\nNo hay una versión nueva.\n");
}

TEST_F(ActualizacionDeUnaHerramienta, DeclinarNoBajaNadaYUnManifiestoAjenoNoOfreceNada) {
    publicar("muestra-1.2.0.exe");
    // Declining gives the same code as a failed installation. The empty diary and the folder
    // without leftovers tell the two apart: no installer was started.
    EXPECT_EQ(ejecutar({pulsar(QStringLiteral("Ahora no"))}), muestra::SIN_ACTUALIZAR);
    EXPECT_EQ(restos(), std::vector<std::string>{});
    EXPECT_TRUE(corridas().empty());

    // Signed with a newly made key while the tool is run with the test key. Version 9.0 is above
    // the installed 1.1.0, so its age gives no reason to pass over it.
    manifiesto_ = herramientas::firmante::Firmante::con_clave_nueva().sobre_firmado(
        {{"aplicaciones",
          {{{"clave", muestra::PRODUCTO}, {"version", "9.0"}, {"url", "x"}, {"sha256", "x"}}}}});
    // A manifest that is not accepted ends like having no update: the code is the one for being up
    // to date and no window appears, so no answers are needed.
    EXPECT_EQ(ejecutar({}), muestra::AL_DIA);
    EXPECT_TRUE(vistos_.empty());
    EXPECT_EQ(version_registrada(), "1.1.0");
}

TEST_F(ActualizacionDeUnaHerramienta, LaHerramientaComoProgramaConSusFlujos) {
    publicar("muestra-1.2.0.exe");
    // Starts from the current environment so that the child process inherits the fixture's
    // registry, folders and variables. The changes below touch this copy alone, not the test
    // process.
    plataforma::Entorno entorno = plataforma::entorno_actual();
    entorno["QT_QPA_PLATFORM"] = "offscreen";
    // Qt wants a private runtime folder and says so on standard error when there is none.
    const auto en_ejecucion = casa_ / "ejecucion";
    fs::create_directories(en_ejecucion);
    // Qt also checks the permissions of the runtime folder and complains unless only the owner has
    // access. The usage check below compares standard error exactly, so an extra warning would
    // break it.
    fs::permissions(en_ejecucion, fs::perms::owner_all);
    entorno["XDG_RUNTIME_DIR"] = en_ejecucion.string();
    // Points the child at an address that answers 404 in place of the published manifest. No
    // notice opens, which matters because no conductor in this process could press a button in the
    // child's windows.
    entorno[std::string(actualizacion::VARIABLE_URL)] = servidor_.url("/estado/404");
    // The time limit keeps a child that hangs from holding up the whole suite.
    const auto hecho = plataforma::ejecutar(
        {VENDRASIL_MUESTRA_ACTUALIZACION},
        {.limite = std::chrono::seconds(60), .entorno = entorno, .capturar = true});
    EXPECT_EQ(hecho.codigo, muestra::AL_DIA) << hecho.errores;
    EXPECT_EQ(hecho.salida, "Versión instalada: 1.1.0\nNo hay una versión nueva.\n");

    const auto uso = plataforma::ejecutar(
        {VENDRASIL_MUESTRA_ACTUALIZACION, "--otra"},
        {.limite = std::chrono::seconds(60), .entorno = entorno, .capturar = true});
    // An unknown argument is answered with the usage line and a code of its own, separate from the
    // ordinary results.
    EXPECT_EQ(uso.codigo, muestra::USO);
    EXPECT_EQ(uso.errores, "Uso: muestra-actualizacion\n");
}

// The kit against a hostile server, through its own opener and trust: the limits are made short
// so that each row ends in a second or two, where the shipped ones take half a minute.
TEST_F(ActualizacionDeUnaHerramienta, UnServidorHostilNoRetieneAlKitNiLeDejaNada) {
    // The two downloads are bounded differently. The manifest has a total deadline of 1.5 s,
    // however the data arrives; the installer has a minimum rate, 1024 bytes per second over a
    // window of 1 s, so a large file may take long as long as it keeps moving. Each limit appears
    // with its own figures in the log messages expected below.
    const actualizacion::detalle::Medios medios{
        .clave_publica_b64 = pruebas::claves::publica_b64(),
        .abrir = {},
        .manifiesto = {.espera = 5, .plazo_total = 1.5},
        .instalador = {.espera = 5, .ritmo_minimo = 1024, .ventana = 1}};
    // One hostile case: what the server or the manifest offers, and the fragment of the log that
    // proves it was refused for that reason and not for another.
    struct Fila {
        const char* que;
        std::string ruta;
        std::int64_t tamano;
        std::string producto;
        std::string version;
        std::string en_la_bitacora;
    };
    const std::string producto(muestra::PRODUCTO);
    // The endless body is the row that publishes a size, 30955, and must be cut off once it goes
    // past it. The slow rows publish 0 and depend on the minimum rate instead. The rows with a bad
    // version or product point at a real installer, so the name is what has to be refused. The
    // redirection's fragment stops just before the address, so the test does not depend on where
    // it leads.
    const std::vector<Fila> filas{
        {"un cuerpo sin fin", "/sin-fin", 30955, producto, "1.2.0",
         "llegaron más de 30955 bytes, más de lo que el manifiesto publica"},
        {"un goteo sin fin", "/goteo", 0, producto, "1.2.0",
         "envía demasiado despacio: menos de 1 KiB/s durante 1 s."},
        {"una riada lenta de cabeceras", "/cabeceras-lentas", 0, producto, "1.2.0",
         "envía demasiado despacio: menos de 1 KiB/s durante 1 s."},
        {"una versión larga", "/archivos/muestra-1.2.0.exe", 0, producto, std::string(300, '1'),
         "La versión publicada no sirve para nombrar un archivo: tiene 300 bytes"},
        {"una versión con dos puntos", "/archivos/muestra-1.2.0.exe", 0, producto, "1.2:0",
         "La versión publicada no sirve para nombrar un archivo: lleva el carácter «:»"},
        {"un dispositivo", "/archivos/muestra-1.2.0.exe", 0, "NUL", "1.2.0",
         "«NUL» es el nombre de un dispositivo de Windows"},
        {"una redirección a http", "/a-http", 0, producto, "1.2.0",
         "No se confía en el servidor de actualizaciones; se ignora. No se pudo abrir la "
         "dirección: redirigió a "},
    };
    // Reads the log afresh on each call, since the rows keep adding to it. A log that does not
    // exist yet counts as empty, so the search fails with a clear message instead of an error on
    // reading.
    const auto bitacora = [] {
        const auto ruta = vendrasil_comun::registro::archivo();
        return fs::exists(ruta) ? pruebas::leer_archivo(ruta) : std::string();
    };
    for (const auto& fila : filas) {
        SCOPED_TRACE(fila.que);
        // The digest belongs to the real installer, so in the rows that serve that file it cannot
        // be the cause of the refusal.
        const actualizacion::Novedad novedad{
            .producto = fila.producto,
            .version = fila.version,
            .url = servidor_.url(fila.ruta),
            .sha256 = sha256_de(instaladores() / "muestra-1.2.0.exe"),
            .notas = "",
            .tamano = fila.tamano};
        // Failure comes back as an empty result, not as an exception; the reason is found only in
        // the log, which is why each row also searches there.
        EXPECT_EQ(actualizacion::detalle::descargar(novedad, std::nullopt, medios), std::nullopt);
        // Checked after every row, so a leftover is blamed on the case that produced it.
        EXPECT_EQ(restos(), std::vector<std::string>{});
        EXPECT_NE(bitacora().find(fila.en_la_bitacora), std::string::npos) << bitacora();
    }

    // The manifest: a trickle ends at its deadline, and the check answers that nothing is new.
    for (const auto* ruta : {"/goteo", "/cabeceras-lentas"}) {
        SCOPED_TRACE(ruta);
        // The address travels in the options' own environment, so this loop leaves the process
        // variables set by the fixture as they are.
        const actualizacion::Opciones en_esa{
            .entorno = plataforma::Entorno{
                {std::string(actualizacion::VARIABLE_URL), servidor_.url(ruta)}}};
        // The same slow addresses as in the rows above, but here the total deadline is what ends
        // them: the message speaks of 1.5 s, not of a rate.
        EXPECT_EQ(actualizacion::detalle::hay_novedad(producto, "1.1.0", en_esa, medios),
                  std::nullopt);
        EXPECT_NE(bitacora().find("la dirección no terminó de responder en 1.5 s."),
                  std::string::npos)
            << bitacora();
    }
}

}  // namespace
