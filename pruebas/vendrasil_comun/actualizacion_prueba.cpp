// The in-app update's engine: the signed manifest served over the loopback HTTPS server and
// signed with the test key, downloads from the same server, installers played by small shell
// programs, and the file-backed registry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "herramientas/firmar-manifiesto/firmante.h"
#include "plataforma/registro_en_memoria.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/apoyo/claves.h"
#include "pruebas/apoyo/red_de_prueba.h"
#include "vendrasil_comun/actualizacion.h"
#include "vendrasil_comun/registro.h"
#include "vendrasil_comun/resumen.h"

namespace {

namespace fs = std::filesystem;
namespace actualizacion = vendrasil_comun::actualizacion;
namespace detalle = actualizacion::detalle;
using actualizacion::ManifiestoNoFiable;
using actualizacion::Novedad;
using nlohmann::json;
using vendrasil_comun::versiones::Numero;

// Both limits show up in log texts that tests look for, as "1.5 s." and "durante 1 s.", so
// changing a value here means changing those strings too.
constexpr double PLAZO_CORTO = 1.5;
constexpr double VENTANA_CORTA = 1.0;

// Expected in the log when the server itself is not trusted, as with a certificate from another
// authority. `AVISO` below is for a manifest that arrived but failed its checks.
constexpr std::string_view DESCONFIANZA =
    "No se confía en el servidor de actualizaciones; se ignora.";
constexpr std::string_view AVISO = "Manifiesto de actualizaciones no fiable; se ignora.";
// Expected when the envelope lacks a usable content object or signature; `FIRMA` is for a
// signature that is present but does not verify. The tests compare both word for word.
constexpr std::string_view SOBRE =
    "El manifiesto no trae «contenido» y «firma». ¿Es el catálogo "
    "viejo, sin firmar?";
constexpr std::string_view FIRMA =
    "La firma del manifiesto no es de Vendrasil. No se descarga nada.";

std::string sha256(std::string_view bytes) {
    vendrasil_comun::resumen::Resumen resumen;
    resumen.agregar(bytes);
    return resumen.hexadecimal();
}

// Returns the envelope as JSON text, signed with the private test key. It verifies because
// `medios` hands the engine the matching public key.
std::string firmado(const json& contenido) {
    return herramientas::firmante::Firmante(pruebas::claves::privada()).sobre_firmado(contenido);
}

// A complete entry whose digest and size are fillers: "ab" matches no real file, so a test that
// goes on to download replaces url, sha256 and tamano first.
json entrada(const std::string& clave, const std::string& version) {
    return {{"clave", clave},
            {"version", version},
            {"url", "https://x.example/" + clave + ".exe"},
            {"sha256", "ab"},
            {"tamano", 5}};
}

// Each test puts a body in `cuerpo_` or a file in `servidos_`, calls the engine through the
// helpers, and then inspects the result, the log and the destination folder. The log settings are
// global to the process, so they are set before each test and put back after it.
class Actualizacion : public testing::Test {
  protected:
    // The log goes inside the temporary folder, so each test starts with an empty one and can
    // search it for the notices it caused.
    void SetUp() override {
        vendrasil_comun::registro::configurar("Prueba", "1.0.0", carpeta_ / "datos");
        fs::create_directories(servidos_);
    }
    // Runs before the members are destroyed, so the global log settings stop pointing into
    // `carpeta_` before that folder goes away.
    void TearDown() override { vendrasil_comun::registro::configurar("Vendrasil", "0.0.0"); }

    // The given environment replaces that of the process, so a catalogue variable set on the
    // developer's machine has no effect on these tests.
    [[nodiscard]] actualizacion::Opciones opciones(const std::string& ruta = "/manifiesto") const {
        return {.entorno = plataforma::Entorno{
                    {std::string(actualizacion::VARIABLE_URL), red_.url(ruta)}}};
    }

    // The kit's limits, made short: the tests' hostile servers are given up on within a second
    // or two, where the shipped limits take half a minute.
    [[nodiscard]] detalle::Medios medios(double espera = 5.0) const {
        // `abrir` captures the fixture to reach `red_.contexto()`, so a `Medios` must not outlive
        // the test that made it. `espera` applies to both the manifest and the installer; the
        // overall deadline exists just for the manifest, while the installer is held to a minimum
        // rate over a window.
        return {.clave_publica_b64 = pruebas::claves::publica_b64(),
                .abrir =
                    [this](const std::string& url, const vendrasil_comun::https::Limites& limites) {
                        return vendrasil_comun::https::abrir(url, limites, red_.contexto());
                    },
                .manifiesto = {.espera = espera, .plazo_total = PLAZO_CORTO},
                .instalador = {.espera = espera, .ritmo_minimo = 1024, .ventana = VENTANA_CORTA}};
    }

    std::optional<Novedad> consultar(std::string_view producto) {
        return detalle::consultar(producto, opciones(), medios());
    }

    std::optional<Novedad> hay_novedad(std::string_view producto, std::string_view actual) {
        return detalle::hay_novedad(producto, actual, opciones(), medios());
    }

    // The message of the ManifiestoNoFiable that `consultar` raises, or what happened instead.
    std::string rechazo() {
        // Turns the three outcomes into one string so that a table can compare them. Another kind
        // of exception is not caught and fails the test.
        try {
            return consultar("brelo") ? "(una novedad)" : "(nada)";
        } catch (const ManifiestoNoFiable& error) {
            return error.what();
        }
    }

    // A log not yet written reads as an empty string, so a test can search for a notice that
    // should be absent without checking for the file first.
    [[nodiscard]] std::string bitacora() const {
        const auto ruta = vendrasil_comun::registro::archivo();
        return fs::exists(ruta) ? pruebas::leer_archivo(ruta) : std::string();
    }

