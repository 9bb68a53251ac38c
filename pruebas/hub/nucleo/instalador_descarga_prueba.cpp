/*
 * Tests instalador::descargar against a real local HTTPS server and against in-memory streams, and
 * then the file name check and the byte cap. The fixture serves files out of servidos_, downloads
 * into destino_ and, through abridor, builds an opener that accepts the server's test authority.
 * Where a test has to count reads, break the body midway or see the stream released, a FlujoFalso
 * stands in for the server and reports into a Registro that the test owns. Descargar tests that
 * expect a failure check two things: which exception comes out, and that nothing is left on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include "hub/nucleo/instalador.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/apoyo/red_de_prueba.h"
#include "pruebas/hub/nucleo/instalacion_apoyo.h"
#include "vendrasil_comun/nombre_de_archivo.h"

namespace {

namespace fs = std::filesystem;
namespace https = vendrasil_comun::https;
namespace instalador = hub::nucleo::instalador;
using hub::nucleo::manifiesto::Publicada;
using pruebas::instalacion::sha256;
using servidor_https_prueba::Certificado;

// The digest that a body of zero bytes must match. Tests of failures also use it as a filler,
// where the download breaks before any comparison or where the body is not empty and so cannot
// match.
constexpr const char* SHA_DE_NADA =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// A folder that does not exist gives false, and the short circuit keeps is_empty from throwing on
// it. A check with this function therefore also demands that the folder was created and kept.
bool vacia(const fs::path& carpeta) {
    return fs::is_directory(carpeta) && fs::is_empty(carpeta);
}

// The size of 0 means that none is published, so these downloads run under the fixed cap that
// tope_de_bytes gives for 0. A test that needs a size sets tamano afterwards. The default key and
// version are what make the expected name miravol-1.4.0.exe.
Publicada publicada(std::string url, std::string sha, std::string version = "1.4.0") {
    return Publicada{.clave = "miravol",
                     .version = std::move(version),
                     .url = std::move(url),
                     .sha256 = std::move(sha),
                     .tamano = 0,
                     .novedades = ""};
}

// A stream that hands out fixed pieces, then fails or ends, and tells what it was asked.
class FlujoFalso : public https::Flujo {
  public:
    // Lives outside the stream because the downloader owns and destroys the stream; the test can
    // still read the record afterwards. It must outlive each stream that refers to it.
    struct Registro {
        std::vector<std::size_t> pedidos;
        bool liberado = false;
    };

    FlujoFalso(std::vector<std::string> piezas, Registro& registro,
               std::function<void()> al_final = {})
        : piezas_(std::move(piezas)), registro_(registro), al_final_(std::move(al_final)) {}
    // Setting the flag in the destructor is how a test sees that descargar let go of the stream,
    // on success as well as when an exception unwinds.
    ~FlujoFalso() override { registro_.liberado = true; }
    FlujoFalso(const FlujoFalso&) = delete;
    FlujoFalso& operator=(const FlujoFalso&) = delete;
    FlujoFalso(FlujoFalso&&) = delete;
    FlujoFalso& operator=(FlujoFalso&&) = delete;

    // The requested maximum is recorded but does not limit the piece returned, so a test must
    // choose pieces no longer than it wants delivered. Once they run out, the callback runs on
    // each further call; if it throws, the read fails, and otherwise the empty string marks the
    // end of the body.
    std::string leer(std::size_t maximo) override {
        registro_.pedidos.push_back(maximo);
        if (siguiente_ < piezas_.size()) {
            return piezas_[siguiente_++];
        }
        if (al_final_) {
            al_final_();
        }
        return {};
    }

  private:
    std::vector<std::string> piezas_;
    std::size_t siguiente_ = 0;
    Registro& registro_;
    std::function<void()> al_final_;
};

class Descargar : public testing::Test {
  protected:
    // The server is given the path of servidos_ here, so that member has to be declared before
    // red_: members are built in declaration order and destroyed in reverse, which also keeps the
    // folder alive until the server is gone.
    Descargar()
        : red_(servidor_https_prueba::Opciones{.archivos = servidos_.ruta(), .manifiesto = {}}) {}

    // Opens through the engine with the test authority; a short wait replaces the one asked.
    instalador::AbrirUrl abridor(std::optional<double> espera = std::nullopt) const {
        // The function captures the fixture by pointer and must not be called after the test ends.
        // Without espera, the timeout that descargar asks for goes through unchanged.
        return [this, espera](const std::string& url, double timeout) {
            return std::make_unique<https::Respuesta>(
                https::abrir(url, espera.value_or(timeout), red_.contexto()));
        };
    }

    pruebas::CarpetaTemporal servidos_;
    pruebas::CarpetaTemporal destino_;
    pruebas::RedDePrueba red_;
};

TEST_F(Descargar, EscribeLosBytesServidosEnClaveGuionVersionYReemplazaElAnterior) {
    // 1,048,699 bytes is an odd number, so no even piece size divides it and the body cannot end
    // exactly on a piece boundary.
    const auto grande = pruebas::bytes_al_azar(1024 * 1024 + 123, 1);
    const auto chico = pruebas::bytes_al_azar(1000, 2);
    pruebas::escribir_archivo(servidos_ / "grande.exe", grande);
    pruebas::escribir_archivo(servidos_ / "chico.exe", chico);
    // Neither level exists yet, so the download has to create the whole chain of folders.
    const auto carpeta = destino_ / "nueva" / "sub";

    const auto ruta =
        instalador::descargar(publicada(red_.url("/archivos/grande.exe"), sha256(grande)),
                              {.destino = carpeta, .abrir_url = abridor()});
    EXPECT_EQ(ruta, carpeta / "miravol-1.4.0.exe");
    EXPECT_EQ(pruebas::leer_archivo(ruta), grande);

    // The same name again, with a shorter body: the file is replaced, not patched.
    EXPECT_EQ(instalador::descargar(publicada(red_.url("/archivos/chico.exe"), sha256(chico)),
                                    {.destino = carpeta, .abrir_url = abridor()}),
              ruta);
    EXPECT_EQ(pruebas::leer_archivo(ruta), chico);
}

TEST_F(Descargar, AbreUnaVezConLaUrlYOchoSegundosYLeePiezasDe256KiB) {
    std::vector<std::pair<std::string, double>> llamadas;
    FlujoFalso::Registro registro;
    const auto ruta = instalador::descargar(
        publicada("https://servidor.example/miravol.exe", sha256("abcdef")),
        {.destino = destino_.ruta(), .abrir_url = [&](const std::string& url, double timeout) {
             llamadas.emplace_back(url, timeout);
             return std::make_unique<FlujoFalso>(std::vector<std::string>{"abc", "def"}, registro);
         }});
    ASSERT_EQ(llamadas.size(), 1U);
    EXPECT_EQ(llamadas[0].first, "https://servidor.example/miravol.exe");
    EXPECT_EQ(llamadas[0].second, 8.0);
    // Two pieces take three requests: "abc", "def" and the empty read that ends the body. Each
    // request asks for the full size, and a short piece is not taken for the end.
    EXPECT_EQ(registro.pedidos, std::vector<std::size_t>(3, instalador::PIEZA_BYTES));
    EXPECT_TRUE(registro.liberado);
    EXPECT_EQ(pruebas::leer_archivo(ruta), "abcdef");
}

TEST_F(Descargar, UnResumenDistintoBorraElArchivoYCitaDieciseisCaracteresDeCadaUno) {
    const auto cuerpo = pruebas::bytes_al_azar(300000, 3);
    pruebas::escribir_archivo(servidos_ / "x.exe", cuerpo);
    const auto correcto = sha256(cuerpo);
    std::string en_mayusculas = correcto;
    for (auto& c : en_mayusculas) {
        // toupper is undefined for negative values other than EOF, hence the step through unsigned
        // char.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Three ways to differ: the digest of other content, the right digest in upper case, which
    // shows that the comparison is exact about case, and a text shorter than the 16 characters
    // quoted, which the message must show whole as "abc".
    for (const auto& esperado : {sha256("otra cosa"), en_mayusculas, std::string("abc")}) {
        SCOPED_TRACE(esperado);
        try {
            static_cast<void>(
                instalador::descargar(publicada(red_.url("/archivos/x.exe"), esperado),
                                      {.destino = destino_.ruta(), .abrir_url = abridor()}));
            ADD_FAILURE() << "aceptó un resumen que no es el del manifiesto";
        } catch (const instalador::NoSeInstalo& error) {
            EXPECT_EQ(std::string(error.what()),
                      "lo que se bajó no es lo que el manifiesto dice: se esperaba " +
                          esperado.substr(0, 16) + "… y llegó " + correcto.substr(0, 16) +
                          "…. No se ejecuta.");
        }
        // Checked inside the loop, so a file left by one digest is not blamed on the next.
        EXPECT_TRUE(vacia(destino_.ruta()));
    }
}

TEST_F(Descargar, UnCuerpoVacioValeSoloConElResumenDeCeroBytes) {
    FlujoFalso::Registro registro;
    const auto vacio = [&](const std::string&, double) {
        return std::make_unique<FlujoFalso>(std::vector<std::string>{}, registro);
    };
    const auto ruta = instalador::descargar(publicada("https://x.example/a", SHA_DE_NADA),
                                            {.destino = destino_.ruta(), .abrir_url = vacio});
    EXPECT_TRUE(fs::is_regular_file(ruta));
    EXPECT_EQ(fs::file_size(ruta), 0U);
    // The accepted empty file has to go, or the last check would find it and could not tell
    // whether the refused download left something.
    fs::remove(ruta);
    EXPECT_THROW(
        static_cast<void>(instalador::descargar(publicada("https://x.example/a", sha256("algo")),
                                                {.destino = destino_.ruta(), .abrir_url = vacio})),
        instalador::NoSeInstalo);
    EXPECT_TRUE(vacia(destino_.ruta()));
}

// One row of the failure table. The expected error is a predicate rather than a type because the
// rows differ in type and some need more than a type check.
struct FalloDeRed {
    const char* ruta;
    Certificado certificado;
    std::function<bool(const std::exception&)> es_el_esperado;
};

// The cast works on a pointer, so a mismatch gives null instead of throwing. Classes derived from
// Tipo match too.
template <typename Tipo>
bool es(const std::exception& error) {
    return dynamic_cast<const Tipo*>(&error) != nullptr;
}

TEST_F(Descargar, UnFalloDeRedLlegaTalCualYNoDejaArchivo) {
    // A rejected certificate has no type of its own in this table: it must be an ErrorDeConexion
    // that es_fallo_tls also recognises.
    const auto verificacion = [](const std::exception& e) {
        return es<https::ErrorDeConexion>(e) && https::es_fallo_tls(e);
    };
    const std::vector<FalloDeRed> fallos{
        {"/estado/404", Certificado::valido, es<https::ErrorHttp>},
        {"/estado/500", Certificado::valido, es<https::ErrorHttp>},
        {"/atasco", Certificado::valido, es<https::TiempoAgotado>},
        {"/corte", Certificado::valido, es<https::ErrorDeConexion>},
        {"/corto", Certificado::valido, es<https::ErrorDeConexion>},
        {"/basura", Certificado::valido, es<https::ErrorTls>},
        {"/a-http", Certificado::valido, verificacion},
        {"/archivos/x.exe", Certificado::ca_ajena, verificacion},
        {"/archivos/x.exe", Certificado::otro_nombre, verificacion},
    };
    // The file exists and matches the digest requested below, so in the two rows with a bad
    // certificate only the certificate can make the download fail.
    pruebas::escribir_archivo(servidos_ / "x.exe", "contenido");
    for (const auto& fallo : fallos) {
        SCOPED_TRACE(fallo.ruta);
        try {
            // The stalled path has to wait out its timeout, so it gets half a second to keep the
            // test quick, while the others get 10 seconds. The string_view makes the comparison
            // look at the text; two const char* would compare addresses.
            static_cast<void>(instalador::descargar(
                publicada(red_.url(fallo.ruta, fallo.certificado), sha256("contenido")),
                {.destino = destino_.ruta(),
                 .abrir_url = abridor(std::string_view(fallo.ruta) == "/atasco" ? 0.5 : 10.0)}));
            ADD_FAILURE() << "no falló";
        } catch (const std::exception& error) {
            EXPECT_TRUE(fallo.es_el_esperado(error)) << error.what();
            // NoSeInstalo is for what the installer itself refuses; a network error must not come
            // out wrapped in it.
            EXPECT_FALSE(es<instalador::NoSeInstalo>(error)) << error.what();
        }
        EXPECT_TRUE(vacia(destino_.ruta()));
    }
}

TEST_F(Descargar, UnFlujoQueSeRompeDejaPasarSuErrorYSeLibera) {
    FlujoFalso::Registro registro;
    try {
        static_cast<void>(instalador::descargar(
            publicada("https://x.example/a", SHA_DE_NADA),
            {.destino = destino_.ruta(), .abrir_url = [&](const std::string&, double) {
                 // Both pieces are handed out before the third read throws, so there is a partial
                 // download to clean up. range_error is not one of the network types, which shows
                 // that an unrelated exception also passes through unchanged.
                 return std::make_unique<FlujoFalso>(
                     std::vector<std::string>{"medio ", "archivo"}, registro,
                     [] { throw std::range_error("se cortó el flujo"); });
             }}));
        ADD_FAILURE() << "no falló";
    } catch (const std::range_error& error) {
        EXPECT_STREQ(error.what(), "se cortó el flujo");
    }
    EXPECT_TRUE(registro.liberado);
    EXPECT_TRUE(vacia(destino_.ruta()));
}

TEST_F(Descargar, SinDestinoCadaDescargaTieneSuCarpetaPrivadaEnLaTemporal) {
    const auto temporal = destino_ / "temporal" / "del usuario";
    const pruebas::VariableTemporal temp("TEMP", temporal.string());
    FlujoFalso::Registro registro;
    const auto abrir = [&](const std::string&, double) {
        return std::make_unique<FlujoFalso>(std::vector<std::string>{"x"}, registro);
    };
    const auto primera =
        instalador::descargar(publicada("https://x.example/a", sha256("x")), {.abrir_url = abrir});
    const auto segunda =
        instalador::descargar(publicada("https://x.example/a", sha256("x")), {.abrir_url = abrir});
    // Same key, version and content, yet two folders: one download without a destination cannot
    // overwrite another.
    EXPECT_NE(primera.parent_path(), segunda.parent_path());
    for (const auto& ruta : {primera, segunda}) {
        EXPECT_EQ(ruta.filename(), "miravol-1.4.0.exe");
        EXPECT_EQ(ruta.parent_path().parent_path(), temporal);
        // rfind with position 0 can only match at the very start, so a result of 0 means that the
        // folder name begins with the prefix.
        EXPECT_EQ(ruta.parent_path().filename().string().rfind("vendrasil-", 0), 0U) << ruta;
        // The mask keeps the nine permission bits and drops the special ones. What remains must be
        // 0700, so group and others get nothing.
        EXPECT_EQ(fs::status(ruta.parent_path()).permissions() & fs::perms::all,
                  fs::perms::owner_all);
    }
}

TEST_F(Descargar, SinDestinoUnFalloNoDejaNiElArchivoNiSuCarpetaNueva) {
    const auto temporal = destino_ / "tmp";
    const pruebas::VariableTemporal temp("TEMP", temporal.string());
    // First of three failure points: the opening itself, then the digest, then a read midway. The
    // lambda spells out its return type because a body that only throws would deduce void.
    EXPECT_THROW(
        static_cast<void>(instalador::descargar(
            publicada("https://x.example/a", SHA_DE_NADA),
            {.abrir_url = [](const std::string& url, double) -> std::unique_ptr<https::Flujo> {
                throw https::ErrorDeConexion(url, "no se encontró el servidor");
            }})),
        https::ErrorDeConexion);
    // The private folder must be gone while its parent, the temporary folder, stays; vacia would
    // be false if the parent were missing.
    EXPECT_TRUE(vacia(temporal));

    FlujoFalso::Registro registro;
    const auto abrir = [&](const std::string&, double) {
        return std::make_unique<FlujoFalso>(std::vector<std::string>{"x"}, registro);
    };
    EXPECT_THROW(static_cast<void>(instalador::descargar(
                     publicada("https://x.example/a", SHA_DE_NADA), {.abrir_url = abrir})),
                 instalador::NoSeInstalo);
    EXPECT_TRUE(vacia(temporal));

    // Delivers "x" and then throws on the second read, so the failure comes when a piece has
    // already arrived.
    const auto corta = [&](const std::string&, double) {
        return std::make_unique<FlujoFalso>(std::vector<std::string>{"x"}, registro, [] {
            throw https::ErrorDeConexion("https://x.example/a", "se cortó la conexión");
        });
    };
    EXPECT_THROW(static_cast<void>(instalador::descargar(
                     publicada("https://x.example/a", SHA_DE_NADA), {.abrir_url = corta})),
                 https::ErrorDeConexion);
    EXPECT_TRUE(vacia(temporal));
}

TEST_F(Descargar, SinAbridorUsaElDelHubQueSoloConfiaEnElPaqueteDeRaices) {
    // The file is served and its digest is right, so the untrusted authority is the only reason
    // left for the failure.
    pruebas::escribir_archivo(servidos_ / "x.exe", "contenido");
    try {
        static_cast<void>(
            instalador::descargar(publicada(red_.url("/archivos/x.exe"), sha256("contenido")),
                                  {.destino = destino_.ruta()}));
        ADD_FAILURE() << "confió en la autoridad de pruebas";
    } catch (const https::ErrorDeConexion& error) {
        EXPECT_TRUE(https::es_fallo_tls(error)) << error.what();
    }
    EXPECT_TRUE(vacia(destino_.ruta()));
}

TEST_F(Descargar, UnaClaveOVersionQueWindowsNoAdmiteComoNombreSeRechazaAntesDeTodo) {
    const auto temporal = destino_ / "tmp";
    const pruebas::VariableTemporal temp("TEMP", temporal.string());
    // Key and version are each judged alone, not just the joined name: CON-1.0.exe is no device
    // name and miravol-1.0..exe does not end in a dot, yet both must be refused. The last row is
    // the opposite case, where each part is short enough but 200 + 1 + 60 + 4 gives 265 bytes. The
    // explicit length 3 keeps the null character, at which the literal would otherwise be cut.
    const std::vector<std::pair<std::string, std::string>> casos{
        {"miravol", "../../fuera"},
        {"miravol", ".."},
        {"miravol", "1.0/x"},
        {"miravol", "1.0\\x"},
        {"miravol", "C:x"},
        {"miravol", std::string("1\0x", 3)},
        {"../miravol", "1.0"},
        {"mira:vol", "1.0"},
        {"mira\\vol", "1.0"},
        {"miravol", "1.0*"},
        {"miravol", "1?0"},
        {"miravol", "<1>"},
        {"miravol", "1|0"},
        {"miravol", "1\"0"},
        {"miravol", "1\x01"},
        {"miravol", "1.0."},
        {"miravol", "1.0 "},
        {"miravol", ""},
        {"CON", "1.0"},
        {"nul.txt", "1.0"},
        {"miravol", "com1"},
        {"miravol", "LPT9"},
        {"aux ", "1.0"},
        {"miravol", std::string(300, '1')},
        {"miravol", std::string(5000, '1')},
        {std::string(200, 'm'), std::string(60, '1')},
    };
    for (const auto& [clave, version] : casos) {
        SCOPED_TRACE(testing::Message() << clave.substr(0, 40) << ' ' << version.substr(0, 40));
        auto entrada = publicada("https://x.example/a", SHA_DE_NADA, version);
        entrada.clave = clave;
        bool abierto = false;
        const auto carpeta = destino_ / "nunca";
        // If the opener were reached, the logic_error would escape the catch below and fail the
        // test; the flag still tells if something swallowed it.
        const auto abrir = [&](const std::string&, double) -> std::unique_ptr<https::Flujo> {
            abierto = true;
            throw std::logic_error("no debía abrirse");
        };
        // Both with and without a destination, because each way creates a different folder and the
        // refusal must come before either.
        for (const auto& opciones :
             {instalador::OpcionesDescarga{.destino = carpeta, .abrir_url = abrir},
              instalador::OpcionesDescarga{.abrir_url = abrir}}) {
            try {
                static_cast<void>(instalador::descargar(entrada, opciones));
                ADD_FAILURE() << "aceptó el nombre";
            } catch (const instalador::NoSeInstalo& error) {
                EXPECT_NE(std::string(error.what()).find("No se descarga."), std::string::npos)
                    << error.what();
            }
        }
        EXPECT_FALSE(abierto);
        EXPECT_FALSE(fs::exists(carpeta));
        EXPECT_FALSE(fs::exists(temporal));
    }
}

TEST(NombreDeArchivo, LoQueWindowsAdmiteYPorQueNo) {
    namespace nombre = vendrasil_comun::nombre_de_archivo;
    // Near misses that must pass: a device name counts only in full, so con1, COM0, LPT10 and
    // console are ordinary names, and dots are a problem at the end but not at the start.
    for (const std::string_view bueno : {"1.4.0", "miravol", "1.0-beta 2", "con1", "COM0", "LPT10",
                                         "console", "x.y", "ñandú", "...a", "CONSOLA.txt"}) {
        EXPECT_EQ(nombre::por_que_no_sirve(bueno), std::nullopt) << bueno;
    }
    // Each reason is looked for inside the message. Device names match whatever their case and
    // even with an extension, as Lpt3.log shows, and a lone dot gets its own reason rather than
    // the one for a trailing dot.
    const std::vector<std::pair<std::string, std::string>> malos{
        {"a:b", "el carácter «:»"},
        {"a\tb", "un carácter de control"},
        {"a\x7F", "un carácter de control"},
        {"PRN", "dispositivo"},
        {"Lpt3.log", "dispositivo"},
        {"x.", "termina en punto o en blanco"},
        {".", "no es un nombre"},
        {std::string(256, 'a'), "256 bytes"},
    };
    for (const auto& [malo, razon] : malos) {
        const auto dicho = nombre::por_que_no_sirve(malo);
        ASSERT_TRUE(dicho) << malo;
        EXPECT_NE(dicho->find(razon), std::string::npos) << *dicho;
    }
    // 255 is the longest length accepted; the table above refuses 256.
    EXPECT_EQ(nombre::por_que_no_sirve(std::string(255, 'a')), std::nullopt);
}

}  // namespace

namespace {

// A positive size is the cap as it stands. Zero and negative sizes, which the manifest reader lets
// through, fall back to the fixed cap instead of becoming a huge unsigned number.
TEST(TopeDeBytes, ElTamanoPublicadoOElTopeFijoCuandoNoHayTamano) {
    const std::vector<std::pair<std::int64_t, std::uint64_t>> casos{
        {30955, 30955},
        {1, 1},
        {0, instalador::TOPE_SIN_TAMANO_BYTES},
        {-7, instalador::TOPE_SIN_TAMANO_BYTES}};
    for (const auto& [tamano, tope] : casos) {
        EXPECT_EQ(instalador::detalle::tope_de_bytes(tamano), tope) << tamano;
    }
}

TEST_F(Descargar, UnCuerpoQuePasaElTamanoPublicadoSeCortaYNoDejaNada) {
    const auto temporal = destino_ / "tmp";
    const pruebas::VariableTemporal temp("TEMP", temporal.string());
    // A body that never ends: the stream always has one more piece.
    FlujoFalso::Registro registro;
    const std::vector<std::string> piezas(1000, std::string(20000, 'x'));
    auto entrada = publicada("https://x.example/a", SHA_DE_NADA);
    entrada.tamano = 30955;
    try {
        static_cast<void>(
            instalador::descargar(entrada, {.abrir_url = [&](const std::string&, double) {
                                      return std::make_unique<FlujoFalso>(piezas, registro);
                                  }}));
        ADD_FAILURE() << "aceptó un cuerpo más largo que el publicado";
    } catch (const instalador::NoSeInstalo& error) {
        EXPECT_EQ(std::string(error.what()),
                  "llegaron más de 30955 bytes, más de lo que el manifiesto publica para este "
                  "instalador: se detuvo la descarga. No se ejecuta.");
    }
    // After the first read 20,000 bytes are within 30,955; the second makes 40,000 and stops the
    // download, so no third read is asked for.
    EXPECT_EQ(registro.pedidos.size(), 2U);
    EXPECT_TRUE(registro.liberado);
    EXPECT_TRUE(vacia(temporal));

    // Exactly the published size is accepted, through the real server too.
    const auto cuerpo = pruebas::bytes_al_azar(30955, 3);
    pruebas::escribir_archivo(servidos_ / "justo.exe", cuerpo);
    // This assignment resets the size to 0, so tamano has to be set again after it.
    entrada = publicada(red_.url("/archivos/justo.exe"), sha256(cuerpo));
    entrada.tamano = 30955;
    EXPECT_EQ(pruebas::leer_archivo(instalador::descargar(
                  entrada, {.destino = destino_.ruta(), .abrir_url = abridor()})),
              cuerpo);
    // The digest still matches, so one byte over the published size is enough to refuse the body.
    entrada.tamano = 30954;
    EXPECT_THROW(static_cast<void>(instalador::descargar(
                     entrada, {.destino = destino_.ruta(), .abrir_url = abridor()})),
                 instalador::NoSeInstalo);
    // The accepted download above had written this same path, so a refused one does not leave the
    // earlier file behind either.
    EXPECT_FALSE(fs::exists(destino_ / "miravol-1.4.0.exe"));
}

}  // namespace
