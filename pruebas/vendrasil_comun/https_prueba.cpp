/*
 * Runs the https client against a local server and checks what a caller gets back: bodies, time
 * limits and above all the class, text and chained cause of each failure. The Https fixture starts
 * a server over a temporary folder; a test writes its files there, opens a route and reads the
 * answer to its end. The failure tests read too, because some failures appear only after the
 * opening has returned. The last test needs a process of its own, since it looks at when libcurl
 * gets loaded.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>

#include "pruebas/apoyo/apoyo.h"
#include "pruebas/apoyo/red_de_prueba.h"
#include "vendrasil_comun/https.h"
#include "vendrasil_comun/libcurl.h"

namespace {

namespace https = vendrasil_comun::https;
using Certificado = servidor_https_prueba::Certificado;
using Reloj = std::chrono::steady_clock;

constexpr std::size_t PIEZA = 262144;
// Seconds. The expected messages spell this value out as "0.5 s", so a change here has to be made
// in those texts too.
constexpr double ESPERA_CORTA = 0.5;
// Long enough for any loaded machine; only the stalled route is meant to run out of time.
constexpr double ESPERA_HOLGADA = 10.0;

// An empty piece is the end mark, so the loop stops at the first one. A failure in the middle of
// the body leaves as an exception, and what was gathered until then is lost.
std::string leer_en_piezas(https::Flujo& flujo) {
    std::string todo;
    for (auto pieza = flujo.leer(PIEZA); !pieza.empty(); pieza = flujo.leer(PIEZA)) {
        EXPECT_LE(pieza.size(), PIEZA);
        todo += pieza;
    }
    return todo;
}

class Https : public testing::Test {
  protected:
    Https()
        : red_(servidor_https_prueba::Opciones{
              .archivos = carpeta_.ruta(),
              .manifiesto = [] { return std::string(R"({"contenido":{},"firma":""})"); }}) {}

    // Declared before red_ because the server's options take its path, and members are built in
    // this order. They are destroyed in reverse, so the server goes first, while its folder still
    // exists.
    pruebas::CarpetaTemporal carpeta_;
    pruebas::RedDePrueba red_;
};

TEST_F(Https, EntregaElCuerpoComoLlegaEnPiezasDeComoMuchoLoPedido) {
    // Larger than what the engine holds before pausing, so the transfer pauses and resumes.
    const auto contenido = pruebas::bytes_al_azar(3 * 1024 * 1024 + 17, 7);
    pruebas::escribir_archivo(carpeta_ / "grande.bin", contenido);
    auto respuesta = red_.abrir("/archivos/grande.bin");
    EXPECT_EQ(respuesta.estado(), 200);
    EXPECT_EQ(leer_en_piezas(respuesta), contenido);
    EXPECT_EQ(respuesta.leer(PIEZA), "");
}

TEST_F(Https, LeeElManifiestoEnteroTroceadoOTrasRedireccionesHttps) {
    for (const auto* ruta : {"/manifiesto", "/redirige/manifiesto", "/troceado"}) {
        SCOPED_TRACE(ruta);
        auto respuesta = red_.abrir(ruta);
        EXPECT_EQ(respuesta.leer_todo(), R"({"contenido":{},"firma":""})");
    }
}

TEST_F(Https, UnaLecturaDeCeroBytesNoConsumeNada) {
    auto respuesta = red_.abrir("/manifiesto");
    // An empty result means the end only when bytes were asked for. Here it must leave the body
    // untouched: the next two bytes are still its first two, an opening brace and a quote.
    EXPECT_EQ(respuesta.leer(0), "");
    EXPECT_EQ(respuesta.leer(2), R"({")");
}

TEST_F(Https, UnCuerpoLentoPeroConstanteNoAgotaLaEspera) {
    const auto inicio = Reloj::now();
    auto respuesta = red_.abrir("/lento", ESPERA_CORTA);
    const auto cuerpo = leer_en_piezas(respuesta);
    EXPECT_EQ(cuerpo.size(), 1200U);
    // The whole body took longer than one time-out: only single waits are bounded.
    EXPECT_GT(std::chrono::duration<double>(Reloj::now() - inicio).count(), ESPERA_CORTA);
}

// One row of the failure table. The check takes a reference to the base class, which keeps the
// real type of the caught exception within reach of dynamic_cast.
struct Fallo {
    const char* ruta;
    Certificado certificado;
    bool al_abrir;  // false: abrir returns and reading fails
    std::function<void(const std::exception&)> comprobar;
};

// An ErrorHttp is also an ErrorDeConexion, so a caller that handles connection failures gets bad
// statuses as well. The ASSERT leaves this function when the cast gives null, before the next line
// uses the pointer.
void es_estado(const std::exception& error, long estado) {
    const auto* http = dynamic_cast<const https::ErrorHttp*>(&error);
    ASSERT_NE(http, nullptr) << error.what();
    EXPECT_EQ(http->estado(), estado);
    EXPECT_NE(dynamic_cast<const https::ErrorDeConexion*>(&error), nullptr);
    EXPECT_FALSE(https::es_fallo_tls(error));
}

void es_conexion_sin_tls(const std::exception& error) {
    ASSERT_NE(dynamic_cast<const https::ErrorDeConexion*>(&error), nullptr) << error.what();
    EXPECT_EQ(dynamic_cast<const https::ErrorHttp*>(&error), nullptr);
    EXPECT_FALSE(https::es_fallo_tls(error)) << error.what();
}

void es_verificacion_fallida(const std::exception& error) {
    const auto* conexion = dynamic_cast<const https::ErrorDeConexion*>(&error);
    ASSERT_NE(conexion, nullptr) << error.what();
    EXPECT_TRUE(https::es_fallo_tls(error));
    try {
        // Throws the nested cause when there is one and simply returns when there is none, so
        // reaching the next line means that the cause is missing. A cause of another type is not
        // caught here and ends the test as a failure.
        std::rethrow_if_nested(error);
        ADD_FAILURE() << "sin causa TLS: " << error.what();
    } catch (const https::ErrorTls& causa) {
        EXPECT_NE(std::string(causa.what()).find("certificate"), std::string::npos) << causa.what();
    }
}

void es_tiempo_agotado(const std::exception& error) {
    EXPECT_NE(dynamic_cast<const https::TiempoAgotado*>(&error), nullptr) << error.what();
    EXPECT_FALSE(https::es_fallo_tls(error));
}

TEST_F(Https, CadaFalloLlegaConSuClase) {
    // A wrong status, a refused redirection, an unrequested encoding and a bad certificate are
    // known before any body is read, so those rows fail in abrir. A stall, a cut or a short body
    // shows up only once abrir has returned.
    const std::vector<Fallo> fallos{
        {"/estado/404", Certificado::valido, true, [](const auto& e) { es_estado(e, 404); }},
        {"/estado/500", Certificado::valido, true, [](const auto& e) { es_estado(e, 500); }},
        {"/archivos/no-existe", Certificado::valido, true,
         [](const auto& e) { es_estado(e, 404); }},
        {"/atasco", Certificado::valido, false, es_tiempo_agotado},
        {"/corte", Certificado::valido, false, es_conexion_sin_tls},
        {"/corto", Certificado::valido, false, es_conexion_sin_tls},
        {"/basura", Certificado::valido, false,
         [](const std::exception& e) {
             // Here the ErrorTls comes bare, not nested as with a bad certificate: the opening had
             // already succeeded and the secure channel broke while reading. es_fallo_tls has to
             // recognise both shapes.
             EXPECT_NE(dynamic_cast<const https::ErrorTls*>(&e), nullptr) << e.what();
             EXPECT_TRUE(https::es_fallo_tls(e));
         }},
        // A way out of https is a failure of trust, and the message names where it led.
        {"/a-http", Certificado::valido, true,
         [](const std::exception& e) {
             ASSERT_NE(dynamic_cast<const https::ErrorDeConexion*>(&e), nullptr) << e.what();
             EXPECT_TRUE(https::es_fallo_tls(e)) << e.what();
             EXPECT_NE(std::string(e.what()).find("/a-http: redirigió a http://127.0.0.1:"),
                       std::string::npos)
                 << e.what();
             EXPECT_TRUE(std::string(e.what()).ends_with("/manifiesto, que no es https."))
                 << e.what();
         }},
        {"/redirige/corte", Certificado::valido, false,
         [](const std::exception& e) {
             es_conexion_sin_tls(e);
             EXPECT_NE(std::string(e.what()).find("tras la redirección a https://127.0.0.1:"),
                       std::string::npos)
                 << e.what();
             EXPECT_NE(std::string(e.what()).find("/corte"), std::string::npos) << e.what();
         }},
        {"/comprimido", Certificado::valido, true,
         [](const std::exception& e) {
             es_conexion_sin_tls(e);
             EXPECT_NE(std::string(e.what()).find("codificación que no se pidió (gzip, chunked)"),
                       std::string::npos)
                 << e.what();
         }},
        {"/manifiesto", Certificado::ca_ajena, true, es_verificacion_fallida},
        {"/manifiesto", Certificado::otro_nombre, true, es_verificacion_fallida},
    };
    for (const auto& fallo : fallos) {
        SCOPED_TRACE(std::string(fallo.ruta) + " puerto " +
                     std::to_string(static_cast<int>(fallo.certificado)));
        // Set only after abrir has returned, so the handler can tell the phase. For "/corte" it is
        // true and al_abrir false, for "/estado/404" the other way round, and in both the
        // comparison holds.
        bool abierta = false;
        try {
            const double espera =
                std::string_view(fallo.ruta) == "/atasco" ? ESPERA_CORTA : ESPERA_HOLGADA;
            auto respuesta = red_.abrir(fallo.ruta, espera, fallo.certificado);
            abierta = true;
            static_cast<void>(leer_en_piezas(respuesta));
            ADD_FAILURE() << "no falló";
        } catch (const std::exception& error) {
            EXPECT_EQ(abierta, !fallo.al_abrir) << error.what();
            fallo.comprobar(error);
        }
    }
}

// A port that takes connections (the kernel completes them) but never answers the handshake.
class PuertoMudo {
  public:
    // The port is left at zero, so bind picks a free one and getsockname has to come after it to
    // learn which. The chain stops at the first call that fails.
    PuertoMudo() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in direccion{};
        direccion.sin_family = AF_INET;
        direccion.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t largo = sizeof direccion;
        if (fd_ < 0 ||
            ::bind(fd_, reinterpret_cast<sockaddr*>(&direccion), sizeof direccion) != 0 ||
            ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&direccion), &largo) != 0) {
            throw std::runtime_error("no se pudo escuchar");
        }
        puerto_ = ntohs(direccion.sin_port);
    }
    ~PuertoMudo() { ::close(fd_); }
    PuertoMudo(const PuertoMudo&) = delete;
    PuertoMudo& operator=(const PuertoMudo&) = delete;

    [[nodiscard]] int puerto() const { return puerto_; }

  private:
    int fd_;
    int puerto_ = 0;
};

TEST_F(Https, UnServidorQueNoNegociaAgotaLaEsperaDeConexion) {
    const PuertoMudo mudo;
    try {
        static_cast<void>(https::abrir("https://127.0.0.1:" + std::to_string(mudo.puerto()) + "/",
                                       ESPERA_CORTA, red_.contexto()));
        ADD_FAILURE() << "no falló";
    } catch (const https::TiempoAgotado& error) {
        EXPECT_NE(std::string(error.what()).find("no respondió en 0.5 s"), std::string::npos)
            << error.what();
    }
}

TEST_F(Https, RechazaLoQueNoEsHttpsYLasDireccionesRotas) {
    // The temporary dies at the end of this line and closes its socket, so the number kept belongs
    // to a port where nobody listens any more.
    const int cerrado = PuertoMudo().puerto();
    // Each step redirects to the rest of the path: one redirection more than are followed.
    std::string cadena;
    for (int i = 0; i < 11; ++i) {
        cadena += "/redirige";
    }
    const std::vector<std::pair<std::string, std::string>> casos{
        {red_.url(cadena + "/manifiesto"), "demasiadas redirecciones"},
        {"http" + red_.url("/manifiesto").substr(5), "solo se admiten direcciones https"},
        {"ftp://127.0.0.1/", "solo se admiten direcciones https"},
        {"https://127.0.0.1:" + std::to_string(cerrado) + "/", "no acepta la conexión"},
        {"https://", "no es válida"},
    };
    for (const auto& [url, razon] : casos) {
        SCOPED_TRACE(url);
        try {
            static_cast<void>(https::abrir(url, ESPERA_HOLGADA, red_.contexto()));
            ADD_FAILURE() << "no falló";
        } catch (const https::ErrorDeConexion& error) {
            EXPECT_NE(error.razon().find(razon), std::string::npos) << error.what();
            // razon() carries the reason alone, while what() puts the address in front. Searching
            // backwards from position 0 can match only at the start, so this is a prefix test, and
            // the address is the one asked for even after redirections.
            EXPECT_EQ(std::string(error.what()).rfind("No se pudo abrir " + url + ": ", 0), 0U)
                << error.what();
            EXPECT_FALSE(https::es_fallo_tls(error));
        }
    }
}

TEST_F(Https, RechazaUnTiempoDeEsperaQueNoEsPositivo) {
    // NaN makes these comparisons false, so a plain test for "zero or less" would let it through;
    // infinity is positive and needs its own refusal as well. These are mistakes of the caller,
    // hence invalid_argument and not a connection error.
    for (const double espera : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(static_cast<void>(red_.abrir("/manifiesto", espera)), std::invalid_argument);
    }
    // A huge but finite wait is simply long.
    EXPECT_EQ(red_.abrir("/manifiesto", 1e300).estado(), 200);
}

void senal_vacia(int /*senal*/) {}