    // A file served under /archivos/ and the Novedad that names it.
    Novedad servido(const std::string& nombre, const std::string& bytes) {
        // The digest is computed from the bytes served, so the returned `Novedad` downloads
        // correctly until a test spoils one of its fields. `tamano` keeps its default, which sets
        // no size limit.
        pruebas::escribir_archivo(servidos_ / nombre, bytes);
        return {.producto = "brelo",
                .version = "1.2.0",
                .url = red_.url("/archivos/" + nombre),
                .sha256 = sha256(bytes)};
    }

    // Passes `destino_` explicitly. Tests about the temporary folder call `detalle::descargar`
    // themselves with an empty path or no folder.
    std::optional<fs::path> descargar(const Novedad& novedad, double espera = 5.0) {
        return detalle::descargar(novedad, destino_, medios(espera));
    }

    // A missing folder and an empty one give the same empty list. Tests that need to know the
    // folder was not even created ask `fs::exists(destino_)` instead.
    [[nodiscard]] std::vector<std::string> en_destino() const {
        std::vector<std::string> nombres;
        if (fs::exists(destino_)) {
            for (const auto& archivo : fs::directory_iterator(destino_)) {
                nombres.push_back(archivo.path().filename().string());
            }
        }
        // Directory iteration has no guaranteed order, so the names are sorted to make comparisons
        // stable.
        std::sort(nombres.begin(), nombres.end());
        return nombres;
    }

