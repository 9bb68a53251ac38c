/*
 * Lets a test make real HTTPS requests without outside certificates. A freshly created authority
 * is handed to the server, and its PEM certificate becomes the client's trust context. A request
 * turns a path and a choice of certificate into a server URL, then opens it with that context.
 */
#pragma once

#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "herramientas/servidor-https-prueba/servidor.h"
#include "vendrasil_comun/confianza.h"
#include "vendrasil_comun/https.h"

namespace pruebas {

// Reproducible bytes for bodies that must arrive unchanged.
inline std::string bytes_al_azar(std::size_t cuantos, unsigned semilla) {
    // The generator is local and seeded by the caller, so equal arguments give equal bytes within
    // one build, whatever was generated before.
    std::mt19937 generador(semilla);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string texto(cuantos, '\0');
    for (auto& c : texto) {
        c = static_cast<char>(byte(generador));
    }
    return texto;
}

// The loopback HTTPS server with an authority of its own, made for one test, and a client
// context that trusts that authority and nothing else.
class RedDePrueba {
  public:
    using Certificado = servidor_https_prueba::Certificado;

    // The server and the context are both built from autoridad_, which therefore has to be
    // initialised first.
    explicit RedDePrueba(servidor_https_prueba::Opciones opciones = {})
        : autoridad_(servidor_https_prueba::Autoridad::crear("Autoridad de pruebas")),
          servidor_(autoridad_, std::move(opciones)),
          contexto_(vendrasil_comun::confianza::Contexto::desde_pem(
              autoridad_.identidad().certificado, "la autoridad de pruebas")) {}

    [[nodiscard]] const std::string& autoridad_pem() const {
        return autoridad_.identidad().certificado;
    }
    [[nodiscard]] const vendrasil_comun::confianza::Contexto& contexto() const { return contexto_; }
    [[nodiscard]] std::string url(std::string_view ruta,
                                  Certificado certificado = Certificado::valido) const {
        return servidor_.url(ruta, certificado);
    }
    // Asking for a certificate other than the default changes only the URL; the trust context
    // stays the same.
    [[nodiscard]] vendrasil_comun::https::Respuesta abrir(
        std::string_view ruta, double timeout = 5.0,
        Certificado certificado = Certificado::valido) const {
        return vendrasil_comun::https::abrir(url(ruta, certificado), timeout, contexto_);
    }

  private:
    // Declaration order sets the construction order: keep the authority above the two members that
    // use it. Destruction runs in reverse, so the authority outlives the server.
    servidor_https_prueba::Autoridad autoridad_;
    servidor_https_prueba::Servidor servidor_;
    vendrasil_comun::confianza::Contexto contexto_;
};

}  // namespace pruebas
