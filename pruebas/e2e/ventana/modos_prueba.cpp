// The hub's command-line modes, run as the process a support technician or a script starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pruebas/apoyo/conductor.h"
#include "pruebas/e2e/ventana/apoyo_hub_e2e.h"

namespace {

namespace fs = std::filesystem;
using pruebas::hub_e2e::Banco;
using servidor_https_prueba::Certificado;
using servidor_https_prueba::Manifiesto;

// A missing folder counts as empty, so the checks hold whether the hub removes its temporary
// folder or just what is inside. Asking is_empty about a missing path would throw.
bool vacia(const fs::path& carpeta) {
    return !fs::exists(carpeta) || fs::is_empty(carpeta);
}

// Only the current user's branch was ever written to: the machine's opens all the same.
TEST(ModoDiagnostico, SinPantallaEscribeElInformeExactoYLoGuarda) {
    Banco banco;
    banco.instalar("brelo", "Brelo", "2.1.0");
    banco.instalar("quima", "Quima", "3.0.2");
    auto entorno = banco.entorno();
    // The name has a space and letters outside ASCII; the report must carry them as they are, not
    // as JSON escapes.
    entorno["USERNAME"] = "Agrimensora Núñez";
    const auto fin = banco.hub({"--diagnostico"}, entorno);
    EXPECT_EQ(fin.codigo, 0) << fin.errores;

    // The certificate file is expected beside the hub's executable, so its path is worked out from
    // the build's own and not written down.
    const std::string cacert = (fs::path(VENDRASIL_HUB_E2E).parent_path() / "cacert.pem").string();
    // Compared byte for byte, including key order and the CRLF line ends. The two tools installed
    // above give 2 entries in the user's branch and 0 in the machine's, which still reports itself
    // as open.
    const std::string esperado =
        "{\r\n"
        "  \"plataforma\": \"linux\",\r\n"
        "  \"congelado\": true,\r\n"
        "  \"usuario\": \"Agrimensora Núñez\",\r\n"
        "  \"APPDATA\": \"" +
        (banco.casa() / "datos").string() +
        "\",\r\n"
        "  \"ramas\": [\r\n"
        "    {\r\n"
        "      \"rama\": \"HKEY_CURRENT_USER\",\r\n"
        "      \"abierta\": true,\r\n"
        "      \"entradas\": 2,\r\n"
        "      \"de_la_casa\": 2,\r\n"
        "      \"error\": \"\"\r\n"
        "    },\r\n"
        "    {\r\n"
        "      \"rama\": \"HKEY_LOCAL_MACHINE\",\r\n"
        "      \"abierta\": true,\r\n"
        "      \"entradas\": 0,\r\n"
        "      \"de_la_casa\": 0,\r\n"
        "      \"error\": \"\"\r\n"
        "    }\r\n"
        "  ],\r\n"
        "  \"instaladas\": [\r\n"
        "    \"brelo\",\r\n"
        "    \"quima\"\r\n"
        "  ],\r\n"
        "  \"red\": {\r\n"
        "    \"certifi\": true,\r\n"
        "    \"raices\": 1,\r\n"
        "    \"archivo\": \"" +
        cacert +
        "\"\r\n"
        "  }\r\n"
        "}";
    const auto archivo = banco.hub_datos() / "diagnostico_hub.txt";
    EXPECT_EQ(pruebas::leer_archivo(archivo), esperado + "\r\n");
    // The console gets the same report with its CRLFs, but the lines added after it end in a plain
    // newline. The file has only the report and one last CRLF.
    EXPECT_EQ(fin.salida, esperado + "\n\nGuardado en:\n" + archivo.string() + "\n");
}

TEST(ModoDiagnostico, UnaCarpetaQueNoSePuedeCrearNoImpideElInforme) {
    Banco banco;
    // A plain file stands where APPDATA should be a folder. Nothing can be created beneath a file,
    // whatever the permissions of the user who runs the test.
    pruebas::escribir_archivo(banco.casa() / "ocupado", "x");
    auto entorno = banco.entorno();
    entorno["APPDATA"] = (banco.casa() / "ocupado").string();
    const auto fin = banco.hub({"--diagnostico"}, entorno);
    EXPECT_EQ(fin.codigo, 0);
    // The closing brace right before the note shows that the report was printed whole and that
    // only saving it failed, which is why the exit code is still 0.
    const auto corte = fin.salida.find("\n}\n\n(no se pudo guardar el archivo: ");
    ASSERT_NE(corte, std::string::npos) << fin.salida;
    EXPECT_TRUE(fin.salida.ends_with(")\n"));
    EXPECT_EQ(fin.salida.find("Guardado en:"), std::string::npos);
}

// Each test gets its own Banco, so what one publishes or installs is not seen by the next.
class ModoInstalar : public testing::Test {
  protected:
    Banco banco_;
};

TEST_F(ModoInstalar, SinClaveNoPreguntaANadie) {
    // The server is up on purpose: a count of 0 requests then means that the hub did not ask, not
    // that it could not. Code 2 marks a wrong command line, apart from the 1 of a failed
    // installation.
    banco_.servir();
    const auto fin = banco_.hub({"--instalar"});
    EXPECT_EQ(fin.codigo, 2);
    EXPECT_EQ(fin.salida, "falta la clave: --instalar miravol\n");
    EXPECT_EQ(banco_.pedidos(), 0);
}

TEST_F(ModoInstalar, InstalaLoQueElRegistroConfirma) {
    banco_.servir();
    banco_.publicar({Banco::entrada("miravol", "1.4.0", "miravol-correcto.exe"),
                     Banco::entrada("brelo", "2.1.0", "brelo-correcto.exe")});
    // The output gives the version asked for and the one found in the registry on separate lines,
    // so a script can see both. Exit code 0 goes with the two being equal.
    const auto fin = banco_.hub({"--instalar", "miravol"});
    EXPECT_EQ(fin.codigo, 0) << fin.errores;
    EXPECT_EQ(fin.salida, "instalando miravol 1.4.0 desde " +
                              Banco::url("/archivos/miravol-correcto.exe") +
                              "\n  instalada la 1.4.0\n  versión pedida: 1.4.0\n"
                              "  versión en el registro: 1.4.0\n");
    EXPECT_TRUE(vacia(banco_.casa() / "temp"));
}

TEST_F(ModoInstalar, UnHashQueNoCoincideNoDejaNada) {
    banco_.servir();
    // Sixty-four hexadecimal digits make a well-formed SHA-256, so the entry is accepted and the
    // mismatch shows up only once the file has been downloaded.
    banco_.publicar(
        {Banco::entrada("miravol", "1.4.0", "miravol-correcto.exe", std::string(64, 'a'))});
    const auto fin = banco_.hub({"--instalar", "miravol"});
    EXPECT_EQ(fin.codigo, 1);
    const std::string primera =
        "instalando miravol 1.4.0 desde " + Banco::url("/archivos/miravol-correcto.exe") + "\n";
    ASSERT_TRUE(fin.salida.starts_with(primera)) << fin.salida;
    // Only the start is compared: after "llegó" comes the hash of the fixture's actual bytes,
    // which the test does not fix.
    EXPECT_TRUE(fin.salida.substr(primera.size())
                    .starts_with("NO se instaló: lo que se bajó no es lo que el manifiesto dice: "
                                 "se esperaba aaaaaaaaaaaaaaaa… y llegó "))
        << fin.salida;
    EXPECT_TRUE(vacia(banco_.casa() / "temp"));
    // No program folder exists either, so the refusal came before anything was put in place.
    EXPECT_FALSE(fs::exists(banco_.casa() / "datos" / "Programs"));
}

// Each case expects exit code 1 and a single line that says why. `preparar` runs just before its
// own case and changes what the one running server answers, so the cases need no server of their
// own.
TEST_F(ModoInstalar, LasRespuestasQueNoInstalanNada) {
    struct Caso {
        const char* nombre;
        std::function<void()> preparar;
        std::string clave;
        std::string salida;  // the whole output, or its start when it ends with "*"
    };
    // A different key makes a signature that is sound in itself but not the one the hub expects,
    // so it is the signer that is refused and not a damaged manifest.
    const auto otro = herramientas::firmante::Firmante::con_clave_nueva();
    const std::vector<Caso> casos{
        {"firmado con otra clave",
         [&] {
             banco_.publicar({Banco::entrada("miravol", "1.4.0", "miravol-correcto.exe")}, otro);
         },
         "miravol",
         "no se pudo leer el manifiesto: la firma no es de Vendrasil: alguien publicó ese "
         "manifiesto sin la clave privada, o lo cambiaron después de firmarlo\n"},
        {"clave en mayúsculas",
         [&] {
             // Keys are matched with their case, so "MIRAVOL" is not found. The entries go in as
             // miravol, brelo, brelo and are listed as "brelo, brelo, miravol": sorted, with a
             // tool of two versions named twice.
             banco_.publicar({Banco::entrada("miravol", "1.4.0", "miravol-correcto.exe"),
                              Banco::entrada("brelo", "2.1.0", "brelo-correcto.exe"),
                              Banco::entrada("brelo", "2.2.0", "brelo-correcto.exe")});
         },
         "MIRAVOL", "el manifiesto no publica «MIRAVOL». Publica: brelo, brelo, miravol\n"},
        {"un manifiesto que no publica nada", [&] { banco_.publicar({}); }, "miravol",
         "el manifiesto no publica «miravol». Publica: \n"},
        {"error 500", [&] { banco_.fallar(Manifiesto::error_500); }, "miravol",
         "no se pudo leer el manifiesto: *"},
        {"un cuerpo mayor que el tope",
         [&] {
             banco_.fallar(Manifiesto::texto);
             // 8,388,618 spaces, ten bytes more than 8 MiB. They are no manifest either, so the
             // sentence about the size shows that the size is judged before the content.
             banco_.servir_texto(std::string(8U * 1024 * 1024 + 10, ' '));
         },
         "miravol", "no se pudo leer el manifiesto: el manifiesto es demasiado grande: *"},
    };
    banco_.servir();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        caso.preparar();
        const auto fin = banco_.hub({"--instalar", caso.clave});
        EXPECT_EQ(fin.codigo, 1) << fin.errores;
        // With a final "*" the text before it must open the output. The newline count then keeps
        // the unchecked rest to that same line, so a trace after the sentence would fail the case.
        if (caso.salida.ends_with('*')) {
            EXPECT_TRUE(fin.salida.starts_with(caso.salida.substr(0, caso.salida.size() - 1)))
                << fin.salida;
            EXPECT_EQ(std::count(fin.salida.begin(), fin.salida.end(), '\n'), 1);
        } else {
            EXPECT_EQ(fin.salida, caso.salida);
        }
    }
}

