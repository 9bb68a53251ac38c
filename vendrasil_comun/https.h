#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string>

#include "vendrasil_comun/confianza.h"
#include "vendrasil_comun/errores.h"

// The HTTPS engine behind every opener of the family: one GET over https only (redirections
// included), the server verified against a trust context, the body streamed as it arrives.
namespace vendrasil_comun::https {

// The address could not be reached, the TLS handshake failed, the answer was malformed or too
// large, or the connection broke before the end of the body. Its message is the Spanish reason
// for the user; the HTTP client's own words travel in the chained cause (std::throw_with_nested):
// an ErrorTls when the server is not trusted, a DetalleDelCliente otherwise.
class ErrorDeConexion : public Error {
  public:
    ErrorDeConexion(const std::string& url, std::string razon);

    [[nodiscard]] const std::string& razon() const { return razon_; }

  private:
    std::string razon_;
};

// The server answered with a status other than success.
class ErrorHttp : public ErrorDeConexion {
  public:
    ErrorHttp(const std::string& url, long estado);

    [[nodiscard]] long estado() const { return estado_; }

  private:
    long estado_;
};

// Connecting or one wait for data took longer than the time-out, the whole answer took longer
// than its deadline, or it arrived more slowly than the minimum rate.
class TiempoAgotado : public Error {
  public:
    using Error::Error;
};

// What the HTTP client said about a failure, in its own (English) words: the technical log's
// business, never the user's. It is chained as the cause of the error the user sees.
class DetalleDelCliente : public Error {
  public:
    using Error::Error;
};

// A failure of the TLS layer: the server's certificate or name did not verify, the handshake
// failed, or the encrypted stream broke while the body was read.
class ErrorTls : public Error {
  public:
    using Error::Error;
};

// Whether a failure is a TLS one, either itself or as the cause of a connection error: a server
// that is not trusted, as opposed to a plain lack of connection.
[[nodiscard]] bool es_fallo_tls(const std::exception& error);

// The message of `error` followed by those of its chained causes, each in brackets: the line the
// technical log keeps of a failure whose message alone the user sees.
[[nodiscard]] std::string con_causas(const std::exception& error);

// A readable byte stream that releases what it holds when it goes.
class Flujo {
  public:
    Flujo() = default;
    virtual ~Flujo() = default;
    Flujo(const Flujo&) = delete;
    Flujo& operator=(const Flujo&) = delete;
    Flujo(Flujo&&) = default;
    Flujo& operator=(Flujo&&) = default;

    // The next bytes, at most `maximo` of them; empty once the stream is exhausted.
    [[nodiscard]] virtual std::string leer(std::size_t maximo) = 0;

    // Everything left.
    [[nodiscard]] std::string leer_todo();
};

// An open response of a successful request. Leaving its scope closes the connection.
class Respuesta final : public Flujo {
  public:
    struct Transferencia;

    explicit Respuesta(std::unique_ptr<Transferencia> transferencia);
    ~Respuesta() override;
    Respuesta(Respuesta&&) noexcept;
    Respuesta& operator=(Respuesta&&) noexcept;

    // The body as it arrives; the time-out bounds each wait for data, not the whole body.
    // ErrorDeConexion when the connection breaks, ErrorTls when the encrypted stream does.
    [[nodiscard]] std::string leer(std::size_t maximo) override;

    // The final HTTP status (always a success).
    [[nodiscard]] long estado() const;

  private:
    std::unique_ptr<Transferencia> transferencia_;
};

// How long a transfer may take, in seconds and bytes per second. Every wait for data is bounded
// by `espera`, so a server that sends nothing at all is left soon; the other two bound a server
// that keeps the connection alive with a trickle: `plazo_total` the whole answer (for small
// bodies), `ritmo_minimo` the bytes received in each stretch of `ventana` seconds (for large
// ones, where a slow but real link must still get through). Zero leaves either off.
struct Limites {
    double espera = 8;
    double plazo_total = 0;
    double ritmo_minimo = 0;
    double ventana = 30;
};

// Opens `url` with a GET that adds no header and sends no body, trusting exactly the roots of
// `contexto`, and returns once the final response's headers are in. `timeout` (seconds, > 0)
// bounds connecting and each wait for data. Redirections are followed to https addresses only.
// One attempt, no retries.
[[nodiscard]] Respuesta abrir(const std::string& url, double timeout,
                              const confianza::Contexto& contexto);

// The same under all the limits of `limites` (its `espera` > 0), which hold from the request to
// the end of the body.
[[nodiscard]] Respuesta abrir(const std::string& url, const Limites& limites,
                              const confianza::Contexto& contexto);

}  // namespace vendrasil_comun::https
