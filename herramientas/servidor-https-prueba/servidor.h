#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "herramientas/servidor-https-prueba/certificados.h"

// A small HTTPS server for tests, on 127.0.0.1 only. It answers one GET per connection and has
// routes for the faults a download must survive:
//   /archivos/NOMBRE   the file NOMBRE of the served folder (no sub-folders)
//   /manifiesto        the manifest text, or the fault chosen for it (stall, status 500)
//   /estado/N          an empty answer with the HTTP status N (404, 500...)
//   /atasco            headers announcing a body, then silence until the client leaves
//   /corte             half the announced body, then the connection drops without a TLS close
//   /corto             fewer bytes than announced, then an orderly close
//   /basura            headers, then bytes that are not TLS on the raw socket
//   /lento             a body that trickles in small pieces, each well within a short time-out
//   /troceado          the manifest text in two chunks (transfer coding chunked)
//   /comprimido        a body in the transfer coding gzip, which no client asked for
//   /goteo             headers announcing a body, then one byte every 200 ms
//   /cabeceras-lentas  a status line, then one more header line every 100 ms, without end
//   /sin-fin           a body without a length that never ends
//   /cabecera-enorme   one header line that never ends
//   /a-ritmo/B/NOMBRE  the file NOMBRE of the served folder at B bytes per second
//   /a-http            a redirection to an http:// address of this server
//   /redirige/RESTO    a redirection to https://127.0.0.1:PUERTO/RESTO
//   POST /sello        a time-stamp request (RFC 3161) handed to `sellar`, whose answer is sent
// It listens on five ports: one with a certificate for 127.0.0.1 and localhost issued by the
// given authority, one with such a certificate from a foreign authority, one whose certificate
// is issued by the given authority for another host name, one whose certificate from the given
// authority has expired, and one in plain HTTP, as
// time-stamping services speak. Every wait is bounded and
// the server stops by itself when its lifetime ends, or when the object goes.
namespace servidor_https_prueba {

// Which certificate a port presents.
enum class Certificado { valido, ca_ajena, otro_nombre, caducado };

// What /manifiesto does at a request: answer the manifest text, stall after its headers until the
// client leaves, or answer the status 500.
enum class Manifiesto { texto, atasco, error_500 };

struct Opciones {
    // The folder served under /archivos/; none serves nothing there.
    std::filesystem::path archivos{};
    // The body of /manifiesto, asked at every request.
    std::function<std::string()> manifiesto{};
    // What /manifiesto does, asked at every request; empty answers the text.
    std::function<Manifiesto()> modo_del_manifiesto{};
    // The port of the valid certificate; 0 takes any free one (the other two always do).
    std::uint16_t puerto = 0;
    // The certificate that port presents in truth: a foreign authority's plays, on the address a
    // client was built for, a server that is not the maker's.
    Certificado certificado_del_puerto = Certificado::valido;
    // Answers a time-stamp request with the service's reply; none answers 404.
    std::function<std::string(const std::string&)> sellar{};
    // How long the server lives at most.
    std::chrono::seconds vida{300};
};

class Servidor {
  public:
    Servidor(const Autoridad& autoridad, Opciones opciones);
    ~Servidor();
    Servidor(const Servidor&) = delete;
    Servidor& operator=(const Servidor&) = delete;
    Servidor(Servidor&&) = delete;
    Servidor& operator=(Servidor&&) = delete;

    [[nodiscard]] std::uint16_t puerto(Certificado certificado = Certificado::valido) const;

    // https://127.0.0.1:PUERTO followed by `ruta` (which begins with "/").
    [[nodiscard]] std::string url(std::string_view ruta,
                                  Certificado certificado = Certificado::valido) const;

    // http://127.0.0.1:PUERTO of the plain port followed by `ruta`.
    [[nodiscard]] std::string url_en_claro(std::string_view ruta) const;

    // The body size that /atasco, /corte, /corto and /basura announce.
    static constexpr std::size_t BYTES_ANUNCIADOS = 131072;

  private:
    struct Estado;
    std::unique_ptr<Estado> estado_;
};

}  // namespace servidor_https_prueba
