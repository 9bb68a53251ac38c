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

// The address could not be reached, the TLS handshake failed, or the connection broke before
// the end of the body. When the server's certificate does not verify, the cause chained to it
// (std::throw_with_nested) is an ErrorTls.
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

// Connecting, or one wait for data, took longer than the time-out.
class TiempoAgotado : public Error {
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

// Opens `url` with a GET that adds no header and sends no body, trusting exactly the roots of
// `contexto`, and returns once the final response's headers are in. `timeout` (seconds, > 0)
// bounds connecting and each wait for data. Redirections are followed to https addresses only.
// One attempt, no retries.
[[nodiscard]] Respuesta abrir(const std::string& url, double timeout,
                              const confianza::Contexto& contexto);

}  // namespace vendrasil_comun::https
