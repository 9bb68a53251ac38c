#include "vendrasil_comun/https.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "vendrasil_comun/libcurl.h"

namespace vendrasil_comun::https {
namespace {

using Reloj = std::chrono::steady_clock;

// Bytes of body held for the reader before the transfer pauses: memory stays flat however long
// the body is and however slowly it is read.
constexpr std::size_t TOPE_PENDIENTE = std::size_t{1} << 20;
constexpr long MAXIMO_DE_REDIRECCIONES = 10;
constexpr std::size_t PIEZA_DE_LECTURA = 262144;
// Longest time-out honoured; a larger one (up to infinity) would overflow the clocks.
constexpr double ESPERA_TOPE_S = 1e6;
// Longest single sleep between two checks of the stall clock.
constexpr long ESPERA_MAXIMA_MS = 1000;
// Most bytes of headers taken for one request, redirections included: far above any real answer,
// so that a server cannot keep the client reading header lines for ever.
constexpr std::size_t TOPE_DE_CABECERAS = std::size_t{256} * 1024;

// libcurl's functions; the library is loaded by the first connection (see abrir).
const libcurl::Funciones& curl_de() {
    return libcurl::funciones();
}

std::string segundos(double valor) {
    std::array<char, 32> texto{};
    const auto [fin, error] = std::to_chars(texto.data(), texto.data() + texto.size(), valor);
    return error == std::errc() ? std::string(texto.data(), fin) : std::string("?");
}

bool empieza_sin_mayusculas(std::string_view texto, std::string_view prefijo) {
    return texto.size() >= prefijo.size() &&
           std::equal(prefijo.begin(), prefijo.end(), texto.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

std::string_view sin_blancos(std::string_view texto) {
    const auto inicio = texto.find_first_not_of(" \t\r\n");
    if (inicio == std::string_view::npos) {
        return {};
    }
    return texto.substr(inicio, texto.find_last_not_of(" \t\r\n") - inicio + 1);
}

// The request asks for no transfer coding, so chunked is the only one a server may use. The HTTP
// client would undo any other (gzip, deflate...) by itself, and while the reader pauses the
// transfer, a few compressed bytes could swell into any amount of memory.
constexpr std::string_view CHUNKED = "chunked";

bool solo_troceada(std::string_view codificaciones) {
    for (;;) {
        const auto coma = codificaciones.find(',');
        const auto una = sin_blancos(codificaciones.substr(0, coma));
        if (una.size() != CHUNKED.size() || !empieza_sin_mayusculas(una, CHUNKED)) {
            return false;
        }
        if (coma == std::string_view::npos) {
            return true;
        }
        codificaciones.remove_prefix(coma + 1);
    }
}

enum class Clase { tiempo, verificacion, tls, conexion, malformada };

// A receive error inside the TLS layer names an OpenSSL routine; a TLS stream that just stops
// without its closing record is a cut connection, not a damaged one.
bool es_error_de_la_capa_tls(std::string_view detalle) {
    return detalle.find("SSL routines") != std::string_view::npos &&
           detalle.find("unexpected eof") == std::string_view::npos;
}

Clase clase_de(CURLcode codigo, std::string_view detalle) {
    switch (codigo) {
        case CURLE_OPERATION_TIMEDOUT:
            return Clase::tiempo;
        case CURLE_PEER_FAILED_VERIFICATION:
            return Clase::verificacion;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_USE_SSL_FAILED:
            return Clase::tls;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            if (es_error_de_la_capa_tls(detalle)) {
                return Clase::tls;
            }
            // A broken chunk of a chunked body is the server's fault, not the line's.
            return detalle.find("chunk") != std::string_view::npos ? Clase::malformada
                                                                   : Clase::conexion;
        // The client's header buffer overflowing is reported as a lack of memory.
        case CURLE_OUT_OF_MEMORY:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_FILESIZE_EXCEEDED:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return Clase::malformada;
        default:
            return Clase::conexion;
    }
}

std::string razon_de(CURLcode codigo) {
    switch (codigo) {
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "solo se admiten direcciones https";
        case CURLE_URL_MALFORMAT:
            return "la dirección no es válida";
        case CURLE_COULDNT_RESOLVE_HOST:
            return "no se encontró el servidor";
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "no se encontró el proxy";
        case CURLE_COULDNT_CONNECT:
            return "el servidor no acepta la conexión";
        case CURLE_TOO_MANY_REDIRECTS:
            return "demasiadas redirecciones";
        case CURLE_GOT_NOTHING:
            return "el servidor cerró la conexión sin responder";
        case CURLE_PARTIAL_FILE:
            return "la conexión se cerró antes del final de la respuesta";
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            return "se cortó la conexión";
        default:
            return "falló la conexión";
    }
}

constexpr std::string_view RESPUESTA_MALFORMADA =
    "la respuesta del servidor está mal formada o es demasiado grande";

// The Spanish reason for a server whose certificate did not verify, from the verification's own
// result: the one kind of trust failure the user can act on (a wrong clock) told apart.
std::string razon_del_certificado(long verificacion, std::string_view detalle) {
    if (verificacion == X509_V_ERR_CERT_HAS_EXPIRED ||
        verificacion == X509_V_ERR_CERT_NOT_YET_VALID) {
        return "el certificado del servidor está caducado o todavía no es válido (revise la "
               "fecha y la hora del equipo)";
    }
    if (verificacion == X509_V_ERR_HOSTNAME_MISMATCH ||
        detalle.find("subject name") != std::string_view::npos) {
        return "el certificado del servidor es para otro nombre";
    }
    return "el certificado del servidor no es de confianza";
}

// Raises `error` with `causa` chained to it.
template <typename Error, typename Causa>
[[noreturn]] void lanzar_con_causa(const Error& error, const Causa& causa) {
    try {
        throw causa;
    } catch (const Causa&) {
        std::throw_with_nested(error);
    }
}

// "1 KiB/s" for a whole number of KiB, bytes otherwise.
std::string ritmo_legible(double bytes_por_segundo) {
    const double kib = bytes_por_segundo / 1024.0;
    return kib == std::floor(kib) ? segundos(kib) + " KiB/s" : segundos(bytes_por_segundo) + " B/s";
}

CURLcode al_preparar_tls(CURL* /*curl*/, void* ssl_ctx, void* datos) {
    const auto* contexto = static_cast<const confianza::Contexto*>(datos);
    X509_STORE* almacen = contexto->crear_almacen();
    if (almacen == nullptr) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    auto* tls = static_cast<SSL_CTX*>(ssl_ctx);
    // The store replaces whatever the HTTP client set up: these roots and no others.
    SSL_CTX_set_cert_store(tls, almacen);
    SSL_CTX_set_verify(tls, SSL_VERIFY_PEER, nullptr);
    return CURLE_OK;
}

template <typename Valor>
void poner(CURL* curl, CURLoption opcion, Valor valor) {
    if (curl_de().easy_setopt(curl, opcion, valor) != CURLE_OK) {
        throw std::runtime_error("libcurl no admite la opción " + std::to_string(opcion));
    }
}

}  // namespace

struct Respuesta::Transferencia {
    Transferencia(const std::string& direccion, const Limites& limites,
                  confianza::Contexto confianza);
    ~Transferencia();
    Transferencia(const Transferencia&) = delete;
    Transferencia& operator=(const Transferencia&) = delete;
    Transferencia(Transferencia&&) = delete;
    Transferencia& operator=(Transferencia&&) = delete;

    [[nodiscard]] std::size_t disponible() const { return pendiente.size() - consumido; }

    void ejecutar();
    template <typename Listo>
    void esperar(Listo listo);
    void reanudar();
    std::string tomar(std::size_t maximo);
    [[noreturn]] void fallar(bool leyendo) const;
    // Raises TiempoAgotado once the deadline has passed or the rate has stayed too low.
    void vigilar(Reloj::time_point ahora);
    [[nodiscard]] Reloj::time_point proximo_limite() const;
    // The address a followed redirection led to, or empty when none was followed.
    [[nodiscard]] std::string destino_de_la_redireccion() const;

    static std::size_t al_recibir(char* datos, std::size_t, std::size_t largo, void* yo);
    static std::size_t al_recibir_cabecera(char* datos, std::size_t, std::size_t largo, void* yo);

    std::string url;
    double timeout;
    Limites limites;
    confianza::Contexto contexto;
    CURLM* multi = nullptr;
    CURL* curl = nullptr;
    std::array<char, CURL_ERROR_SIZE> detalle{};

    std::string pendiente;
    std::size_t consumido = 0;
    bool pausada = false;
    bool terminada = false;
    CURLcode resultado = CURLE_OK;
    // Why the response was refused before its body, when it was.
    std::string rechazo;
    bool cabeceras_finales = false;
    bool bloque_con_destino = false;
    long estado = 0;
    Reloj::time_point ultima_llegada = Reloj::now();
    std::size_t bytes_de_cabeceras = 0;
    // Bytes of headers and body received so far, and where the current stretch of the rate
    // check began.
    std::uint64_t recibidos = 0;
    Reloj::time_point inicio = Reloj::now();
    Reloj::time_point inicio_del_tramo = inicio;
    std::uint64_t recibidos_al_inicio_del_tramo = 0;
};

Respuesta::Transferencia::Transferencia(const std::string& direccion, const Limites& limites_,
                                        confianza::Contexto confianza)
    : url(direccion),
      timeout(std::min(limites_.espera, ESPERA_TOPE_S)),
      limites(limites_),
      contexto(std::move(confianza)) {
    limites.plazo_total = std::min(limites.plazo_total, ESPERA_TOPE_S);
    limites.ventana = std::min(limites.ventana, ESPERA_TOPE_S);
    multi = curl_de().multi_init();
    curl = curl_de().easy_init();
    if (multi == nullptr || curl == nullptr) {
        curl_de().easy_cleanup(curl);
        curl_de().multi_cleanup(multi);
        throw std::runtime_error("no se pudo preparar la conexión");
    }
    try {
        poner(curl, CURLOPT_ERRORBUFFER, detalle.data());
        // Openers run on several threads at once: the client must leave the process's signal
        // handling alone. Its socket writes never raise SIGPIPE, and its name resolver runs on a
        // thread of its own, so it needs no alarm for the time-out either.
        poner(curl, CURLOPT_NOSIGNAL, 1L);
        poner(curl, CURLOPT_URL, url.c_str());
        poner(curl, CURLOPT_PROTOCOLS_STR, "https");
        poner(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        poner(curl, CURLOPT_FOLLOWLOCATION, 1L);
        poner(curl, CURLOPT_MAXREDIRS, MAXIMO_DE_REDIRECCIONES);
        poner(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        poner(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        poner(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        poner(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        poner(curl, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
        poner(curl, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        poner(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        poner(curl, CURLOPT_SSL_CTX_FUNCTION, &al_preparar_tls);
        poner(curl, CURLOPT_SSL_CTX_DATA, static_cast<void*>(&contexto));
        poner(curl, CURLOPT_CONNECTTIMEOUT_MS,
              std::max(1L, static_cast<long>(std::ceil(timeout * 1000.0))));
        poner(curl, CURLOPT_WRITEFUNCTION, &al_recibir);
        poner(curl, CURLOPT_WRITEDATA, static_cast<void*>(this));
        poner(curl, CURLOPT_HEADERFUNCTION, &al_recibir_cabecera);
        poner(curl, CURLOPT_HEADERDATA, static_cast<void*>(this));
        if (curl_de().multi_add_handle(multi, curl) != CURLM_OK) {
            throw std::runtime_error("no se pudo preparar la conexión");
        }
    } catch (...) {
        curl_de().easy_cleanup(curl);
        curl_de().multi_cleanup(multi);
        throw;
    }
}

Respuesta::Transferencia::~Transferencia() {
    curl_de().multi_remove_handle(multi, curl);
    curl_de().easy_cleanup(curl);
    curl_de().multi_cleanup(multi);
}

std::size_t Respuesta::Transferencia::al_recibir(char* datos, std::size_t /*uno*/,
                                                 std::size_t largo, void* yo) {
    auto& t = *static_cast<Transferencia*>(yo);
    t.ultima_llegada = Reloj::now();
    if (t.disponible() >= TOPE_PENDIENTE) {
        t.pausada = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    t.recibidos += largo;
    t.pendiente.append(datos, largo);
    return largo;
}

std::size_t Respuesta::Transferencia::al_recibir_cabecera(char* datos, std::size_t /*uno*/,
                                                          std::size_t largo, void* yo) {
    auto& t = *static_cast<Transferencia*>(yo);
    t.ultima_llegada = Reloj::now();
    t.recibidos += largo;
    t.bytes_de_cabeceras += largo;
    if (t.bytes_de_cabeceras > TOPE_DE_CABECERAS) {
        t.rechazo = RESPUESTA_MALFORMADA;
        return 0;
    }
    const std::string_view linea(datos, largo);
    if (empieza_sin_mayusculas(linea, "HTTP/")) {
        t.bloque_con_destino = false;
    } else if (empieza_sin_mayusculas(linea, "location:")) {
        t.bloque_con_destino = true;
    } else if (constexpr std::string_view CODIFICACION = "transfer-encoding:";
               empieza_sin_mayusculas(linea, CODIFICACION) &&
               !solo_troceada(linea.substr(CODIFICACION.size()))) {
        t.rechazo = "el servidor aplicó a la respuesta una codificación que no se pidió (" +
                    std::string(sin_blancos(linea.substr(CODIFICACION.size()))) + ")";
        return 0;
    } else if (linea == "\r\n" || linea == "\n") {
        long codigo = 0;
        curl_de().easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &codigo);
        // An interim answer or a redirection that the client follows is not the final response.
        const bool intermedia = codigo / 100 == 1 || (codigo / 100 == 3 && t.bloque_con_destino);
        if (!intermedia) {
            t.cabeceras_finales = true;
            t.estado = codigo;
        }
    }
    return largo;
}

void Respuesta::Transferencia::ejecutar() {
    int activas = 0;
    const CURLMcode codigo = curl_de().multi_perform(multi, &activas);
    if (codigo != CURLM_OK) {
        lanzar_con_causa(ErrorDeConexion(url, "falló la conexión"),
                         DetalleDelCliente(curl_de().multi_strerror(codigo)));
    }
    int quedan = 0;
    while (const CURLMsg* mensaje = curl_de().multi_info_read(multi, &quedan)) {
        if (mensaje->msg == CURLMSG_DONE) {
            terminada = true;
            resultado = mensaje->data.result;
        }
    }
}

Reloj::duration duracion(double segundos) {
    return std::chrono::duration_cast<Reloj::duration>(std::chrono::duration<double>(segundos));
}

void Respuesta::Transferencia::vigilar(Reloj::time_point ahora) {
    if (limites.plazo_total > 0 && ahora >= inicio + duracion(limites.plazo_total)) {
        throw TiempoAgotado(url + " no terminó de responder en " + segundos(limites.plazo_total) +
                            " s.");
    }
    if (limites.ritmo_minimo <= 0 || ahora < inicio_del_tramo + duracion(limites.ventana)) {
        return;
    }
    // A reader that stops taking the body pauses the transfer: that stretch is not the server's.
    const double esperados = limites.ritmo_minimo * limites.ventana;
    if (!pausada && static_cast<double>(recibidos - recibidos_al_inicio_del_tramo) < esperados) {
        throw TiempoAgotado(url + " envía demasiado despacio: menos de " +
                            ritmo_legible(limites.ritmo_minimo) + " durante " +
                            segundos(limites.ventana) + " s.");
    }
    inicio_del_tramo = ahora;
    recibidos_al_inicio_del_tramo = recibidos;
}

Reloj::time_point Respuesta::Transferencia::proximo_limite() const {
    auto limite = ultima_llegada + duracion(timeout);
    if (limites.plazo_total > 0) {
        limite = std::min(limite, inicio + duracion(limites.plazo_total));
    }
    if (limites.ritmo_minimo > 0) {
        limite = std::min(limite, inicio_del_tramo + duracion(limites.ventana));
    }
    return limite;
}

// Drives the transfer until `listo` holds or it ends. A wait in which nothing at all arrives
// counts against the time-out; the deadline and the rate, when set, bound the rest.
template <typename Listo>
void Respuesta::Transferencia::esperar(Listo listo) {
    ultima_llegada = Reloj::now();
    for (;;) {
        ejecutar();
        if (listo() || terminada) {
            return;
        }
        const auto ahora = Reloj::now();
        vigilar(ahora);
        if (ahora >= ultima_llegada + duracion(timeout)) {
            throw TiempoAgotado(url + " no respondió en " + segundos(timeout) + " s.");
        }
        const auto limite = std::max(proximo_limite(), ahora);
        const auto restante =
            std::max<long>(1, std::chrono::ceil<std::chrono::milliseconds>(limite - ahora).count());
        curl_de().multi_poll(multi, nullptr, 0,
                             static_cast<int>(std::min(restante, ESPERA_MAXIMA_MS)), nullptr);
    }
}

void Respuesta::Transferencia::reanudar() {
    if (!pausada || terminada || disponible() >= TOPE_PENDIENTE) {
        return;
    }
    pausada = false;
    const CURLcode codigo = curl_de().easy_pause(curl, CURLPAUSE_CONT);
    if (codigo != CURLE_OK) {
        terminada = true;
        resultado = codigo;
    }
}

std::string Respuesta::Transferencia::tomar(std::size_t maximo) {
    const std::size_t cuantos = std::min(maximo, disponible());
    std::string pieza = pendiente.substr(consumido, cuantos);
    consumido += cuantos;
    if (consumido == pendiente.size()) {
        pendiente.clear();
        consumido = 0;
    } else if (consumido > pendiente.size() / 2) {
        pendiente.erase(0, consumido);
        consumido = 0;
    }
    return pieza;
}

std::string Respuesta::Transferencia::destino_de_la_redireccion() const {
    long redirecciones = 0;
    const char* efectiva = nullptr;
    if (curl_de().easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirecciones) != CURLE_OK ||
        redirecciones == 0 ||
        curl_de().easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &efectiva) != CURLE_OK ||
        efectiva == nullptr) {
        return {};
    }
    return efectiva;
}

void Respuesta::Transferencia::fallar(bool leyendo) const {
    if (!rechazo.empty()) {
        throw ErrorDeConexion(url, rechazo);
    }
    const std::string texto =
        detalle[0] != '\0' ? detalle.data() : curl_de().easy_strerror(resultado);
    const DetalleDelCliente del_cliente(texto);
    const std::string redirigida = destino_de_la_redireccion();
    if (resultado == CURLE_UNSUPPORTED_PROTOCOL && !redirigida.empty()) {
        // A server that sends the client away from https is trying to drop the protection, not
        // losing a connection: it is a failure of trust, and says so.
        lanzar_con_causa(ErrorDeConexion(url, "redirigió a " + redirigida + ", que no es https"),
                         ErrorTls("Redirección de " + url +
                                  " a una dirección sin TLS: " + redirigida + " (" + texto + ")"));
    }
    // The address that failed, when a redirection led there.
    const std::string tras = redirigida.empty() ? "" : ", tras la redirección a " + redirigida;
    switch (clase_de(resultado, texto)) {
        case Clase::tiempo:
            lanzar_con_causa(TiempoAgotado(url + " no respondió en " + segundos(timeout) + " s."),
                             del_cliente);
        case Clase::verificacion:
        case Clase::tls: {
            long verificacion = X509_V_OK;
            curl_de().easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verificacion);
            const std::string razon =
                (resultado == CURLE_PEER_FAILED_VERIFICATION || verificacion != X509_V_OK
                     ? razon_del_certificado(verificacion, texto)
                     : std::string("no se pudo establecer una conexión segura")) +
                tras;
            const ErrorTls tecnico("Error de TLS con " + url + tras + ": " + texto);
            if (leyendo) {
                lanzar_con_causa(ErrorTls("Se rompió la conexión segura con " + url +
                                          " mientras llegaba la "
                                          "respuesta."),
                                 del_cliente);
            }
            lanzar_con_causa(ErrorDeConexion(url, razon), tecnico);
        }
        case Clase::malformada:
            lanzar_con_causa(ErrorDeConexion(url, std::string(RESPUESTA_MALFORMADA) + tras),
                             del_cliente);
        case Clase::conexion:
            lanzar_con_causa(ErrorDeConexion(url, razon_de(resultado) + tras), del_cliente);
    }
    lanzar_con_causa(ErrorDeConexion(url, "falló la conexión"), del_cliente);
}

ErrorDeConexion::ErrorDeConexion(const std::string& url, std::string razon)
    : Error("No se pudo abrir " + url + ": " + razon + "."), razon_(std::move(razon)) {}

ErrorHttp::ErrorHttp(const std::string& url, long estado)
    : ErrorDeConexion(url, "el servidor respondió con el estado HTTP " + std::to_string(estado)),
      estado_(estado) {}

bool es_fallo_tls(const std::exception& error) {
    if (dynamic_cast<const ErrorTls*>(&error) != nullptr) {
        return true;
    }
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& causa) {
        return es_fallo_tls(causa);
    } catch (...) {
        return false;
    }
    return false;
}

std::string con_causas(const std::exception& error) {
    std::string texto = error.what();
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& causa) {
        texto += " [" + con_causas(causa) + "]";
    } catch (...) {
        texto += " [?]";
    }
    return texto;
}

std::string Flujo::leer_todo() {
    std::string todo;
    for (std::string pieza = leer(PIEZA_DE_LECTURA); !pieza.empty();
         pieza = leer(PIEZA_DE_LECTURA)) {
        todo += pieza;
    }
    return todo;
}

Respuesta::Respuesta(std::unique_ptr<Transferencia> transferencia)
    : transferencia_(std::move(transferencia)) {}

Respuesta::~Respuesta() = default;
Respuesta::Respuesta(Respuesta&&) noexcept = default;
Respuesta& Respuesta::operator=(Respuesta&&) noexcept = default;

std::string Respuesta::leer(std::size_t maximo) {
    auto& t = *transferencia_;
    if (maximo == 0) {
        return {};
    }
    if (!t.terminada && t.disponible() < maximo) {
        t.reanudar();
        if (t.disponible() == 0) {
            t.esperar([&t] { return t.disponible() > 0; });
        } else {
            // Take in what has already arrived, without waiting for more.
            t.ejecutar();
            t.vigilar(Reloj::now());
        }
    }
    if (t.disponible() > 0) {
        return t.tomar(maximo);
    }
    if (t.resultado != CURLE_OK) {
        t.fallar(true);
    }
    return {};
}

long Respuesta::estado() const {
    return transferencia_->estado;
}

Respuesta abrir(const std::string& url, double timeout, const confianza::Contexto& contexto) {
    return abrir(url, Limites{.espera = timeout}, contexto);
}

Respuesta abrir(const std::string& url, const Limites& limites,
                const confianza::Contexto& contexto) {
    const auto positivo_o_nada = [](double valor) { return std::isfinite(valor) && valor >= 0; };
    if (!std::isfinite(limites.espera) || limites.espera <= 0 ||
        !positivo_o_nada(limites.plazo_total) || !positivo_o_nada(limites.ritmo_minimo) ||
        !std::isfinite(limites.ventana) || limites.ventana <= 0) {
        throw std::invalid_argument("El tiempo de espera debe ser un número positivo de segundos.");
    }
    try {
        static_cast<void>(libcurl::funciones());
    } catch (const libcurl::NoSeCargo& error) {
        lanzar_con_causa(ErrorDeConexion(url, "no se pudo cargar el cliente de conexiones seguras"),
                         DetalleDelCliente(error.what()));
    }
    auto t = std::make_unique<Respuesta::Transferencia>(url, limites, contexto);
    t->esperar([&t] { return t->cabeceras_finales; });
    if (!t->cabeceras_finales) {
        if (t->resultado != CURLE_OK) {
            t->fallar(false);
        }
        curl_de().easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &t->estado);
    }
    if (t->estado < 200 || t->estado > 299) {
        throw ErrorHttp(url, t->estado);
    }
    return Respuesta(std::move(t));
}

}  // namespace vendrasil_comun::https