    // Declaration order matters: `servidos_` and `destino_` are built from `carpeta_`, and `red_`
    // uses `servidos_` and `cuerpo_`. Being last, `red_` is also destroyed first, while what it
    // refers to still exists.
    pruebas::CarpetaTemporal carpeta_;
    fs::path servidos_ = carpeta_ / "servidos";
    fs::path destino_ = carpeta_ / "destino";
    std::string cuerpo_;
    // The manifest is supplied by a callback that reads `cuerpo_` when called, so a test can
    // change the published body between requests without restarting the server.
    pruebas::RedDePrueba red_{{.archivos = servidos_, .manifiesto = [this] { return cuerpo_; }}};
};

TEST(NumerosDeVersion, CadaTramoDeCifrasEsUnNumero) {
    // Whatever is not a digit separates numbers, and an empty stretch between dots adds none:
    // "1..2" gives {1, 2}. Text without digits gives {0} and not an empty list. The 23-digit
    // number exceeds 64 bits and must keep its value.
    const std::pair<std::string_view, std::vector<Numero>> casos[] = {
        {"1.10.0", {1, 10, 0}},
        {"1.9", {1, 9}},
        {"1.2", {1, 2}},
        {"1.2.0", {1, 2, 0}},
        {"1.02", {1, 2}},
        {"versión 2.0 beta 3", {2, 0, 3}},
        {"", {0}},
        {"beta", {0}},
        {"1..2", {1, 2}},
        {"99999999999999999999999.1", {Numero::de_digitos("99999999999999999999999"), 1}},
    };
    for (const auto& [version, numeros] : casos) {
        EXPECT_EQ(detalle::numeros(version), numeros) << version;
    }
}

TEST(NumerosDeVersion, UnPrefijoEsMenorYNoSeRellena) {
    const auto numeros = detalle::numeros;
    // Lists compare element by element, and a list that is a prefix of another is smaller. So {1,
    // 10, 0} beats {1, 9} because 10 > 9, and {1, 2, 0} beats {1, 2} by being longer. Leading
    // zeros vanish, which makes "1.02" equal "1.2".
    EXPECT_GT(numeros("1.10.0"), numeros("1.9"));
    EXPECT_GT(numeros("1.2.0"), numeros("1.2"));
    EXPECT_EQ(numeros("1.2"), numeros("1.02"));
    EXPECT_GT(numeros("0.0"), numeros(""));
    EXPECT_GT(numeros("100000000000000000000000"), numeros("99999999999999999999999"));
}

TEST(DireccionDelCatalogo, LaVariableSeUsaTalCualSiNoEstaVacia) {
    using plataforma::Entorno;
    const std::string variable(actualizacion::VARIABLE_URL);
    const auto con = [](Entorno entorno) { return actualizacion::Opciones{.entorno = entorno}; };
    EXPECT_EQ(detalle::url_del_catalogo(con({})), actualizacion::URL_POR_OMISION());
    // An empty variable counts as unset and gives the default address, but one made of blanks is a
    // value and is used untrimmed.
    EXPECT_EQ(detalle::url_del_catalogo(con({{variable, ""}})), actualizacion::URL_POR_OMISION());
    EXPECT_EQ(detalle::url_del_catalogo(con({{variable, "  "}})), "  ");
    EXPECT_EQ(detalle::url_del_catalogo(con({{variable, " http://espejo/m "}})),
              " http://espejo/m ");
    // With no options the address comes from the process environment. Once an environment is
    // given, even an empty one, the process's variable is ignored, as the check after next shows.
    const pruebas::VariableTemporal del_proceso(variable, "https://espejo.example/m");
    EXPECT_EQ(detalle::url_del_catalogo(), "https://espejo.example/m");
    EXPECT_EQ(detalle::url_del_catalogo(con({})), actualizacion::URL_POR_OMISION())
        << "el entorno dado sustituye al del proceso";
    EXPECT_TRUE(actualizacion::URL_POR_OMISION().starts_with("https://"));
    EXPECT_TRUE(actualizacion::URL_POR_OMISION().ends_with("/manifiesto"));
}

TEST_F(Actualizacion, UnSobreQueNoEsDelFabricanteSeDiceConSuMensaje) {
    const std::string valido = firmado({{"aplicaciones", json::array({entrada("brelo", "2.0")})}});
    // The replacement has the same length and leaves valid JSON, so what rejects this body is the
    // signature, which was made over "2.0".
    auto alterado = valido;
    alterado.replace(alterado.find("2.0"), 3, "9.0");
    // A well-formed envelope with a correct signature, but made with a freshly generated key that
    // does not match the public key in `medios`.
    const auto ajena = herramientas::firmante::Firmante::con_clave_nueva().sobre_firmado(
        {{"aplicaciones", json::array()}});
    // Builds an unsigned envelope whose content is acceptable, so the outcome depends on the value
    // given as the signature.
    const auto con_firma = [&](const json& firma) {
        return json{{"contenido", {{"aplicaciones", json::array()}}}, {"firma", firma}}.dump();
    };
    const std::string lista = "«aplicaciones» debería ser una lista y es ";
    // Order of the checks: envelope, signature, then the list. Empty-like signatures (null, false,
    // 0, "", [], {}) count as absent and give `SOBRE`; 5, true or ["x"] count as present and give
    // `FIRMA`. The type of «aplicaciones» is reported once the signature holds, so those cases are
    // signed with the right key.
    const std::pair<std::string, std::string> casos[] = {
        {"[]", std::string(SOBRE)},
        {"{}", std::string(SOBRE)},
        {R"({"contenido": [], "firma": "eA=="})", std::string(SOBRE)},
        {R"({"contenido": {}})", std::string(SOBRE)},
        {con_firma(nullptr), std::string(SOBRE)},
        {con_firma(false), std::string(SOBRE)},
        {con_firma(0), std::string(SOBRE)},
        {con_firma(""), std::string(SOBRE)},
        {con_firma(json::array()), std::string(SOBRE)},
        {con_firma(json::object()), std::string(SOBRE)},
        {con_firma(5), std::string(FIRMA)},
        {con_firma(true), std::string(FIRMA)},
        {con_firma(json::array({"x"})), std::string(FIRMA)},
        {con_firma("no es base64"), std::string(FIRMA)},
        {alterado, std::string(FIRMA)},
        {ajena, std::string(FIRMA)},
        {firmado(json::object()), lista + "nulo."},
        {firmado({{"aplicaciones", nullptr}}), lista + "nulo."},
        {firmado({{"aplicaciones", 5}}), lista + "número."},
        {firmado({{"aplicaciones", "brelo"}}), lista + "texto."},
        {firmado({{"aplicaciones", {{"clave", "brelo"}}}}), lista + "objeto."},
        {firmado({{"aplicaciones", true}}), lista + "booleano."},
        {valido, "(una novedad)"},
    };
    for (const auto& [cuerpo, mensaje] : casos) {
        cuerpo_ = cuerpo;
        EXPECT_EQ(rechazo(), mensaje) << cuerpo;
    }
}

TEST_F(Actualizacion, HayNovedadCallaLaDesconfianzaYLaAnotaUnaVez) {
    cuerpo_ = herramientas::firmante::Firmante::con_clave_nueva().sobre_firmado(
        {{"aplicaciones", json::array({entrada("brelo", "9.0")})}});
    // The two entry points differ on the same body: `consultar` throws and leaves the log alone,
    // while `hay_novedad` returns nothing and writes the notice.
    EXPECT_THROW((void)consultar("brelo"), ManifiestoNoFiable);
    EXPECT_EQ(bitacora().find(AVISO), std::string::npos) << "consultar no anota nada";
    EXPECT_EQ(hay_novedad("brelo", "1.0"), std::nullopt);
    const auto texto = bitacora();
    const auto primera = texto.find(AVISO);
    ASSERT_NE(primera, std::string::npos) << texto;
    // Searching again from just after the first match shows that one call leaves a single notice.
    EXPECT_EQ(texto.find(AVISO, primera + 1), std::string::npos) << texto;
    EXPECT_NE(texto.find("WARNING  actualizacion"), std::string::npos) << texto;
}

TEST_F(Actualizacion, UnManifiestoQueNoSePuedeTenerEsNadaYNoSeAnota) {
    const std::string valido = firmado({{"aplicaciones", json::array({entrada("brelo", "2.0")})}});
    // Each body is derived from a validly signed one, except the plain text, so the form is what
    // gets it refused. The second drops the closing brace and puts it back after a stray FF byte;
    // the last adds trailing spaces, harmless in JSON, to pass the size limit.
    const std::pair<std::string, std::string> casos[] = {
        {"\xEF\xBB\xBF" + valido, "con marca de orden de bytes"},
        {valido.substr(0, valido.size() - 1) + " \xFF}", "UTF-8 inválido"},
        {"no es JSON", "no es JSON"},
        {valido + std::string(actualizacion::TAMANO_MAXIMO, ' '), "más largo que el tope"},
    };
    for (const auto& [cuerpo, que] : casos) {
        cuerpo_ = cuerpo;
        EXPECT_EQ(consultar("brelo"), std::nullopt) << que;
        // The current version "" reads as {0}, so the published 2.0 would be offered if any of
        // these bodies were accepted.
        EXPECT_EQ(hay_novedad("brelo", ""), std::nullopt) << que;
    }
    // The valid body is back in place, so the failures that follow come from the address or the
    // transfer.
    cuerpo_ = valido;
    const std::pair<actualizacion::Opciones, std::string> direcciones[] = {
        {opciones("/estado/404"), "404"},
        {opciones("/estado/500"), "500"},
        {opciones("/corte"), "cuerpo cortado"},
        {{.entorno = plataforma::Entorno{{std::string(actualizacion::VARIABLE_URL), "  "}}},
         "solo blancos"},
        {{.entorno = plataforma::Entorno{{std::string(actualizacion::VARIABLE_URL),
                                          red_.url("/manifiesto",
                                                   servidor_https_prueba::Certificado::ca_ajena)}}},
         "otra autoridad"},
    };
    for (const auto& [opciones, que] : direcciones) {
        EXPECT_EQ(detalle::consultar("brelo", opciones, medios()), std::nullopt) << que;
    }
    EXPECT_EQ(bitacora().find(AVISO), std::string::npos) << bitacora();
}

TEST_F(Actualizacion, LaPrimeraEntradaDelProductoDecide) {
    // Signs whatever list it gets, so the entries reach the selection step instead of being
    // stopped by the signature.
    const auto publicar = [this](const json& aplicaciones) {
        cuerpo_ = firmado({{"aplicaciones", aplicaciones}});
    };
    json sin_url = entrada("brelo", "3.0");
    sin_url.erase("url");
    // Entries that are not objects, or whose key is not text, are skipped without spoiling the
    // list. The key must match exactly, so "Brelo" and " brelo" do not count. Of the two that
    // match, the first wins although 3.0 is newer.
    publicar(json::array({"brelo",
                          7,
                          nullptr,
                          entrada("Brelo", "9.0"),
                          entrada(" brelo", "9.0"),
                          {{"clave", 5}},
                          entrada("brelo", "2.0"),
                          entrada("brelo", "3.0")}));
    EXPECT_EQ(consultar("brelo"), (Novedad{.producto = "brelo",
                                           .version = "2.0",
                                           .url = "https://x.example/brelo.exe",
                                           .sha256 = "ab",
                                           .notas = "",
                                           .tamano = 5}));
    EXPECT_EQ(consultar("quima"), std::nullopt);

    // There is no falling back to a later entry: the incomplete first match ends the search, and
    // 4.0 is not offered.
    publicar(json::array({sin_url, entrada("brelo", "4.0")}));
    EXPECT_EQ(consultar("brelo"), std::nullopt) << "la primera decide aunque le falte la url";

    // Values that are not text are turned into it: the number 2 becomes "2" and the list [1]
    // becomes "[1]". An empty url counts as present, unlike a missing one, and the notes pass
    // through with their markup and line break.
    publicar(json::array({{{"clave", "brelo"},
                           {"version", 2},
                           {"url", ""},
                           {"sha256", json::array({1})},
                           {"novedades", "<b>Más</b>\nrápido"}}}));
    EXPECT_EQ(consultar("brelo"), (Novedad{.producto = "brelo",
                                           .version = "2",
                                           .url = "",
                                           .sha256 = "[1]",
                                           .notas = "<b>Más</b>\nrápido"}));
}

TEST_F(Actualizacion, SoloSeOfreceLoMasNuevo) {
    struct Caso {
        std::string publicada;
        std::string actual;
        bool ofrecida;
    };
    // The comparison is by number lists, so "1.2.0" is offered over "1.2" but not the reverse.
    // "versión 10" reads as {10}, which 2.0 does not exceed, and "0.0" is offered over "" because
    // {0, 0} is longer than {0}.
    const Caso casos[] = {
        {"1.2.0", "1.2", true},       {"1.2", "1.2.0", false}, {"1.02", "1.2", false},
        {"1.10.0", "1.9", true},      {"0.0", "", true},       {"1.0", "1.0", false},
        {"2.0", "versión 10", false},
    };
    for (const auto& caso : casos) {
        cuerpo_ = firmado({{"aplicaciones", json::array({entrada("brelo", caso.publicada)})}});
        EXPECT_EQ(hay_novedad("brelo", caso.actual).has_value(), caso.ofrecida)
            << caso.publicada << " sobre " << caso.actual;
    }
}

TEST_F(Actualizacion, DescargaElInstaladorVerificadoYReemplazaElAnterior) {
    // 3 MiB plus 17 bytes makes 3,145,745, a size that is not a multiple of a round block, so a
    // last partial block has to be written too.
    const std::string bytes = pruebas::bytes_al_azar(3 * 1024 * 1024 + 17, 7);
    auto novedad = servido("brelo.exe", bytes);
    // Leftovers of an earlier run sit under both names the download uses, the final one and the
    // partial one. Neither may block it or end up mixed into the new file.
    fs::create_directories(destino_);
    pruebas::escribir_archivo(destino_ / "brelo-1.2.0-instalador.exe", "viejo");
    pruebas::escribir_archivo(destino_ / ".brelo-1.2.0.parcial", "resto de otra vez");
    // A digest written in capitals must be accepted, as hexadecimal has no case.
    for (auto& c : novedad.sha256) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const auto bajado = descargar(novedad);
    ASSERT_TRUE(bajado);
    EXPECT_EQ(*bajado, destino_ / "brelo-1.2.0-instalador.exe");
    EXPECT_EQ(pruebas::leer_archivo(*bajado), bytes);
    // The partial file is gone as well: its content ended up under the final name.
    EXPECT_EQ(en_destino(), std::vector<std::string>{"brelo-1.2.0-instalador.exe"});
}

TEST_F(Actualizacion, UnaDescargaFallidaNoDejaNingunArchivo) {
    const auto bien = servido("brelo.exe", "MZ instalador");
    // Copies the good offer and changes just its address and digest, so each case has one thing
    // wrong.
    const auto con = [&](std::string url, std::string sha) {
        auto novedad = bien;
        novedad.url = std::move(url);
        novedad.sha256 = std::move(sha);
        return novedad;
    };
    // The digest is compared untrimmed, so a blank before or after the right one is enough to
    // refuse the file. An empty digest does not mean that there is nothing to check.
    const std::pair<Novedad, std::string> casos[] = {
        {con(bien.url, bien.sha256 + " "), "huella con un blanco detrás"},
        {con(bien.url, " " + bien.sha256), "huella con un blanco delante"},
        {con(bien.url, sha256("otra cosa")), "otra huella"},
        {con(bien.url, ""), "huella vacía"},
        {con(red_.url("/atasco"), bien.sha256), "servidor atascado"},
        {con(red_.url("/corte"), bien.sha256), "cuerpo cortado"},
        {con(red_.url("/corto"), bien.sha256), "cuerpo corto"},
        {con(red_.url("/estado/404"), bien.sha256), "404"},
        {con(red_.url("/archivos/brelo.exe", servidor_https_prueba::Certificado::ca_ajena),
             bien.sha256),
         "otra autoridad"},
        {con("ftp://x/brelo.exe", bien.sha256), "otro esquema"},
    };
    for (const auto& [novedad, que] : casos) {
        // The half-second wait keeps the stalled server from holding up the test for the default
        // five.
        EXPECT_EQ(descargar(novedad, 0.5), std::nullopt) << que;
        EXPECT_EQ(en_destino(), std::vector<std::string>{}) << que;
    }
}

TEST_F(Actualizacion, UnNombreQuePodriaSalirDeLaCarpetaSeRechazaSinCrearNada) {
    const auto bien = servido("brelo.exe", "MZ instalador");
    // Separators of both systems, the names "." and "..", and control characters are refused in
    // the product as well as in the version. The explicit length 6 keeps the null byte inside the
    // string, which a plain literal would cut at "bre".
    const std::pair<std::string, std::string> casos[] = {
        {"../brelo", "1.2.0"}, {"a/b", "1.2.0"},   {"a\\b", "1.2.0"},
        {"brelo", ".."},       {"brelo", "."},     {".", "1.2.0"},
        {"brelo", "1.2\n"},    {"brelo", "1.2\t"}, {std::string("bre\0lo", 6), "1.2.0"},
        {"brelo", "1\x7F"},
    };
    for (const auto& [producto, version] : casos) {
        auto novedad = bien;
        novedad.producto = producto;
        novedad.version = version;
        EXPECT_EQ(descargar(novedad), std::nullopt) << producto << " " << version;
        // The folder itself must be missing, not just empty, which shows that the name is checked
        // before anything is created.
        EXPECT_FALSE(fs::exists(destino_)) << producto << " " << version;
    }
}

TEST_F(Actualizacion, LaDescargaNoEscribeATravesDeEnlacesNiSobreLoQueNoEsUnArchivo) {
    const auto novedad = servido("brelo.exe", "MZ instalador");
    const auto ajeno = carpeta_ / "ajeno.txt";
    pruebas::escribir_archivo(ajeno, "intacto");
    fs::create_directories(destino_);

    // Writing through this link would overwrite `ajeno`. The download succeeds and the file it
    // pointed to keeps its text.
    fs::create_symlink(ajeno, destino_ / ".brelo-1.2.0.parcial");
    ASSERT_TRUE(descargar(novedad)) << "el enlace viejo se quita y el parcial se crea de nuevo";
    EXPECT_EQ(pruebas::leer_archivo(ajeno), "intacto");
    // Frees the final name, since creating the next link would fail with a file already there.
    fs::remove(destino_ / "brelo-1.2.0-instalador.exe");

    // A link under the final name is treated differently from one under the partial name: the
    // download is refused and the link stays as it was.
    fs::create_symlink(ajeno, destino_ / "brelo-1.2.0-instalador.exe");
    EXPECT_EQ(descargar(novedad), std::nullopt);
    EXPECT_EQ(pruebas::leer_archivo(ajeno), "intacto");
    EXPECT_TRUE(fs::is_symlink(destino_ / "brelo-1.2.0-instalador.exe"));
    fs::remove(destino_ / "brelo-1.2.0-instalador.exe");

    // A folder under the final name is refused too. The listing shows just that folder, so the
    // partial file has been cleaned up.
    fs::create_directories(destino_ / "brelo-1.2.0-instalador.exe");
    EXPECT_EQ(descargar(novedad), std::nullopt);
    EXPECT_EQ(en_destino(), std::vector<std::string>{"brelo-1.2.0-instalador.exe"});
}

TEST_F(Actualizacion, LaCarpetaVaciaEsLaTemporalYUnaQueNoSePuedeCrearSeDice) {
    const auto novedad = servido("brelo.exe", "MZ instalador");
    const pruebas::VariableTemporal temp("TEMP", (carpeta_ / "temp").string());
    // An empty path does not mean the current folder: it selects a new private folder directly
    // under TEMP, hence the two parent steps below.
    const auto bajado = detalle::descargar(novedad, fs::path(), medios());
    ASSERT_TRUE(bajado);
    EXPECT_EQ(bajado->filename(), "brelo-1.2.0-instalador.exe");
    EXPECT_EQ(bajado->parent_path().parent_path(), carpeta_ / "temp");
    EXPECT_TRUE(vendrasil_comun::descarga::es_carpeta_privada(bajado->parent_path(),
                                                              actualizacion::PREFIJO_DE_CARPETA));
    // Compares all the permission bits, so any access for group or others fails the test.
    EXPECT_EQ(fs::status(bajado->parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all);

    // A regular file stands where a parent folder is needed, so the folder cannot be created. That
    // is raised as an exception, unlike a failed transfer, which returns nothing.
    pruebas::escribir_archivo(carpeta_ / "archivo", "");
    EXPECT_THROW((void)detalle::descargar(novedad, carpeta_ / "archivo" / "dentro", medios()),
                 fs::filesystem_error);
}

TEST(Instalar, LaOrdenYLaLecturaDeLaSalida) {
    // The command is a list of arguments, so the blank in the path needs no quoting.
    EXPECT_EQ(actualizacion::orden_de_instalacion("/t/brelo 1-instalador.exe"),
              (std::vector<std::string>{"/t/brelo 1-instalador.exe", "/NORESTART"}));
    // Just 0 and 1 have their own meaning; the other codes tried, a negative one included, count
    // as a failure.
    const std::pair<int, std::string_view> casos[] = {
        {0, actualizacion::INSTALADA}, {1, actualizacion::PROGRAMA_ABIERTO},
        {2, actualizacion::FALLO},     {7, actualizacion::FALLO},
        {-9, actualizacion::FALLO},    {255, actualizacion::FALLO},
    };
    for (const auto& [codigo, resultado] : casos) {
        EXPECT_EQ(actualizacion::explicar_salida(codigo), resultado) << codigo;
    }
    // Pins the text of the constants, because comparisons between constants would still pass if a
    // text changed.
    EXPECT_EQ(actualizacion::INSTALADA, "instalada");
    EXPECT_EQ(actualizacion::PROGRAMA_ABIERTO, "programa_abierto");
    EXPECT_EQ(actualizacion::FALLO, "fallo");
}

TEST(Instalar, EsperaAlInstaladorYTraduceSuSalida) {
    const pruebas::CarpetaTemporal carpeta;
    const auto anotado = carpeta / "argumentos";
    // The delayed case shows that the exit is waited for, and the killed one that ending by a
    // signal is a failure.
    const std::pair<std::string, std::string_view> casos[] = {
        {"exit 0", actualizacion::INSTALADA}, {"exit 1", actualizacion::PROGRAMA_ABIERTO},
        {"exit 2", actualizacion::FALLO},     {"sleep 0.3; exit 0", actualizacion::INSTALADA},
        {"kill -9 $$", actualizacion::FALLO},
    };
    for (const auto& [fin, resultado] : casos) {
        const auto instalador = carpeta / "con blancos instalador";
        // The script writes each argument followed by a bar, so "/NORESTART|" below proves that it
        // got exactly one. The redirection truncates the file, so each run replaces the previous
        // record.
        pruebas::escribir_archivo(instalador, "#!/bin/sh\nprintf '%s|' \"$@\" > '" +
                                                  anotado.string() + "'\n" + fin + "\n");
        fs::permissions(instalador, fs::perms::owner_all);
        EXPECT_EQ(actualizacion::instalar(instalador), resultado) << fin;
        EXPECT_EQ(pruebas::leer_archivo(anotado), "/NORESTART|") << fin;
    }
    // A program that cannot be started gives a result, not an exception.
    EXPECT_EQ(actualizacion::instalar(carpeta / "no-existe.exe"), actualizacion::FALLO);
}

TEST(VersionInstalada, ElNombreDeLaClave) {
    // Blanks around the identifier go first. A bare one is then wrapped in braces and gets "_is1";
    // one that already opens with a brace gets just the suffix, even if unclosed, as "{ABC-123"
    // shows; one that already has the suffix stays as it is.
    const std::pair<std::string_view, std::string_view> casos[] = {
        {"ABC-123", "{ABC-123}_is1"},       {" {ABC-123} ", "{ABC-123}_is1"},
        {"{ABC-123}_is1", "{ABC-123}_is1"}, {"{ABC-123", "{ABC-123_is1"},
        {"Brelo_is1", "Brelo_is1"},         {"\t{X}\n", "{X}_is1"},
    };
    for (const auto& [app_id, nombre] : casos) {
        EXPECT_EQ(detalle::nombre_de_clave(app_id), nombre) << app_id;
    }
}

TEST(VersionInstalada, ElUsuarioAntesQueLaMaquinaYElValorSinRecortar) {
    using plataforma::registro::Raiz;
    using plataforma::registro::Valor;
    const pruebas::CarpetaTemporal carpeta;
    // Must be set before `del_sistema` is called, and stay set for the lookups below, so that
    // writer and reader use the same temporary folder.
    const pruebas::VariableTemporal raiz("VENDRASIL_REGISTRO", carpeta.ruta().string());
    const auto registro = plataforma::registro::del_sistema();
    // Stores one value under the uninstall branch that `version_instalada` searches, in the chosen
    // root.
    const auto poner = [&](Raiz donde, const std::string& clave, const std::string& nombre,
                           const Valor& valor) {
        registro->poner_valores(donde, std::string(actualizacion::RAMA_DE_DESINSTALACION) + clave,
                                {{nombre, valor}});
    };
    // Present in both roots: the user's value wins and keeps its blanks.
    poner(Raiz::usuario_actual, "{AMBAS}_is1", "DisplayVersion", Valor::cadena(" 1.2.0 "));
    poner(Raiz::maquina_local, "{AMBAS}_is1", "DisplayVersion", Valor::cadena("0.9"));
    // The user's key exists but has no version, so the search has to go on to the machine's
    // instead of stopping at the key.
    poner(Raiz::usuario_actual, "{MAQUINA}_is1", "DisplayName", Valor::cadena("Máquina"));
    poner(Raiz::maquina_local, "{MAQUINA}_is1", "DisplayVersion", Valor::cadena("3.1"));
    // The value name differs in case and is still found, and numbers are given back as decimal
    // text: 1 shifted left by 40 is 1099511627776.
    poner(Raiz::usuario_actual, "{NUMERO}_is1", "displayversion", Valor::dword(7));
    poner(Raiz::usuario_actual, "{GRANDE}_is1", "DisplayVersion", Valor::qword(1ULL << 40U));
    // An empty version is a value found, so the result is "" and not the absence of one.
    poner(Raiz::usuario_actual, "{VACIA}_is1", "DisplayVersion", Valor::cadena(""));
    // Stored without braces or suffix, so it is not found: asking for "Propia" looks for
    // "{Propia}_is1".
    poner(Raiz::usuario_actual, "Propia", "DisplayVersion", Valor::cadena("5"));

    const std::pair<std::string_view, std::optional<std::string>> casos[] = {
        {"AMBAS", " 1.2.0 "}, {" {ambas} ", " 1.2.0 "}, {"{AMBAS}_is1", " 1.2.0 "},
        {"MAQUINA", "3.1"},   {"NUMERO", "7"},          {"GRANDE", "1099511627776"},
        {"VACIA", ""},        {"Propia", std::nullopt}, {"NINGUNA", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [app_id, version] : casos) {
        EXPECT_EQ(actualizacion::version_instalada(app_id), version) << app_id;
    }
}

TEST(VersionInstalada, UnaRamaIlegiblePasaALaSiguiente) {
    using plataforma::registro::Operacion;
    using plataforma::registro::Raiz;
    using plataforma::registro::Valor;
    plataforma::registro::RegistroEnMemoria registro;
    const std::string clave = std::string(actualizacion::RAMA_DE_DESINSTALACION) + "{X}_is1";
    registro.poner_valores(Raiz::usuario_actual, clave, {{"DisplayVersion", Valor::cadena("2")}});
    registro.poner_valores(Raiz::maquina_local, clave, {{"DisplayVersion", Valor::cadena("1")}});
    // Failing to open the key and failing to read its value are separate steps, and both must lead
    // on to the next root.
    for (const auto operacion : {Operacion::abrir, Operacion::leer_valor}) {
        // Failures are limited to the user's root by the path's prefix, so the answer "1" can come
        // just from the machine's. A result of 0 lets the operation through.
        registro.fallar_cuando(
            [operacion](Operacion cual, std::string_view donde, std::string_view) {
                return cual == operacion && donde.starts_with("HKEY_CURRENT_USER") ? 5 : 0;
            });
        EXPECT_EQ(actualizacion::version_instalada("X", registro), "1");
        // Replaces the previous rule: now both roots fail, and the answer is no version instead of
        // an exception.
        registro.fallar_cuando([](Operacion, std::string_view, std::string_view) { return 5; });
        EXPECT_EQ(actualizacion::version_instalada("X", registro), std::nullopt);
    }
    // The early exits after a failed read must still close the key they had opened.
    EXPECT_EQ(registro.claves_abiertas(), 0);
}

}  // namespace

namespace {

TEST_F(Actualizacion, UnServidorHostilSeDejaProntoYNoDejaNada) {
    auto novedad = servido("brelo.exe", "MZ instalador");
    // Route, size published in the manifest and the reason expected in the log. With 30955 the
    // endless body is cut by size; with 0 there is no size limit, so the rate does it: 1024 bytes
    // per second over the one-second window set in `medios`.
    const std::vector<std::tuple<std::string, std::int64_t, std::string>> casos{
        {"/sin-fin", 30955, "llegaron más de 30955 bytes, más de lo que el manifiesto publica"},
        {"/goteo", 0, "envía demasiado despacio: menos de 1 KiB/s durante 1 s."},
        {"/cabeceras-lentas", 0, "envía demasiado despacio"},
        {"/cabecera-enorme", 0, "la respuesta del servidor está mal formada o es demasiado grande"},
    };
    for (const auto& [ruta, tamano, razon] : casos) {
        SCOPED_TRACE(ruta);
        novedad.url = red_.url(ruta);
        novedad.tamano = tamano;
        EXPECT_EQ(descargar(novedad), std::nullopt);
        EXPECT_EQ(en_destino(), std::vector<std::string>{});
        EXPECT_NE(bitacora().find(razon), std::string::npos) << bitacora();
    }
    // The manifest has its deadline.
    for (const auto* ruta : {"/goteo", "/cabeceras-lentas"}) {
        EXPECT_EQ(detalle::consultar("brelo", opciones(ruta), medios()), std::nullopt) << ruta;
        EXPECT_NE(bitacora().find("la dirección no terminó de responder en 1.5 s."),
                  std::string::npos)
            << bitacora();
    }
}

TEST_F(Actualizacion, LaEntradaLlevaElTamanoFirmadoYLaDescargaSeDetieneAhi) {
    const std::string bytes = pruebas::bytes_al_azar(4000, 9);
    pruebas::escribir_archivo(servidos_ / "brelo.exe", bytes);
    auto publicada = entrada("brelo", "2.0");
    publicada["url"] = red_.url("/archivos/brelo.exe");
    publicada["sha256"] = sha256(bytes);
    // The file has 4000 bytes, so a signed size of 3999 stops the download one byte short, while
    // 4000 lets it finish. The text "4000" is not a number and is read as 0, no limit, which
    // leaves the digest to decide.
    for (const auto& [tamano, bajado] :
         std::vector<std::pair<json, bool>>{{3999, false}, {4000, true}, {"4000", true}}) {
        SCOPED_TRACE(tamano.dump());
        publicada["tamano"] = tamano;
        cuerpo_ = firmado({{"aplicaciones", json::array({publicada})}});
        const auto novedad = consultar("brelo");
        ASSERT_TRUE(novedad);
        EXPECT_EQ(novedad->tamano, tamano.is_number() ? tamano.get<std::int64_t>() : 0);
        EXPECT_EQ(descargar(*novedad).has_value(), bajado);
        // Empties the destination so that an installer from one size cannot affect the next.
        fs::remove_all(destino_);
    }
}

TEST_F(Actualizacion, UnNombreQueWindowsNoAdmiteSeDiceEnLaBitacoraSinCrearNada) {
    const auto bien = servido("brelo.exe", "MZ instalador");
    // A colon or asterisk, a final dot or blank, and device names in either case are refused. In
    // the last case each part is short enough alone, but 200 + 1 + 40 plus the 15 of
    // "-instalador.exe" makes 256, one over the 255 a file name may have.
    const std::pair<std::string, std::string> casos[] = {
        {"brelo", "1.2:0"},
        {"brelo", "1.2."},
        {"brelo", "1.2 "},
        {"CON", "1.2.0"},
        {"brelo", "lpt1"},
        {"bre*lo", "1.2.0"},
        {"brelo", std::string(300, '1')},
        {"brelo", std::string(5000, '1')},
        {std::string(200, 'b'), std::string(40, '1')},
    };
    const pruebas::VariableTemporal temp("TEMP", (carpeta_ / "temp").string());
    for (const auto& [producto, version] : casos) {
        // Shortened because one of the versions has 5000 digits.
        SCOPED_TRACE(producto.substr(0, 20) + " " + version.substr(0, 20));
        auto novedad = bien;
        novedad.producto = producto;
        novedad.version = version;
        // Tried with a given folder and with none, since the second would create a private folder
        // under TEMP; neither may appear.
        for (const auto& carpeta : {std::optional<fs::path>(destino_), std::optional<fs::path>()}) {
            EXPECT_EQ(detalle::descargar(novedad, carpeta, medios()), std::nullopt);
        }
        EXPECT_FALSE(fs::exists(destino_));
        EXPECT_FALSE(fs::exists(carpeta_ / "temp"));
        EXPECT_NE(bitacora().find("no sirve para nombrar un archivo"), std::string::npos);
    }
}

TEST_F(Actualizacion, UnServidorQueNoEsDeConfianzaSeAnotaComoAvisoYNoDevuelveNada) {
    const auto bien = servido("brelo.exe", "MZ instalador");
    const std::vector<std::string> direcciones{
        red_.url("/a-http"),
        red_.url("/archivos/brelo.exe", servidor_https_prueba::Certificado::ca_ajena),
        red_.url("/archivos/brelo.exe", servidor_https_prueba::Certificado::otro_nombre),
        red_.url("/archivos/brelo.exe", servidor_https_prueba::Certificado::caducado),
    };
    std::size_t avisos = 0;
    // Counts appearances in the whole log, which is not emptied between cases, so the checks below
    // compare running totals.
    const auto cuenta_avisos = [this] {
        std::size_t hallados = 0;
        const auto texto = bitacora();
        for (auto en = texto.find(DESCONFIANZA); en != std::string::npos;
             en = texto.find(DESCONFIANZA, en + 1)) {
            ++hallados;
        }
        return hallados;
    };
    for (const auto& url : direcciones) {
        SCOPED_TRACE(url);
        auto novedad = bien;
        novedad.url = url;
        EXPECT_EQ(descargar(novedad), std::nullopt);
        // Each call must add exactly one notice. The download and the query take a turn with each
        // address, so the total after four addresses is eight.
        EXPECT_EQ(cuenta_avisos(), ++avisos);

        // The same address now serves as the catalogue, to show that the manifest request
        // distrusts the server in the same way.
        const actualizacion::Opciones en_esa{
            .entorno = plataforma::Entorno{{std::string(actualizacion::VARIABLE_URL), url}}};
        EXPECT_EQ(detalle::hay_novedad("brelo", "1.0", en_esa, medios()), std::nullopt);
        EXPECT_EQ(cuenta_avisos(), ++avisos);
    }
    EXPECT_NE(bitacora().find("WARNING  actualizacion"), std::string::npos);
    // What the client said stays in the log, for whoever looks into it.
    EXPECT_NE(bitacora().find("certificate"), std::string::npos) << bitacora();
}

TEST_F(Actualizacion, LaDescargaQuitaLasCarpetasAbandonadasYElInstaladorSeBorraAlTerminar) {
    const auto temporal = carpeta_ / "temp";
    const pruebas::VariableTemporal temp("TEMP", temporal.string());
    const std::string prefijo(actualizacion::PREFIJO_DE_CARPETA);
    // The folder name carries the process that made it: this one has ended, so the folder can go.
    // `viva` names process 1, which runs as long as the system does, and `ajena` has an ended
    // process but another prefix.
    const auto abandonada =
        temporal / (prefijo + "-" + std::to_string(pruebas::pid_terminado()) + "-aBc123");
    const auto viva = temporal / (prefijo + "-1-aBc123");
    const auto ajena =
        temporal / ("vendrasil-" + std::to_string(pruebas::pid_terminado()) + "-aBc123");
    for (const auto& carpeta : {abandonada, viva, ajena}) {
        fs::create_directories(carpeta);
        pruebas::escribir_archivo(carpeta / ".brelo-1.2.0.parcial", "a medias");
    }

    // An installer that ends with 1 once it has been started: it goes all the same.
    const std::string instalador_falso = "#!/bin/sh\nexit 1\n";
    auto novedad = servido("brelo.exe", instalador_falso);
    // With no folder given, the download makes its own under TEMP, and abandoned ones are removed
    // during this same call.
    const auto bajado = detalle::descargar(novedad, std::nullopt, medios());
    ASSERT_TRUE(bajado);
    EXPECT_FALSE(fs::exists(abandonada));
    EXPECT_TRUE(fs::exists(viva / ".brelo-1.2.0.parcial")) << "su proceso sigue vivo";
    EXPECT_TRUE(fs::exists(ajena / ".brelo-1.2.0.parcial")) << "es del hub";

    // The downloaded file is not executable by itself, as the last case shows, so it needs the
    // permission before it can run here.
    fs::permissions(*bajado, fs::perms::owner_all);
    EXPECT_EQ(actualizacion::instalar(*bajado), actualizacion::PROGRAMA_ABIERTO);
    // The whole private folder goes, not just the installer. In the earlier test of `instalar` the
    // folder lacks this prefix and stays, so its record can still be read.
    EXPECT_FALSE(fs::exists(bajado->parent_path()));

    // One that cannot be started goes too.
    const auto otro = detalle::descargar(novedad, std::nullopt, medios());
    // Downloaded again because the previous run removed its folder; this time the permission is
    // left out so that the start fails.
    ASSERT_TRUE(otro);
    EXPECT_EQ(actualizacion::instalar(*otro), actualizacion::FALLO) << "no es ejecutable";
    EXPECT_FALSE(fs::exists(otro->parent_path()));
}

}  // namespace
