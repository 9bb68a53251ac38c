#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include "herramientas/servidor-https-prueba/servidor.h"
#include "plataforma/procesos.h"
#include "pruebas/apoyo/apoyo.h"
#include "vendrasil_comun/firma.h"

namespace pruebas {

// An RFC 3161 time-stamping service of our own on loopback: the test server's plain HTTP port
// hands each request to `openssl ts -reply`, which answers with the test time-stamping
// certificate. Signing then asks for its stamp through the same option as with the real service,
// and no network beyond 127.0.0.1 is needed. The helper gets the environment the signing tool
// gets, without the certificate's password.
class ServicioDeSellos {
  public:
    // `certificados`: the folder holding sello.pem, sello.key and ca.pem.
    explicit ServicioDeSellos(std::filesystem::path certificados)
        : certificados_(std::move(certificados)),
          autoridad_(servidor_https_prueba::Autoridad::crear("Autoridad del sellado")),
          servidor_(autoridad_,
                    {.sellar = [this](const std::string& consulta) { return sellar(consulta); }}) {
        escribir_archivo(carpeta_ / "serie", "01\n");
        escribir_archivo(carpeta_ / "tsa.cnf",
                         "[ tsa ]\n"
                         "default_tsa = sellos\n"
                         "[ sellos ]\n"
                         "serial = " +
                             (carpeta_ / "serie").string() +
                             "\n"
                             "crypto_device = builtin\n"
                             "signer_digest = sha256\n"
                             "default_policy = 1.3.6.1.4.1.99999.1\n"
                             "digests = sha1, sha256, sha384, sha512\n"
                             "accuracy = secs:1\n"
                             "ess_cert_id_alg = sha256\n");
    }

    [[nodiscard]] std::string url() const { return servidor_.url_en_claro("/sello"); }

  private:
    std::string sellar(const std::string& consulta) {
        const auto numero = std::to_string(pedidos_++);
        const auto pregunta = carpeta_ / ("consulta-" + numero + ".tsq");
        const auto respuesta = carpeta_ / ("respuesta-" + numero + ".tsr");
        escribir_archivo(pregunta, consulta);
        const auto fin = plataforma::ejecutar(
            {"openssl", "ts", "-reply", "-config", (carpeta_ / "tsa.cnf").string(), "-queryfile",
             pregunta.string(), "-signer", (certificados_ / "sello.pem").string(), "-inkey",
             (certificados_ / "sello.key").string(), "-chain", (certificados_ / "ca.pem").string(),
             "-out", respuesta.string()},
            {.entorno = vendrasil_comun::firma::entorno_sin_clave(), .capturar = true});
        return fin.codigo == 0 ? leer_archivo(respuesta) : std::string();
    }

    std::filesystem::path certificados_;
    CarpetaTemporal carpeta_;
    std::atomic<int> pedidos_{0};
    servidor_https_prueba::Autoridad autoridad_;
    servidor_https_prueba::Servidor servidor_;
};

}  // namespace pruebas