TEST_F(ModoInstalar, ServidorAjenoOCaido) {
    {
        banco_.servir(Certificado::ca_ajena);
        banco_.publicar({Banco::entrada("miravol", "1.4.0", "miravol-correcto.exe")});
        const auto fin = banco_.hub({"--instalar", "miravol"});
        EXPECT_EQ(fin.codigo, 1);
        EXPECT_TRUE(fin.salida.starts_with("no se pudo leer el manifiesto: ")) << fin.salida;
        // The certificate is refused during the TLS handshake, before any request is sent, so the
        // server counts none.
        EXPECT_EQ(banco_.pedidos(), 0);
    }
    Banco caido;
    const auto fin = caido.hub({"--instalar", "miravol"});
    EXPECT_EQ(fin.codigo, 1);
    EXPECT_TRUE(fin.salida.starts_with("no se pudo leer el manifiesto: ")) << fin.salida;
}

// Whatever fails once the installer's download has begun, the console says the one Spanish
// sentence; the trace goes to the log.
TEST_F(ModoInstalar, UnFalloAlBajarElInstaladorSeDiceEnUnaFraseYLaTrazaVaALaBitacora) {
    banco_.servir();
    // Each route is paired with a fragment of the sentence it must cause. The first stops at the
    // colon because the port is not fixed by the test.
    const std::vector<std::pair<std::string, std::string>> casos{
        {"/a-http", "redirigió a http://127.0.0.1:"},
        {"/cabecera-enorme", "la respuesta del servidor está mal formada o es demasiado grande"},
        {"/corte", "la conexión se cerró antes del final de la respuesta"},
        {"/basura", "Se rompió la conexión segura con"},
        {"/estado/503", "el servidor respondió con el estado HTTP 503"},
    };
    for (const auto& [ruta, razon] : casos) {
        SCOPED_TRACE(ruta);
        auto entrada = Banco::entrada("miravol", "1.4.0", "miravol-correcto.exe");
        // Only the address changes, and before publishing, so the manifest itself is read without
        // trouble and the failure falls in the download.
        entrada["url"] = Banco::url(ruta);
        banco_.publicar({entrada});
        const auto fin = banco_.hub({"--instalar", "miravol"});
        EXPECT_EQ(fin.codigo, 1);
        const std::string primera = "instalando miravol 1.4.0 desde " + Banco::url(ruta) + "\n";
        // This line is printed once the manifest has been read and the tool found in it. Having it
        // first proves that the failure came later.
        ASSERT_TRUE(fin.salida.starts_with(primera)) << fin.salida;
        const auto frase = fin.salida.substr(primera.size());
        EXPECT_TRUE(frase.starts_with("NO se instaló: ")) << frase;
        EXPECT_NE(frase.find(razon), std::string::npos) << frase;
        EXPECT_EQ(std::count(frase.begin(), frase.end(), '\n'), 1) << frase;
        // The word that opens a trace must be absent from both streams; the search after the loop
        // looks for it in the log instead.
        EXPECT_EQ(fin.errores.find("Traza"), std::string::npos) << fin.errores;
        EXPECT_EQ(fin.salida.find("Traza"), std::string::npos);
        EXPECT_TRUE(vacia(banco_.casa() / "temp"));
    }
    std::string bitacora;
    // Every file in the hub's data folder is read, whatever its name. The runs share that folder,
    // so this shows that at least one of them logged its trace, not that each did.
    for (const auto& archivo : fs::directory_iterator(banco_.hub_datos())) {
        bitacora += pruebas::leer_archivo(archivo.path());
    }
    EXPECT_NE(bitacora.find("Traza"), std::string::npos);
}

