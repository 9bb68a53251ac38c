/*
 * Loads root certificates from PEM text and turns them into OpenSSL stores. `crear` tries the
 * bundle beside the executable and falls back to the system's roots; both texts go through
 * `Contexto::desde_pem`, which accepts a text whole or raises. A Contexto keeps its certificates
 * in a shared constant list, from which `crear_almacen` builds a new store at each call. OpenSSL's
 * error queue belongs to the thread, so the code clears it around its own reads of it.
 */
#include "vendrasil_comun/confianza.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <stdexcept>
#include <system_error>

#include "plataforma/archivo.h"
#include "plataforma/ejecutable.h"

namespace vendrasil_comun::confianza {
namespace {

using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using Almacen = std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)>;

// Paths go between quotes so that a log's privacy filter knows where they end.
std::string citada(const std::filesystem::path& ruta) {
    return "\"" + ruta.string() + "\"";
}

// The system error is reworded to carry the path, because `crear` passes this text on to
// `al_faltar_paquete`.
std::string leer_texto(const std::filesystem::path& ruta) {
    try {
        return plataforma::Archivo::para_leer(ruta).leer_todo();
    } catch (const std::system_error& error) {
        throw std::runtime_error("no se puede leer " + citada(ruta) + " (" +
                                 error.code().message() + ")");
    }
}

// The end of a PEM text shows as "no start line"; anything else in the error queue is damage.
bool fin_limpio_del_pem() {
    const unsigned long error = ERR_peek_last_error();
    return error == 0 ||
           (ERR_GET_LIB(error) == ERR_LIB_PEM && ERR_GET_REASON(error) == PEM_R_NO_START_LINE);
}

std::string sujeto(X509* certificado) {
    const Bio salida(BIO_new(BIO_s_mem()), &BIO_free);
    // Without the ESC_MSB flag a letter such as "Ñ" stays readable instead of coming out as
    // "\C3\91".
    if (!salida || X509_NAME_print_ex(salida.get(), X509_get_subject_name(certificado), 0,
                                      XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0) {
        return {};
    }
    char* datos = nullptr;
    // `datos` points into the BIO's own memory and has no terminator, hence the copy by length
    // before `salida` is freed.
    const long largo = BIO_get_mem_data(salida.get(), &datos);
    return largo > 0 ? std::string(datos, static_cast<std::size_t>(largo)) : std::string();
}

// The roots of the system's store. On Linux that is the bundle OpenSSL was built to trust.
std::string raices_de_la_plataforma() {
    return leer_texto(X509_get_default_cert_file());
}

}  // namespace

Contexto::Contexto(std::shared_ptr<const Certificados> certificados)
    : certificados_(std::move(certificados)) {}

Contexto Contexto::desde_pem(std::string_view pem, const std::string& origen) {
    // The BIO reads `pem` in place without copying it, so the text must outlive `entrada`.
    const Bio entrada(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    if (!entrada) {
        throw std::bad_alloc();
    }
    auto certificados = std::make_shared<Certificados>();
    ERR_clear_error();
    // A null result means either the end or a damaged certificate; only the error queue tells them
    // apart.
    while (X509* certificado = PEM_read_bio_X509(entrada.get(), nullptr, nullptr, nullptr)) {
        certificados->emplace_back(certificado, &X509_free);
    }
    // Must be read before the queue is cleared, which wipes the evidence.
    const bool limpio = fin_limpio_del_pem();
    ERR_clear_error();
    if (!limpio) {
        throw std::runtime_error(origen + " tiene un certificado dañado");
    }
    // A text without certificates ends as cleanly as a full one, so it needs its own check.
    if (certificados->empty()) {
        throw std::runtime_error(origen + " no contiene ningún certificado");
    }
    return Contexto(std::move(certificados));
}

std::vector<std::string> Contexto::raices() const {
    std::vector<std::string> sujetos;
    sujetos.reserve(certificados_->size());
    for (const auto& certificado : *certificados_) {
        // `sujeto` gives an empty text when it fails, so the list keeps one entry per root.
        sujetos.push_back(sujeto(certificado.get()));
    }
    return sujetos;
}

std::size_t Contexto::cantidad_de_raices() const {
    return certificados_->size();
}

// The caller owns the store and frees it with X509_STORE_free; null means failure. The store holds
// its own references to the certificates, so it may outlive this object.
X509_STORE* Contexto::crear_almacen() const {
    Almacen almacen(X509_STORE_new(), &X509_STORE_free);
    if (!almacen) {
        return nullptr;
    }
    for (const auto& certificado : *certificados_) {
        if (X509_STORE_add_cert(almacen.get(), certificado.get()) != 1) {
            // The same root twice in a bundle is harmless; any other refusal is not.
            const unsigned long error = ERR_peek_last_error();
            if (ERR_GET_REASON(error) != X509_R_CERT_ALREADY_IN_HASH_TABLE) {
                ERR_clear_error();
                return nullptr;
            }
        }
    }
    ERR_clear_error();
    // PARTIAL_CHAIN lets a chain end at any certificate in the store, self-signed or not;
    // TRUSTED_FIRST looks in the store before the certificates the peer sent.
    X509_STORE_set_flags(almacen.get(), X509_V_FLAG_X509_STRICT | X509_V_FLAG_PARTIAL_CHAIN |
                                            X509_V_FLAG_TRUSTED_FIRST);
    return almacen.release();
}

std::filesystem::path paquete_junto_al_ejecutable() {
    auto ruta = plataforma::carpeta_del_ejecutable() / "cacert.pem";
    if (!std::filesystem::is_regular_file(ruta)) {
        throw std::runtime_error("no se encuentra " + citada(ruta));
    }
    return ruta;
}

Contexto crear(const Fuentes& fuentes) {
    // Locating, reading and parsing share one handler, so a damaged or empty bundle leads to the
    // system's roots just as a missing one does.
    try {
        const auto ruta =
            fuentes.localizar_paquete ? fuentes.localizar_paquete() : paquete_junto_al_ejecutable();
        return Contexto::desde_pem(leer_texto(ruta), citada(ruta));
    } catch (const std::exception& error) {
        if (fuentes.al_faltar_paquete) {
            fuentes.al_faltar_paquete(error.what());
        }
    }
    // Outside the handler: if the system's roots fail too, the error reaches the caller.
    const auto sistema =
        fuentes.raices_del_sistema ? fuentes.raices_del_sistema() : raices_de_la_plataforma();
    return Contexto::desde_pem(sistema, "el almacén de certificados del sistema");
}

}  // namespace vendrasil_comun::confianza