// Signal dispositions belong to the whole process: a transfer on one thread must not change them,
// not even for an instant, or what another thread sets meanwhile may be undone behind its back.
TEST_F(Https, UnaTransferenciaNoTocaLasSenalesDelProceso) {
    pruebas::escribir_archivo(carpeta_ / "b.bin", pruebas::bytes_al_azar(std::size_t{8} << 20U, 5));
    struct sigaction propia {};
    propia.sa_handler = senal_vacia;
    struct sigaction anterior {};
    ::sigaction(SIGPIPE, &propia, &anterior);
    std::atomic<bool> terminada{false};
    std::thread otro([&] {
        // An exception that left the thread's function would end the whole process, so it is
        // turned into a test failure. Either way terminada is set afterwards and the loop below
        // can finish.
        try {
            auto respuesta = red_.abrir("/archivos/b.bin");
            static_cast<void>(respuesta.leer_todo());
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
        terminada = true;
    });
    bool cambiada = false;
    while (!terminada && !cambiada) {
        struct sigaction vista {};
        ::sigaction(SIGPIPE, nullptr, &vista);
        cambiada = vista.sa_handler != senal_vacia;
    }
    // The transfer must be over before the old disposition comes back, or it would run its last
    // part under another handler.
    otro.join();
    ::sigaction(SIGPIPE, &anterior, nullptr);
    EXPECT_FALSE(cambiada);
}

TEST_F(Https, DosHilosAbrenALaVezCadaUnoConLoSuyo) {
    const auto contenido = pruebas::bytes_al_azar(600000, 3);
    pruebas::escribir_archivo(carpeta_ / "a.bin", contenido);
    std::string primero;
    std::string segundo;
    std::thread otro([&] {
        auto respuesta = red_.abrir("/archivos/a.bin");
        segundo = respuesta.leer_todo();
    });
    auto respuesta = red_.abrir("/manifiesto");
    primero = respuesta.leer_todo();
    otro.join();
    EXPECT_EQ(primero, R"({"contenido":{},"firma":""})");
    EXPECT_EQ(segundo, contenido);
}

TEST(FalloTls, SeReconoceSoloOComoCausaDeUnaConexion) {
    // Builds an exception with a cause. throw_with_nested stores the exception being handled at
    // that moment, so it has to be called inside the inner handler; the outer one catches the
    // result, whose type derives from both efecto's type and nested_exception.
    const auto anidado = [](auto causa, auto efecto) -> std::exception_ptr {
        try {
            try {
                throw causa;
            } catch (...) {
                std::throw_with_nested(efecto);
            }
        } catch (...) {
            return std::current_exception();
        }
    };
    // Three layers: a runtime_error outside, an ErrorDeConexion in it and the ErrorTls at the
    // bottom. Looking only one level down would miss it.
    const auto doble = [&] {
        try {
            std::rethrow_exception(
                anidado(https::ErrorTls("tls"), https::ErrorDeConexion("https://x/", "a")));
        } catch (...) {
            try {
                std::throw_with_nested(std::runtime_error("fuera"));
            } catch (...) {
                return std::current_exception();
            }
        }
    };
    // The last row has a cause of another type, so having a cause is not enough: some exception in
    // the chain has to be an ErrorTls. Exception pointers are stored because they keep the thrown
    // type, nested part included.
    const std::vector<std::pair<std::exception_ptr, bool>> casos{
        {std::make_exception_ptr(https::ErrorTls("tls")), true},
        {anidado(https::ErrorTls("tls"), https::ErrorDeConexion("https://x/", "r")), true},
        {doble(), true},
        {std::make_exception_ptr(https::ErrorDeConexion("https://x/", "r")), false},
        {std::make_exception_ptr(https::ErrorHttp("https://x/", 503)), false},
        {std::make_exception_ptr(https::TiempoAgotado("t")), false},
        {anidado(std::runtime_error("otra"), https::ErrorDeConexion("https://x/", "r")), false},
    };
    for (const auto& [excepcion, tls] : casos) {
        try {
            std::rethrow_exception(excepcion);
        } catch (const std::exception& error) {
            EXPECT_EQ(https::es_fallo_tls(error), tls) << error.what();
        }
    }
}

}  // namespace

