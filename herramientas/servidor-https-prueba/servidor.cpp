/*
 * Serves canned and deliberately broken HTTP answers on loopback ports, most of them over TLS, to
 * test clients. The constructor makes the certificates, binds the listeners and then starts one
 * acceptor thread, which gives an accepted connection a thread of its own. That thread does the
 * handshake, reads a single request, picks the answer by its path and closes. The threads share
 * the options, a stop flag and a deadline held in one heap object, which must outlive them.
 * Destruction therefore stops the acceptor first, then shuts the sockets, joins the connection
 * threads and frees their entries.
 */
#include "herramientas/servidor-https-prueba/servidor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <csignal>
#include <fstream>
#include <iterator>
#include <list>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include "plataforma/descriptor.h"

namespace servidor_https_prueba {
namespace {

using Reloj = std::chrono::steady_clock;
using ContextoTls = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;
using Tls = std::unique_ptr<SSL, decltype(&SSL_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

// A connection accepted while this many are still running is dropped without an answer.
constexpr std::size_t MAXIMO_DE_CONEXIONES = 32;
// Bounds how late the polling loops notice the stop flag or the deadline.
constexpr int PASO_MS = 50;
// Checked before a read, not after, so the buffer can pass it by almost one block: 16383 bytes
// plus 4096 gives 20479 at most.
constexpr std::size_t TOPE_DEL_PEDIDO = 16384;
// A longer announced body ends the connection without an answer, before the rest of it is read.
constexpr std::size_t TOPE_DEL_CUERPO = 65536;
// Largest single write, 256 KiB, which keeps the length well within the int that SSL_write takes.
constexpr std::size_t PIEZA = 262144;
// Limits one blocking receive or send on the socket, not the whole exchange.
constexpr time_t SEGUNDOS_POR_OPERACION = 10;
// 12 pieces of 100 bytes make a body of 1200 bytes that takes at least 1.2 seconds.
constexpr std::size_t PIEZAS_LENTAS = 12;
constexpr std::size_t BYTES_POR_PIEZA_LENTA = 100;
constexpr auto PAUSA_LENTA = std::chrono::milliseconds(100);
// The hostile routes: one byte or one header line per pause until the client leaves, and bodies
// or header lines that never end (each bounded, so that a client that never stops cannot keep the
// server busy past its lifetime or fill memory).
constexpr auto PAUSA_DEL_GOTEO = std::chrono::milliseconds(200);
constexpr auto PAUSA_DE_CABECERA = std::chrono::milliseconds(100);
// 64 GiB for the endless body and, below, 256 MiB for the endless header line.
constexpr std::uint64_t TOPE_SIN_FIN = std::uint64_t{64} << 30U;
constexpr std::uint64_t TOPE_DE_CABECERA_ENORME = std::uint64_t{256} << 20U;
constexpr auto PASO_DEL_RITMO = std::chrono::milliseconds(50);

using plataforma::Descriptor;

// Reads errno, so it must directly follow the system call it checks, with nothing in between that
// could change it.
void exigir(bool correcto, const char* que) {
    if (!correcto) {
        throw std::system_error(errno, std::generic_category(), que);
    }
}

// Builds a server context from PEM text. The memory BIOs read the strings of `identidad` in place,
// so it has to stay alive during the call, but not afterwards.
ContextoTls contexto_de(const Identidad& identidad) {
    ContextoTls contexto(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free);
    const Bio certificado(BIO_new_mem_buf(identidad.certificado.data(),
                                          static_cast<int>(identidad.certificado.size())),
                          &BIO_free);
    const Bio clave(
        BIO_new_mem_buf(identidad.clave.data(), static_cast<int>(identidad.clave.size())),
        &BIO_free);
    X509* x509 = PEM_read_bio_X509(certificado.get(), nullptr, nullptr, nullptr);
    EVP_PKEY* privada = PEM_read_bio_PrivateKey(clave.get(), nullptr, nullptr, nullptr);
    // The order matters: null results are ruled out before they are used, and the certificate goes
    // in before the key so that OpenSSL can check that the two match.
    const bool listo = contexto && x509 != nullptr && privada != nullptr &&
                       SSL_CTX_use_certificate(contexto.get(), x509) == 1 &&
                       SSL_CTX_use_PrivateKey(contexto.get(), privada) == 1;
    // The context holds its own references by now, so these are released on success and failure
    // alike; both functions accept null.
    X509_free(x509);
    EVP_PKEY_free(privada);
    // OpenSSL keeps its error queue per thread, and old entries could distort how a later call is
    // judged.
    ERR_clear_error();
    if (!listo) {
        throw std::runtime_error("no se pudo preparar el contexto TLS del servidor");
    }
    return contexto;
}

// Listens on `puerto` of 127.0.0.1 (0: any free port) and tells the port taken.
Descriptor escuchar_en_loopback(std::uint16_t& puerto) {
    Descriptor escucha(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    exigir(escucha.fd() >= 0, "socket");
    // Lets a fixed port be bound again while connections of an earlier run linger in TIME_WAIT.
    const int uno = 1;
    ::setsockopt(escucha.fd(), SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    sockaddr_in direccion{};
    direccion.sin_family = AF_INET;
    direccion.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    direccion.sin_port = htons(puerto);
    exigir(::bind(escucha.fd(), reinterpret_cast<sockaddr*>(&direccion), sizeof direccion) == 0,
           "bind");
    exigir(::listen(escucha.fd(), 16) == 0, "listen");
    // With port 0 the kernel chooses at bind time, so the real number has to be asked for and is
    // handed back through `puerto`.
    socklen_t largo = sizeof direccion;
    exigir(::getsockname(escucha.fd(), reinterpret_cast<sockaddr*>(&direccion), &largo) == 0,
           "getsockname");
    puerto = ntohs(direccion.sin_port);
    return escucha;
}

// Writing to a client that has left must end that connection, not the process.
void ignorar_sigpipe() {
    // The static initializer runs once, even with several servers or threads. The setting covers
    // the whole process and is needed for SSL_write, which cannot be given MSG_NOSIGNAL as the
    // plain sends are.
    static const bool hecho = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    static_cast<void>(hecho);
}

// The reason phrase is the same for any status. Lines in `extra` must bring their own line ends,
// since the last "\r\n" here is the blank line that closes the head.
std::string cabecera(int estado, std::size_t largo, const std::string& extra = {}) {
    return "HTTP/1.1 " + std::to_string(estado) +
           " Estado\r\nContent-Length: " + std::to_string(largo) + "\r\nConnection: close\r\n" +
           extra + "\r\n";
}

// Accepts a single path component, so that joining it to the served folder names an entry directly
// inside it: "a.bin" and "a..b" pass, ".." and "a/b" do not.
bool es_nombre_simple(std::string_view nombre) {
    return !nombre.empty() && nombre != "." && nombre != ".." &&
           nombre.find_first_of("/\\") == std::string_view::npos &&
           nombre.find('\0') == std::string_view::npos;
}

// The value of the header `nombre` (written in lower case) of a request's head, or empty.
std::string_view valor_de_cabecera(std::string_view cabeza, std::string_view nombre) {
    // Starting at the first line end skips the request line, which is not a header.
    std::size_t desde = cabeza.find("\r\n");
    while (desde != std::string_view::npos && desde + 2 < cabeza.size()) {
        // The last header has no line end after it, because the caller cuts the head before the
        // blank line; npos then becomes the end of the text.
        const auto fin = std::min(cabeza.find("\r\n", desde + 2), cabeza.size());
        const auto linea = cabeza.substr(desde + 2, fin - desde - 2);
        const auto dos_puntos = linea.find(':');
        // The colon must stand exactly at the length of the name. That rules out longer names with
        // the same start and guarantees that the line has enough characters to compare.
        if (dos_puntos == nombre.size() &&
            std::equal(nombre.begin(), nombre.end(), linea.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            })) {
            auto valor = linea.substr(dos_puntos + 1);
            // A value made only of spaces gives npos, which the minimum turns into removing
            // everything.
            valor.remove_prefix(std::min(valor.find_first_not_of(' '), valor.size()));
            return valor;
        }
        desde = fin;
    }
    return {};
}

// `ruta` is the request target as sent, query included, so "/manifiesto?x" does not match the
// route "/manifiesto" and gets a 404.
struct Pedido {
    std::string metodo;
    std::string ruta;
    std::string cuerpo;
};

// One client connection: its socket, the TLS session over it (none on the plain port) and the
// way out.
class Atencion {
  public:
    // A null `contexto` selects plain HTTP. `opciones` and `parar` are kept by reference and `fd`
    // is borrowed, so all three must outlive this object.
    Atencion(int fd, SSL_CTX* contexto, std::uint16_t puerto, const Opciones& opciones,
             const std::atomic<bool>& parar, Reloj::time_point fin)
        : fd_(fd),
          tls_(contexto != nullptr ? SSL_new(contexto) : nullptr, &SSL_free),
          en_claro_(contexto == nullptr),
          puerto_(puerto),
          opciones_(opciones),
          parar_(parar),
          fin_(fin) {}

    void atender() {
        // Set before the handshake, so that a silent client cannot hold the thread there without
        // limit.
        const timeval espera{SEGUNDOS_POR_OPERACION, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &espera, sizeof espera);
        // A client that breaks off the handshake, for instance over the certificate, ends here
        // without any HTTP answer.
        if (!en_claro_ &&
            (!tls_ || SSL_set_fd(tls_.get(), fd_) != 1 || SSL_accept(tls_.get()) != 1)) {
            return;
        }
        const auto pedido = leer_pedido();
        if (!pedido) {
            return;
        }
        // Only POST is told apart; other methods are answered by path alone, as if they were GET.
        const bool en_orden =
            pedido->metodo == "POST" ? responder_post(*pedido) : responder(pedido->ruta);
        // SSL_shutdown sends the TLS closing alert. Leaving it out is what lets a client see that
        // an answer was cut off.
        if (en_orden && !en_claro_) {
            SSL_shutdown(tls_.get());
        }
        // The end of the answer, for clients that read until the connection closes; the socket
        // itself is closed only when the thread is collected.
        if (en_claro_) {
            ::shutdown(fd_, SHUT_WR);
        }
        ERR_clear_error();
    }

  private:
    // Positive is a byte count; end of stream, error and timeout all come back as zero or less,
    // and callers treat them alike.
    int leer(char* destino, std::size_t cuantos) {
        if (en_claro_) {
            return static_cast<int>(::recv(fd_, destino, cuantos, 0));
        }
        return SSL_read(tls_.get(), destino, static_cast<int>(cuantos));
    }

    // May write less than asked, so answers go through `enviar`, which repeats until everything is
    // out.
    int escribir(std::string_view datos) {
        if (en_claro_) {
            return static_cast<int>(::send(fd_, datos.data(), datos.size(), MSG_NOSIGNAL));
        }
        return SSL_write(tls_.get(), datos.data(), static_cast<int>(datos.size()));
    }

    // The request line, and the body a POST announces with its length (bounded).
    std::optional<Pedido> leer_pedido() {
        // Holds the head and whatever part of the body arrived with it.
        std::string recibido;
        std::array<char, 4096> bloque{};
        const auto agregar = [&] {
            const int leidos = leer(bloque.data(), bloque.size());
            if (leidos > 0) {
                recibido.append(bloque.data(), static_cast<std::size_t>(leidos));
            }
            return leidos > 0;
        };
        // The whole buffer is searched after each read because the blank line may be split between
        // two reads.
        while (recibido.find("\r\n\r\n") == std::string::npos &&
               recibido.size() < TOPE_DEL_PEDIDO) {
            if (!agregar()) {
                return std::nullopt;
            }
        }
        // Searched again because the loop also ends when the size limit is reached without a blank
        // line.
        const auto fin_de_cabeza = recibido.find("\r\n\r\n");
        const auto primero = recibido.find(' ');
        // If no first space was found, npos + 1 wraps to 0 and this search fails as well; both
        // results are checked below.
        const auto segundo = recibido.find(' ', primero + 1);
        if (fin_de_cabeza == std::string::npos || primero == std::string::npos ||
            segundo == std::string::npos || segundo > fin_de_cabeza) {
            return std::nullopt;
        }
        // For "GET /corto HTTP/1.1" the spaces are at 3 and 10, so the method is the first 3
        // characters and the path the 6 from position 4.
        Pedido pedido{
            recibido.substr(0, primero), recibido.substr(primero + 1, segundo - primero - 1), {}};
        // A view into `recibido`, which must be parsed before further reads can move the buffer.
        const auto largo_texto = valor_de_cabecera(
            std::string_view(recibido).substr(0, fin_de_cabeza), "content-length");
        // Stays 0 when the header is missing or not a number, which means an empty body.
        std::size_t largo = 0;
        std::from_chars(largo_texto.data(), largo_texto.data() + largo_texto.size(), largo);
        if (largo > TOPE_DEL_CUERPO) {
            return std::nullopt;
        }
        // The 4 is the blank-line separator. With the head ending at 100 and a length of 50,
        // reading goes on until 154 bytes are there. The subtraction cannot wrap, since the
        // separator was found.
        while (recibido.size() - fin_de_cabeza - 4 < largo) {
            if (!agregar()) {
                return std::nullopt;
            }
        }
        // Bytes beyond the announced length are ignored, as a connection serves one request.
        pedido.cuerpo = recibido.substr(fin_de_cabeza + 4, largo);
        return pedido;
    }

    // The one POST route: a time-stamp request, answered by the caller's time-stamping service.
    bool responder_post(const Pedido& pedido) {
        if (pedido.ruta != "/sello" || !opciones_.sellar) {
            return enviar(cabecera(404, 0));
        }
        // Runs on this connection's thread, so calls from several connections may overlap.
        const auto respuesta = opciones_.sellar(pedido.cuerpo);
        return enviar(cabecera(200, respuesta.size(),
                               "Content-Type: application/timestamp-reply\r\n")) &&
               enviar(respuesta);
    }

    // Sends everything or returns false on the first write that makes no progress. Empty data
    // succeeds without a write, which matters for an empty manifest.
    bool enviar(std::string_view datos) {
        while (!datos.empty()) {
            const int escritos = escribir(datos.substr(0, std::min(datos.size(), PIEZA)));
            if (escritos <= 0) {
                return false;
            }
            datos.remove_prefix(static_cast<std::size_t>(escritos));
        }
        return true;
    }

    // Long answers ask this between pieces, so that stopping the server or reaching the deadline
    // also ends them.
    [[nodiscard]] bool seguir() const { return !parar_ && Reloj::now() < fin_; }

    // Returns whether the connection is to be closed in order.
    bool responder(const std::string& ruta) {
        const std::string relleno(Servidor::BYTES_ANUNCIADOS, 'x');
        if (ruta.starts_with("/archivos/")) {
            return enviar_archivo(ruta.substr(std::string_view("/archivos/").size()));
        }
        if (ruta == "/manifiesto") {
            // Asked anew for each request, so a test can change the behaviour while the server
            // runs.
            const auto modo =
                opciones_.modo_del_manifiesto ? opciones_.modo_del_manifiesto() : Manifiesto::texto;
            if (modo == Manifiesto::error_500) {
                return enviar(cabecera(500, 0));
            }
            if (modo == Manifiesto::atasco) {
                enviar(cabecera(200, Servidor::BYTES_ANUNCIADOS));
                esperar_a_que_se_vaya();
                return false;
            }
            const auto texto = opciones_.manifiesto ? opciones_.manifiesto() : std::string();
            return enviar(cabecera(200, texto.size(), "Content-Type: application/json\r\n")) &&
                   enviar(texto);
        }
        // "/estado/503" answers 503; "/estado/99" and "/estado/abc", which leaves 0, answer 400.
        if (ruta.starts_with("/estado/")) {
            int estado = 0;
            const auto numero = std::string_view(ruta).substr(std::string_view("/estado/").size());
            std::from_chars(numero.data(), numero.data() + numero.size(), estado);
            return enviar(cabecera(estado >= 100 && estado <= 599 ? estado : 400, 0));
        }
        // Announces a body and sends none of it. The false result then skips the TLS closing
        // alert.
        if (ruta == "/atasco") {
            enviar(cabecera(200, Servidor::BYTES_ANUNCIADOS));
            esperar_a_que_se_vaya();
            return false;
        }
        // Half of the announced body, then the socket is shut with no TLS closing alert: a broken
        // connection.
        if (ruta == "/corte") {
            enviar(cabecera(200, relleno.size()) + relleno.substr(0, relleno.size() / 2));
            ::shutdown(fd_, SHUT_RDWR);
            return false;
        }
        // The same half body as "/corte", but closed in order, so the announced length is the only
        // sign that something is missing.
        if (ruta == "/corto") {
            return enviar(cabecera(200, relleno.size()) + relleno.substr(0, relleno.size() / 2));
        }
        // The text goes straight to the socket, around the TLS session, so a TLS client receives
        // bytes that form no valid record.
        if (ruta == "/basura") {
            enviar(cabecera(200, relleno.size()));
            constexpr std::string_view BASURA = "esto no es un registro TLS\r\n";
            ::send(fd_, BASURA.data(), BASURA.size(), MSG_NOSIGNAL);
            ::shutdown(fd_, SHUT_RDWR);
            return false;
        }
        if (ruta == "/lento") {
            return enviar_lento();
        }
        if (ruta == "/troceado") {
            return enviar_troceado(opciones_.manifiesto ? opciones_.manifiesto() : std::string());
        }
        if (ruta == "/comprimido") {
            return enviar_comprimido();
        }
        if (ruta == "/goteo") {
            return enviar(cabecera(200, Servidor::BYTES_ANUNCIADOS)) && gotear();
        }
        if (ruta == "/cabeceras-lentas") {
            return cabeceras_lentas();
        }
        // With no length announced, the end of the connection marks the end of the body, so
        // reaching the limit counts as a complete answer.
        if (ruta == "/sin-fin") {
            return sin_fin("HTTP/1.1 200 Estado\r\nConnection: close\r\n\r\n", 'z', TOPE_SIN_FIN,
                           true);
        }
        // The header line is never finished, so even reaching the limit does not count as
        // complete.
        if (ruta == "/cabecera-enorme") {
            return sin_fin("HTTP/1.1 200 Estado\r\nX-Enorme: ", 'h', TOPE_DE_CABECERA_ENORME,
                           false);
        }
        if (ruta.starts_with("/a-ritmo/")) {
            return a_ritmo(ruta.substr(std::string_view("/a-ritmo/").size()));
        }
        // Points to plain http on the very port the request came in on, which on a TLS listener
        // expects a handshake.
        if (ruta == "/a-http") {
            return redirigir("http://127.0.0.1:" + std::to_string(puerto_) + "/manifiesto");
        }
        // What follows the prefix becomes the new path: "/redirige/estado/404" leads to
        // "/estado/404", and repeating the prefix makes a chain of redirects.
        if (ruta.starts_with("/redirige/")) {
            return redirigir("https://127.0.0.1:" + std::to_string(puerto_) + "/" +
                             ruta.substr(std::string_view("/redirige/").size()));
        }
        return enviar(cabecera(404, 0));
    }

    bool enviar_archivo(const std::string& nombre) {
        if (opciones_.archivos.empty() || !es_nombre_simple(nombre)) {
            return enviar(cabecera(404, 0));
        }
        const auto ruta = opciones_.archivos / nombre;
        // Taking an error code keeps a missing file or a directory from throwing; either one
        // becomes a 404.
        std::error_code error;
        const auto largo = std::filesystem::file_size(ruta, error);
        std::ifstream entrada(ruta, std::ios::binary);
        if (error || !entrada) {
            return enviar(cabecera(404, 0));
        }
        if (!enviar(cabecera(200, largo))) {
            return false;
        }
        std::string pieza(PIEZA, '\0');
        // The last read comes up short and sets the stream's failure state, which ends the loop,
        // yet its bytes still count: a file of 300000 bytes goes out as 262144 and 37856. An exact
        // multiple of the piece size ends with an empty read.
        while (seguir() && entrada) {
            entrada.read(pieza.data(), static_cast<std::streamsize>(pieza.size()));
            const auto leidos = static_cast<std::size_t>(entrada.gcount());
            if (leidos > 0 && !enviar(std::string_view(pieza).substr(0, leidos))) {
                return false;
            }
        }
        return true;
    }

    bool enviar_lento() {
        if (!enviar(cabecera(200, PIEZAS_LENTAS * BYTES_POR_PIEZA_LENTA))) {
            return false;
        }
        for (std::size_t i = 0; i < PIEZAS_LENTAS && seguir(); ++i) {
            std::this_thread::sleep_for(PAUSA_LENTA);
            // Each piece repeats its own letter, from 'a' to 'l', so a lost or swapped piece shows
            // in the body.
            if (!enviar(std::string(BYTES_POR_PIEZA_LENTA, static_cast<char>('a' + i)))) {
                return false;
            }
        }
        return true;
    }

    // `texto` in (at most) two chunks, under the transfer codings `codificaciones`.
    bool enviar_troceado(std::string_view texto, std::string_view codificaciones = "chunked") {
        std::string respuesta =
            "HTTP/1.1 200 Estado\r\nTransfer-Encoding: " + std::string(codificaciones) +
            "\r\nConnection: close\r\n\r\n";
        // A text of one byte leaves the first half empty, and an empty text leaves both.
        const auto mitad = texto.size() / 2;
        for (const auto trozo : {texto.substr(0, mitad), texto.substr(mitad)}) {
            // An empty chunk would be written with size 0, which is the mark that ends the body.
            if (!trozo.empty()) {
                std::array<char, 16> largo{};
                // Chunk sizes are hexadecimal: 30 bytes make two chunks of 15, each headed "f".
                // The 16 characters are enough for any 64-bit size.
                const auto fin = std::to_chars(largo.begin(), largo.end(), trozo.size(), 16).ptr;
                respuesta.append(largo.begin(), fin).append("\r\n").append(trozo).append("\r\n");
            }
        }
        return enviar(respuesta + "0\r\n\r\n");
    }

    // The text "comprimido" in gzip.
    bool enviar_comprimido() {
        constexpr std::array<unsigned char, 30> GZIP{0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                     0x02, 0x03, 0x4b, 0xce, 0xcf, 0x2d, 0x28, 0xca,
                                                     0xcc, 0xcd, 0x4c, 0xc9, 0x07, 0x00, 0xdc, 0x48,
                                                     0x18, 0x7d, 0x0a, 0x00, 0x00, 0x00};
        // The length is given explicitly because the data contains zero bytes. The codings are
        // named in the order applied, with chunked last.
        return enviar_troceado(
            std::string_view(reinterpret_cast<const char*>(GZIP.data()), GZIP.size()),
            "gzip, chunked");
    }

    // One byte per pause, for as long as the client stays.
    bool gotear() {
        // Stops at the announced length, so a client patient enough receives a complete body.
        for (std::size_t i = 0; i < Servidor::BYTES_ANUNCIADOS && seguir(); ++i) {
            std::this_thread::sleep_for(PAUSA_DEL_GOTEO);
            if (!enviar("x")) {
                return false;
            }
        }
        return true;
    }

    // A status line, then one more header line per pause, never the blank line that ends them.
    bool cabeceras_lentas() {
        if (!enviar("HTTP/1.1 200 Estado\r\n")) {
            return false;
        }
        for (std::size_t i = 0; seguir(); ++i) {
            std::this_thread::sleep_for(PAUSA_DE_CABECERA);
            if (!enviar("X-Relleno-" + std::to_string(i) + ": x\r\n")) {
                return false;
            }
        }
        // Reached on a stop or at the deadline, with the head still unfinished, so the close is
        // not an orderly one.
        return false;
    }

    // `cabeza`, then `relleno` as fast as the client takes it, up to `tope` bytes: a body without
    // a length, or a header line, that does not end. Returns whether the answer was complete.
    bool sin_fin(std::string_view cabeza, char relleno, std::uint64_t tope, bool completa) {
        if (!enviar(cabeza)) {
            return false;
        }
        // One piece is sent over and over, so memory use stays the same however much goes out. The
        // 64 GiB limit is 262144 pieces, the 256 MiB one 1024.
        const std::string pieza(PIEZA, relleno);
        for (std::uint64_t enviados = 0; enviados < tope && seguir(); enviados += pieza.size()) {
            if (!enviar(pieza)) {
                return false;
            }
        }
        return completa;
    }

    // "BYTES/NOMBRE": the file NOMBRE at BYTES per second, a real link that is slow but steady.
    bool a_ritmo(std::string_view resto) {
        // Without a slash the name ends up empty, which the check on simple names refuses; a rate
        // that is not a number stays 0 and is refused too.
        const auto barra = resto.find('/');
        std::size_t por_segundo = 0;
        const auto cifras = resto.substr(0, barra);
        std::from_chars(cifras.data(), cifras.data() + cifras.size(), por_segundo);
        const std::string nombre(barra == std::string_view::npos ? "" : resto.substr(barra + 1));
        // The file is read whole before the head is sent, so the announced length matches the
        // bytes even if the file changes meanwhile.
        std::string texto;
        if (por_segundo == 0 || opciones_.archivos.empty() || !es_nombre_simple(nombre) ||
            !leer_servido(nombre, texto)) {
            return enviar(cabecera(404, 0));
        }
        if (!enviar(cabecera(200, texto.size()))) {
            return false;
        }
        // At 100000 bytes per second a step of 50 ms carries 5000. The minimum of 1 keeps low
        // rates moving: 10 per second would round down to 0 and never finish, and goes at up to 20
        // instead.
        const std::size_t por_paso = std::max<std::size_t>(
            1, por_segundo * static_cast<std::size_t>(PASO_DEL_RITMO.count()) / 1000);
        std::string_view falta = texto;
        while (!falta.empty() && seguir()) {
            std::this_thread::sleep_for(PASO_DEL_RITMO);
            const auto pieza = falta.substr(0, std::min(por_paso, falta.size()));
            if (!enviar(pieza)) {
                return false;
            }
            falta.remove_prefix(pieza.size());
        }
        return true;
    }

    // Expects a name that `es_nombre_simple` has accepted; the caller's condition tests that
    // first.
    bool leer_servido(const std::string& nombre, std::string& texto) const {
        std::ifstream entrada(opciones_.archivos / nombre, std::ios::binary);
        if (!entrada) {
            return false;
        }
        texto.assign(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
        return !entrada.bad();
    }

    bool redirigir(const std::string& destino) {
        return enviar(cabecera(302, 0, "Location: " + destino + "\r\n"));
    }

    // Silence until the client hangs up, the server stops or its lifetime ends.
    void esperar_a_que_se_vaya() const {
        while (seguir()) {
            pollfd vigilado{fd_, POLLIN, 0};
            // A hang-up makes the socket readable, so any event ends the wait, including further
            // bytes from the client. A result of 0 is the timeout, after which the stop flag and
            // deadline are looked at again.
            if (::poll(&vigilado, 1, PASO_MS) != 0) {
                return;
            }
        }
    }

    // Borrowed from the `Conexion` entry, which stays in the list until this thread has been
    // joined.
    int fd_;
    Tls tls_;
    // Kept apart from `tls_` because that is null both on the plain port and when the session
    // could not be created.
    bool en_claro_;
    std::uint16_t puerto_;
    const Opciones& opciones_;
    const std::atomic<bool>& parar_;
    Reloj::time_point fin_;
};

// A null `contexto` marks the plain listener. `puerto` is the wanted port before binding, 0 for
// any, and the port taken afterwards.
struct Escucha {
    Descriptor fd;
    ContextoTls contexto{nullptr, &SSL_CTX_free};
    std::uint16_t puerto = 0;
};

// Its thread keeps a reference to it, so it must not move: the list gives it a fixed address, and
// the atomic member rules out copies and moves.
struct Conexion {
    Descriptor fd;
    std::atomic<bool> terminada{false};
    std::thread hilo;
};

}  // namespace

// Kept on the heap so that the pointers and references held by the threads stay valid.
struct Servidor::Estado {
    Opciones opciones;
    Reloj::time_point fin;
    // The first four follow the order of `identidades` in the constructor, and `puerto` uses the
    // `Certificado` value as an index, so these orders must agree. The last is the plain listener.
    std::array<Escucha, 5> escuchas;
    // Written by `detener` to wake the acceptor at once rather than at its next timeout.
    Descriptor despertador{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::atomic<bool> parar{false};
    // Has no lock: only the acceptor thread changes the list while it runs, and `detener` touches
    // it after joining that thread.
    std::list<Conexion> conexiones;
    std::thread aceptador;

    void aceptar_en_bucle() {
        // An exception leaving a thread's function would end the process.
        try {
            vigilar_escuchas();
        } catch (...) {
            // Out of threads or memory: the server stops taking connections.
        }
        // Also set when the lifetime simply runs out, which tells the connections still running to
        // finish.
        parar = true;
    }

    void vigilar_escuchas() {
        // One slot per listener, at the same index, plus a last one for the wake-up descriptor.
        std::array<pollfd, std::tuple_size_v<decltype(escuchas)> + 1> vigilados{};
        for (std::size_t i = 0; i < escuchas.size(); ++i) {
            vigilados.at(i) = pollfd{escuchas.at(i).fd.fd(), POLLIN, 0};
        }
        vigilados.back() = pollfd{despertador.fd(), POLLIN, 0};
        while (!parar && Reloj::now() < fin) {
            // A timeout or an interrupted call leads back to the loop condition, which is where
            // stop and deadline are checked.
            if (::poll(vigilados.data(), vigilados.size(), PASO_MS) <= 0) {
                continue;
            }
            // The wake-up descriptor needs no handling here: the flag is set before it is written,
            // so the loop condition ends the loop.
            for (std::size_t i = 0; i < escuchas.size(); ++i) {
                if ((vigilados.at(i).revents & POLLIN) != 0) {
                    aceptar(escuchas.at(i));
                }
            }
        }
    }

    void aceptar(Escucha& escucha) {
        Descriptor cliente(::accept4(escucha.fd.fd(), nullptr, nullptr, SOCK_CLOEXEC));
        // The client may have left between the poll and this call; that is no reason to stop the
        // server.
        if (cliente.fd() < 0) {
            return;
        }
        // Done before counting, so that finished connections do not use up the limit.
        recoger_terminadas();
        if (conexiones.size() >= MAXIMO_DE_CONEXIONES) {
            return;
        }
        auto& conexion = conexiones.emplace_back();
        // Must happen before the thread starts, since the thread reads it without any lock.
        conexion.fd = std::move(cliente);
        conexion.hilo = std::thread([this, &conexion, &escucha] {
            try {
                Atencion(conexion.fd.fd(), escucha.contexto.get(), escucha.puerto, opciones, parar,
                         fin)
                    .atender();
            } catch (...) {
                // A connection that fails ends alone; the server goes on.
            }
            ERR_clear_error();
            // Comes last, so that a join made after seeing the flag has almost nothing to wait
            // for.
            conexion.terminada = true;
        });
    }

    void recoger_terminadas() {
        for (auto it = conexiones.begin(); it != conexiones.end();) {
            if (it->terminada) {
                // Destroying a thread object that is still joinable would end the process, so the
                // join comes before the erase.
                it->hilo.join();
                it = conexiones.erase(it);
            } else {
                ++it;
            }
        }
    }

    void detener() {
        // Set before the wake-up is written, so that the acceptor finds it as soon as it wakes.
        parar = true;
        const std::uint64_t uno = 1;
        static_cast<void>(::write(despertador.fd(), &uno, sizeof uno));
        if (aceptador.joinable()) {
            // From here on no connection can be added, and the list belongs to this thread.
            aceptador.join();
        }
        // Shutting the sockets releases threads blocked in a read or a write. All are shut before
        // the first join, so the connections wind down together instead of one after another.
        for (auto& conexion : conexiones) {
            ::shutdown(conexion.fd.fd(), SHUT_RDWR);
        }
        for (auto& conexion : conexiones) {
            conexion.hilo.join();
        }
        // The entries go only after their threads have ended, because those use the descriptors
        // until then.
        conexiones.clear();
    }
};

// Returns once every port is bound. A failure on the way throws before the acceptor thread exists,
// so there is no thread to stop.
Servidor::Servidor(const Autoridad& autoridad, Opciones opciones)
    : estado_(std::make_unique<Estado>()) {
    ignorar_sigpipe();
    estado_->opciones = std::move(opciones);
    // The lifetime counts from here and so includes the time spent making certificates.
    estado_->fin = Reloj::now() + estado_->opciones.vida;
    const std::vector<std::string> local{"127.0.0.1", "localhost"};
    // The second comes from an authority created here and then discarded, so a client that trusts
    // only `autoridad` has no basis to accept it. The third is validly issued, but for a name that
    // is not the loopback host.
    const std::array<Identidad, 4> identidades{
        autoridad.emitir(local), Autoridad::crear("Autoridad ajena").emitir(local),
        autoridad.emitir({"otro.example"}), autoridad.emitir(local, true)};
    for (std::size_t i = 0; i < identidades.size(); ++i) {
        auto& escucha = estado_->escuchas.at(i);
        // The first listener can present any of the four identities, as the options ask; the
        // others keep the one at their own index.
        const std::size_t identidad =
            i == 0 ? static_cast<std::size_t>(estado_->opciones.certificado_del_puerto) : i;
        escucha.contexto = contexto_de(identidades.at(identidad));
        // Only the first listener can have a fixed port; the others take any free one.
        escucha.puerto = i == 0 ? estado_->opciones.puerto : 0;
        escucha.fd = escuchar_en_loopback(escucha.puerto);
    }
    // Its context stays null, which makes `Atencion` speak plain HTTP.
    auto& en_claro = estado_->escuchas.back();
    en_claro.fd = escuchar_en_loopback(en_claro.puerto);
    exigir(estado_->despertador.fd() >= 0, "eventfd");
    // Started last, because the thread reads the options, listeners and deadline without a lock.
    estado_->aceptador = std::thread([estado = estado_.get()] { estado->aceptar_en_bucle(); });
}

// Blocks until the acceptor and the connection threads have ended, including a pause or an options
// callback they may be in.
Servidor::~Servidor() {
    estado_->detener();
}

// Gives the port actually bound, even when 0 was asked for.
std::uint16_t Servidor::puerto(Certificado certificado) const {
    return estado_->escuchas.at(static_cast<std::size_t>(certificado)).puerto;
}

std::string Servidor::url(std::string_view ruta, Certificado certificado) const {
    return "https://127.0.0.1:" + std::to_string(puerto(certificado)) + std::string(ruta);
}

std::string Servidor::url_en_claro(std::string_view ruta) const {
    return "http://127.0.0.1:" + std::to_string(estado_->escuchas.back().puerto) +
           std::string(ruta);
}

}  // namespace servidor_https_prueba