// The hub started as a process of this test, so that it can be interrupted halfway.
class HubEnMarcha {
  public:
    HubEnMarcha(const Banco& banco, const std::vector<std::string>& argumentos) {
        std::vector<std::string> orden{VENDRASIL_HUB_E2E};
        orden.insert(orden.end(), argumentos.begin(), argumentos.end());
        std::vector<std::string> entorno;
        for (const auto& [nombre, valor] : banco.entorno()) {
            entorno.push_back(nombre + "=" + valor);
        }
        // The pointers are taken only after both lists of strings are complete: adding a string
        // can move the earlier ones and leave their pointers dangling. execve also needs a null
        // pointer at the end of each array.
        std::vector<char*> args;
        std::vector<char*> envp;
        for (auto& texto : orden) {
            args.push_back(texto.data());
        }
        for (auto& texto : entorno) {
            envp.push_back(texto.data());
        }
        args.push_back(nullptr);
        envp.push_back(nullptr);
        // Everything that allocates is done before the fork. If another thread held the
        // allocator's lock at that moment, the child would wait for it without end, so the child
        // makes only plain system calls.
        pid_ = ::fork();
        if (pid_ == 0) {
            // The child's output is thrown away and it starts in the test's home folder, with only
            // the environment built above. If execve fails, _exit ends the child at once with 127,
            // without running the exit handlers or flushing the buffers copied from the test
            // process.
            const int nulo = ::open("/dev/null", O_RDWR);
            ::dup2(nulo, STDOUT_FILENO);
            ::dup2(nulo, STDERR_FILENO);
            ::chdir(banco.casa().ruta().c_str());
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
    }
    ~HubEnMarcha() {
        // Covers a test that leaves early on a failed assertion: the hub is killed and reaped. The
        // guard matters because pid_ is -1 after `detener` or a failed fork, and kill with -1
        // signals every process the user may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would hold the same pid, and both destructors would kill it and wait for it.
    HubEnMarcha(const HubEnMarcha&) = delete;
    HubEnMarcha& operator=(const HubEnMarcha&) = delete;

    // The wait status once it has ended after `senal`.
    int detener(int senal) {
        ::kill(pid_, senal);
        int estado = 0;
        ::waitpid(pid_, &estado, 0);
        // The process has been reaped and its number may be given to another, so the destructor
        // must not use it again.
        pid_ = -1;
        return estado;
    }

  private:
    pid_t pid_ = -1;
};

// Whether a download under way has made its file in the hub's temporary folder, within a while.
bool aparece_la_descarga(const fs::path& temporal) {
    // 300 rounds with 50 ms between them, so about 15 seconds before giving up.
    for (int i = 0; i < 300; ++i) {
        std::error_code error;
        // The folder may not exist yet, or may change during the walk. With the error_code forms,
        // a failure to open it or to advance ends this round instead of throwing, and the next
        // round starts again. `fin` is the default-made end iterator.
        for (fs::recursive_directory_iterator it(temporal, error), fin; !error && it != fin;
             it.increment(error)) {
            if (it->is_regular_file()) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST_F(ModoInstalar, InterrumpidaOMatadaAMitadDeDescargaNoDejaNadaAlFinal) {
    banco_.servir();
    auto entrada = Banco::entrada("miravol", "1.4.0", "miravol-correcto.exe");
    // The download has to be still going when the signal arrives, so the installer's address
    // points at this route and not at the fixture.
    entrada["url"] = Banco::url("/goteo");
    banco_.publicar({entrada});
    const auto temporal = banco_.casa() / "temp";

    for (const int senal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(senal);
        HubEnMarcha hub(banco_, {"--instalar", "miravol"});
        // Signalling before the file exists would prove nothing, since there would be nothing to
        // clean up.
        ASSERT_TRUE(aparece_la_descarga(temporal));
        const int estado = hub.detener(senal);
        EXPECT_TRUE(vacia(temporal));
        // The hub must handle the signal and exit by itself, with 128 plus its number: 130 for
        // SIGINT (2) and 143 for SIGTERM (15). A process that simply died of the signal would fail
        // WIFEXITED.
        EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 128 + senal) << estado;
        // Starts the next round with an empty folder even if the check above failed. A leftover
        // file would otherwise be taken for the new download.
        fs::remove_all(temporal);
        fs::create_directories(temporal);
    }

    // Killed outright, it cannot clean up: its next start does.
    {
        HubEnMarcha hub(banco_, {"--instalar", "miravol"});
        ASSERT_TRUE(aparece_la_descarga(temporal));
        static_cast<void>(hub.detener(SIGKILL));
    }
    // Makes sure that there is something left over; if not, the last check would pass without any
    // cleaning having taken place.
    EXPECT_FALSE(vacia(temporal));
    // The manifest has no "ninguna", so this run ends with 1 before any download. The folder can
    // only have been emptied by its start-up.
    const auto siguiente = banco_.hub({"--instalar", "ninguna"});
    EXPECT_EQ(siguiente.codigo, 1) << siguiente.errores;
    EXPECT_TRUE(vacia(temporal));
}

// The picture mode needs a display; the picture is looked at, not kept.
class ModoFoto : public testing::Test {
  protected:
    // The name is relative and the picture is looked for in the test's home folder. A file that is
    // missing or unreadable gives a null image and a bad exit code does not stop the test, so
    // callers check isNull before measuring.
    QImage foto(const std::string& nombre) {
        const auto fin = banco_.hub_con_pantalla({"--foto", nombre});
        EXPECT_EQ(fin.codigo, 0) << fin.errores;
        return QImage(QString::fromStdString((banco_.casa() / nombre).string()));
    }
    Banco banco_;
};

TEST_F(ModoFoto, LaVentanaConDosHerramientas) {
    banco_.instalar("brelo", "Brelo", "2.1.0");
    banco_.instalar("quima", "Quima", "3.0.2");
    const QImage imagen = foto("hub.png");
    ASSERT_FALSE(imagen.isNull());
    EXPECT_EQ(imagen.width(), 1060);
    EXPECT_EQ(imagen.height(), 740);
    // The header band is the accent colour; the figure of the installed tools draws in it too.
    EXPECT_GT(pruebas::pixeles_de_color(imagen, QRect(0, 0, 1060, 20), QColor("#006666")),
              1060 * 18);
    // The figure is thin strokes in a box of 60 × 40, so more than 10 of its 2,400 pixels are
    // enough to show that it was drawn.
    EXPECT_GT(pruebas::pixeles_de_color(imagen, QRect(24, 96, 60, 40), QColor("#006666"), 40), 10);
    // No notice: the line under the figures is the window's background.
    const auto bitacora = pruebas::leer_archivo(banco_.hub_datos() / "hub.log");
    EXPECT_NE(bitacora.find("lectura 1: 2 instaladas (brelo, quima)"), std::string::npos);
    // With tools found, the first reading settles it and the warning about a lasting zero must not
    // be logged.
    EXPECT_EQ(bitacora.find("cero persistente"), std::string::npos);
}

TEST_F(ModoFoto, SinHerramientasReintentaYExplica) {
    const QImage imagen = foto("cero.png");
    ASSERT_FALSE(imagen.isNull());
    const auto bitacora = pruebas::leer_archivo(banco_.hub_datos() / "hub.log");
    // A first reading of zero is not believed: the hub reads again, and only when the second also
    // gives 0 does it log the lasting zero and write the diagnostic report unasked.
    EXPECT_NE(bitacora.find("lectura 2: 0 instaladas (ninguna)"), std::string::npos);
    EXPECT_NE(bitacora.find("cero persistente · "), std::string::npos);
    EXPECT_TRUE(fs::exists(banco_.hub_datos() / "diagnostico_hub.txt"));
    // The notice's band in the warning tone, left of its text, under the figures.
    int filas_con_banda = 0;
    for (int y = 150; y < 260; ++y) {
        const QColor color = imagen.pixelColor(25, y);
        // Tells the warning tone from its surroundings without naming its exact colour. Greys and
        // white have equal red and blue, and the accent #006666 has 0 red against 102 blue, so
        // none of them counts. More than 20 of the 110 rows must.
        filas_con_banda += color.red() > color.blue() + 60 ? 1 : 0;
    }
    EXPECT_GT(filas_con_banda, 20);
}

TEST_F(ModoFoto, UnaFotoQueNoSePuedeGuardarEsUnFallo) {
    // "--foto --diagnostico": the picture goes to a file of that name, which names no image
    // format, so nothing can be saved.
    banco_.instalar("brelo", "Brelo", "2.1.0");
    const auto fin = banco_.hub_con_pantalla({"--foto", "--diagnostico"});
    EXPECT_EQ(fin.codigo, 1);
    EXPECT_NE(fin.errores.find("No se pudo guardar la foto en --diagnostico"), std::string::npos)
        << fin.errores;
    // The word after --foto is taken as a file name and not as a mode, so no diagnostic report may
    // appear.
    EXPECT_FALSE(fs::exists(banco_.hub_datos() / "diagnostico_hub.txt"));
}

// The window closes while the update check waits on a server that sent its headers and then
// nothing. The close gives the worker its one second and the process leaves at once with the
// loop's code: it neither waits for the network's own 8-second limit nor destroys the running
// thread. The time counts from the network pass's log line, so the start-up under a loaded
// machine does not enter it.
TEST_F(ModoFoto, CerrarConLaConsultaAtascadaSaleSinEsperarAlServidor) {
    banco_.instalar("brelo", "Brelo", "2.1.0");
    banco_.servir();
    banco_.fallar(Manifiesto::atasco);
    const fs::path bitacora = banco_.hub_datos() / "hub.log";
    // Reads the log afresh at each call. While the hub has not created it yet, the answer is
    // simply no.
    const auto en_la_bitacora = [&](const std::string& buscado) {
        return fs::exists(bitacora) &&
               pruebas::leer_archivo(bitacora).find(buscado) != std::string::npos;
    };
    using Reloj = std::chrono::steady_clock;
    // The call returns only when the hub has ended, so it runs on another thread while this one
    // watches the log. The launch policy must be explicit: a deferred task would not become ready
    // in wait_for, and the loop below would not end.
    auto corrida = std::async(std::launch::async, [this] {
        return banco_.hub_con_pantalla({"--foto", "a.png"});
    });
    std::optional<Reloj::time_point> pregunta;
    // The wait also sets the pace of the polling, so the start time is noted about 20 ms late at
    // most, plus the time to read the log. Only the first sighting counts.
    while (corrida.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (!pregunta && en_la_bitacora("vuelta de red automática")) {
            pregunta = Reloj::now();
        }
    }
    const auto fin = corrida.get();
    const auto salida = Reloj::now();

    EXPECT_EQ(fin.codigo, 0) << fin.errores;
    // Qt's complaint about a thread destroyed while still running starts with this class name.
    EXPECT_EQ(fin.errores.find("QThread"), std::string::npos) << fin.errores;
    EXPECT_TRUE(fs::exists(banco_.casa() / "a.png"));
    // Stops the test here if the log line was not seen, because the time is dereferenced below.
    ASSERT_TRUE(pregunta.has_value()) << "no hubo vuelta de red";
    // The check never ended: neither an answer nor a failure reached the log.
    EXPECT_FALSE(en_la_bitacora("manifiesto"));
    // About 1 s to the picture and 1 s of grace; waiting for the network would take 8 s or more.
    EXPECT_LT(salida - *pregunta, std::chrono::seconds(6));
}

// A display that does not answer is no display: Qt would abort in English. The off-screen
// platform serves a window but not a picture, which needs real fonts.
TEST(ModoVentana, SinPantallaLoDiceYSale) {
    const Banco banco;
    struct Caso {
        std::vector<std::string> argumentos;
        std::map<std::string, std::string> variables;
    };
    // Empty arguments ask for the ordinary window. The cases go from no display at all, through
    // one that does not answer, to platforms that open without a screen but are no good for a
    // picture.
    const std::vector<Caso> casos{
        {{}, {}},
        {{}, {{"DISPLAY", ":999"}}},
        {{"--foto", "a.png"}, {{"DISPLAY", ":999"}}},
        {{"--foto", "a.png"}, {{"QT_QPA_PLATFORM", "offscreen"}}},
        {{"--foto", "a.png"}, {{"QT_QPA_PLATFORM", "minimal"}, {"DISPLAY", ":999"}}},
    };
    for (const auto& caso : casos) {
        // A fresh copy for each case, so the variables of one do not carry over to the next.
        auto entorno = banco.entorno();
        for (const auto& [nombre, valor] : caso.variables) {
            entorno[nombre] = valor;
        }
        const auto fin = banco.hub(caso.argumentos, entorno);
        EXPECT_EQ(fin.codigo, 1) << fin.errores;
        // The whole error stream is compared, so a line printed by Qt before or after the sentence
        // would fail too.
        EXPECT_EQ(fin.errores,
                  "No hay una pantalla en este equipo: la ventana de Vendrasil no se puede abrir. "
                  "Ejecútelo con una pantalla (por ejemplo bajo xvfb-run).\n");
        EXPECT_FALSE(std::filesystem::exists(banco.casa() / "a.png"));
    }
}

}  // namespace