namespace {

// The client's own words chained under an error, or empty when none is.
std::string palabras_del_cliente(const std::exception& error) {
    try {
        std::rethrow_if_nested(error);
    } catch (const https::DetalleDelCliente& detalle) {
        return detalle.what();
    } catch (const https::ErrorTls& tls) {
        return tls.what();
    } catch (...) {
        return "(otra causa)";
    }
    return {};
}

// A server that keeps the connection alive with a trickle is left once the whole answer passes
// its deadline (the manifest) or its rate stays under the minimum (an installer), whether the
// trickle comes in the body or in the headers.
TEST_F(Https, UnGoteoOUnaRiadaLentaDeCabecerasNoRetieneParaSiempre) {
    // Both leave 10 s for a single wait, so only the limit under test should fire. The second asks
    // for 1024 bytes per second over stretches of 0.5 s, that is 512 bytes in each.
    const https::Limites plazo{.espera = ESPERA_HOLGADA, .plazo_total = 1.0};
    const https::Limites ritmo{.espera = ESPERA_HOLGADA, .ritmo_minimo = 1024, .ventana = 0.5};
    const std::vector<std::tuple<const char*, https::Limites, std::string>> casos{
        {"/goteo", plazo, "no terminó de responder en 1 s."},
        {"/cabeceras-lentas", plazo, "no terminó de responder en 1 s."},
        {"/goteo", ritmo, "envía demasiado despacio: menos de 1 KiB/s durante 0.5 s."},
        {"/cabeceras-lentas", ritmo, "envía demasiado despacio: menos de 1 KiB/s durante 0.5 s."},
    };
    for (const auto& [ruta, limites, mensaje] : casos) {
        SCOPED_TRACE(ruta);
        try {
            auto respuesta = https::abrir(red_.url(ruta), limites, red_.contexto());
            static_cast<void>(leer_en_piezas(respuesta));
            ADD_FAILURE() << "no se rindió";
        } catch (const https::TiempoAgotado& error) {
            EXPECT_EQ(std::string(error.what()), red_.url(ruta) + " " + mensaje);
        }
    }
}

TEST_F(Https, UnEnlaceLentoPeroRealLlegaEnteroBajoElRitmoMinimo) {
    // 96 KiB at 48 KiB/s: four stretches of the rate check, each well above its minimum.
    const auto contenido = pruebas::bytes_al_azar(96 * 1024, 5);
    pruebas::escribir_archivo(carpeta_ / "lento.exe", contenido);
    // 49152 in the route is the pace in bytes per second. The 98304 bytes take about 2 s, so each
    // 0.5 s brings some 24576, against the 512 required.
    auto respuesta =
        https::abrir(red_.url("/a-ritmo/49152/lento.exe"),
                     https::Limites{.espera = ESPERA_HOLGADA, .ritmo_minimo = 1024, .ventana = 0.5},
                     red_.contexto());
    EXPECT_EQ(leer_en_piezas(respuesta), contenido);
}

TEST_F(Https, RechazaLimitesSinSentido) {
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // The wait is valid in the three rows, so the refusal has to come from the other limits.
    for (const https::Limites& limites :
         {https::Limites{.espera = 1, .plazo_total = -1},
          https::Limites{.espera = 1, .ritmo_minimo = nan},
          https::Limites{.espera = 1, .ritmo_minimo = 1, .ventana = 0}}) {
        EXPECT_THROW(
            static_cast<void>(https::abrir(red_.url("/manifiesto"), limites, red_.contexto())),
            std::invalid_argument);
    }
}

// The user reads a Spanish reason for each class of failure; the client's English stays in the
// chained cause, for the technical log.
TEST_F(Https, CadaClaseDeFalloDaSuRazonEnEspanolYLasPalabrasDelClienteAparte) {
    const PuertoMudo mudo;
    // mudo already holds its port, so the number taken and released here cannot be the same one.
    // libre closes when the lambda returns, after its port has been read.
    const int cerrado = [] {
        const PuertoMudo libre;
        return libre.puerto();
    }();
    struct Caso {
        std::string url;
        double espera;
        std::string razon;
        // A silent server may meet the transfer's own clock before the client's, and then the
        // client has said nothing.
        bool habla_el_cliente = true;
    };
    const std::vector<Caso> casos{
        {"https://127.0.0.1:" + std::to_string(cerrado) + "/", ESPERA_HOLGADA,
         "el servidor no acepta la conexión"},
        {"https://127.0.0.1:" + std::to_string(mudo.puerto()) + "/", ESPERA_CORTA,
         "no respondió en 0.5 s", false},
        {red_.url("/manifiesto", Certificado::ca_ajena), ESPERA_HOLGADA,
         "el certificado del servidor no es de confianza"},
        {red_.url("/manifiesto", Certificado::otro_nombre), ESPERA_HOLGADA,
         "el certificado del servidor es para otro nombre"},
        {red_.url("/manifiesto", Certificado::caducado), ESPERA_HOLGADA,
         "el certificado del servidor está caducado o todavía no es válido"},
        {red_.url("/estado/503"), ESPERA_HOLGADA, "el servidor respondió con el estado HTTP 503"},
        {red_.url("/cabecera-enorme"), ESPERA_HOLGADA,
         "la respuesta del servidor está mal formada o es demasiado grande"},
        {red_.url("/basura"), ESPERA_HOLGADA, "Se rompió la conexión segura con"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.url);
        try {
            auto respuesta = https::abrir(caso.url, caso.espera, red_.contexto());
            static_cast<void>(leer_en_piezas(respuesta));
            ADD_FAILURE() << "no falló";
        } catch (const std::exception& error) {
            const std::string mensaje = error.what();
            EXPECT_NE(mensaje.find(caso.razon), std::string::npos) << mensaje;
            // The search minds case, and "error" is a Spanish word too: a reason that used it
            // would fail here.
            for (const char* ingles :
                 {"Failed", "Couldn't", "SSL", "certificate problem", "Out of memory", "error"}) {
                EXPECT_EQ(mensaje.find(ingles), std::string::npos) << mensaje;
            }
            if (caso.habla_el_cliente && dynamic_cast<const https::ErrorHttp*>(&error) == nullptr) {
                const auto cliente = palabras_del_cliente(error);
                EXPECT_FALSE(cliente.empty()) << mensaje;
                EXPECT_NE(https::con_causas(error).find(cliente), std::string::npos);
            }
        }
    }
}

}  // namespace

namespace {

// The kernel lists in this file what the process has mapped, with paths. The word counts wherever
// it appears, so a program run from a folder with that name would match too.
bool libcurl_en_memoria() {
    return pruebas::leer_archivo("/proc/self/maps").find("libcurl") != std::string::npos;
}

// A program maps libcurl and its libraries when it opens its first connection, not when it
// starts: a window's first paint does not wait for them. Checked in a fresh process, where no
// earlier test has opened a connection yet.
TEST(LibcurlDiferida, SeCargaConLaPrimeraConexionYNoAlArrancar) {
    // In this style the child runs the test program again from the start. A plain fork would
    // inherit the parent's mappings, libcurl among them if an earlier test had connected.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first look has to come before funciones(), which does the loading. The child exits with
    // 0 only if libcurl was absent then and is present afterwards.
    EXPECT_EXIT(
        {
            const bool al_arrancar = libcurl_en_memoria();
            static_cast<void>(vendrasil_comun::libcurl::funciones());
            std::exit(!al_arrancar && libcurl_en_memoria() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
