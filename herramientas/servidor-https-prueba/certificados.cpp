/*
 * Makes a certificate authority and the server certificates it signs with OpenSSL, and hands them
 * around as PEM text. An Autoridad holds only its Identidad, obtained from crear or, through
 * cargar, from a folder that guardar filled; emitir parses that PEM again on each call, so no
 * OpenSSL object outlives a function. Both kinds of certificate start in esqueleto, then get
 * issuer, extensions and signature in that order, because the signature covers what was set before
 * it. OpenSSL failures go through exigir and end as std::runtime_error.
 */
#include "herramientas/servidor-https-prueba/certificados.h"

#include <arpa/inet.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace servidor_https_prueba {
namespace {

using Clave = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificado = std::unique_ptr<X509, decltype(&X509_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using Extension = std::unique_ptr<X509_EXTENSION, decltype(&X509_EXTENSION_free)>;
using Numero = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

constexpr long UNA_HORA = 3600;
constexpr long TREINTA_DIAS = 30L * 24 * UNA_HORA;

// Reports the oldest entry of the thread's OpenSSL error queue, then empties the queue so that a
// later failure does not show a leftover reason.
[[noreturn]] void fallar(const std::string& que) {
    const unsigned long error = ERR_get_error();
    std::string detalle = que;
    if (error != 0) {
        detalle += ": ";
        detalle += ERR_reason_error_string(error) != nullptr ? ERR_reason_error_string(error) : "";
    }
    ERR_clear_error();
    throw std::runtime_error(detalle);
}

void exigir(bool correcto, const std::string& que) {
    if (!correcto) {
        fallar(que);
    }
}

Clave clave_nueva() {
    Clave clave(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    exigir(clave != nullptr, "no se pudo generar la clave");
    return clave;
}

Bio memoria() {
    Bio bio(BIO_new(BIO_s_mem()), &BIO_free);
    exigir(bio != nullptr, "sin memoria");
    return bio;
}

// The pointer leads into the BIO's own buffer, which has no closing NUL, so the text is copied by
// length and before the BIO is freed.
std::string texto_de(BIO* bio) {
    char* datos = nullptr;
    const long largo = BIO_get_mem_data(bio, &datos);
    return std::string(datos, static_cast<std::size_t>(largo));
}

std::string pem_de(X509* certificado) {
    auto bio = memoria();
    exigir(PEM_write_bio_X509(bio.get(), certificado) == 1, "no se pudo escribir el certificado");
    return texto_de(bio.get());
}

// No cipher is given, so the key comes out unencrypted and clave_de can read it without a
// password.
std::string pem_de(EVP_PKEY* clave) {
    auto bio = memoria();
    exigir(PEM_write_bio_PrivateKey(bio.get(), clave, nullptr, nullptr, 0, nullptr, nullptr) == 1,
           "no se pudo escribir la clave");
    return texto_de(bio.get());
}

Certificado certificado_de(const std::string& pem) {
    // The BIO reads `pem` in place without copying it, so the text must outlive it.
    const Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    Certificado certificado(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
    exigir(certificado != nullptr, "certificado ilegible");
    return certificado;
}

Clave clave_de(const std::string& pem) {
    const Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    Clave clave(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    exigir(clave != nullptr, "clave ilegible");
    return clave;
}

// The context tells OpenSSL where to take derived values from: "hash" uses the key of
// `certificado`, "keyid" the identifier of `emisor`. A leading "critical," in `valor` sets the
// critical flag. X509_add_ext stores a copy, so the local extension is still freed here.
void poner_extension(X509* certificado, X509* emisor, int nid, const std::string& valor) {
    X509V3_CTX contexto;
    X509V3_set_ctx(&contexto, emisor, certificado, nullptr, nullptr, 0);
    const Extension extension(X509V3_EXT_conf_nid(nullptr, &contexto, nid, valor.c_str()),
                              &X509_EXTENSION_free);
    exigir(extension != nullptr && X509_add_ext(certificado, extension.get(), -1) == 1,
           "no se pudo poner la extensión " + valor);
}

// A version-3 certificate for `clave`, valid from an hour ago for thirty days (or, `caducado`,
// from thirty days ago until an hour ago), with a random serial number and the common name
// `nombre`.
Certificado esqueleto(EVP_PKEY* clave, const std::string& nombre, bool caducado = false) {
    // Offsets in seconds from now. Starting an hour back keeps a fresh certificate valid for a
    // peer whose clock runs a little behind.
    const long desde = caducado ? -TREINTA_DIAS : -UNA_HORA;
    const long hasta = caducado ? -UNA_HORA : TREINTA_DIAS;
    Certificado certificado(X509_new(), &X509_free);
    exigir(certificado != nullptr, "sin memoria");
    const Numero serie(BN_new(), &BN_free);
    // 63 bits fit in eight bytes and leave the sign bit of the encoded integer clear.
    exigir(serie != nullptr && BN_rand(serie.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
               BN_to_ASN1_INTEGER(serie.get(), X509_get_serialNumber(certificado.get())) != nullptr,
           "no se pudo dar un número de serie");
    // The name belongs to the certificate and is not freed here. X509_set_pubkey takes its own
    // reference to the key, so the caller keeps ownership of `clave`.
    X509_NAME* sujeto = X509_get_subject_name(certificado.get());
    exigir(X509_set_version(certificado.get(), X509_VERSION_3) == 1 &&
               X509_gmtime_adj(X509_getm_notBefore(certificado.get()), desde) != nullptr &&
               X509_gmtime_adj(X509_getm_notAfter(certificado.get()), hasta) != nullptr &&
               X509_set_pubkey(certificado.get(), clave) == 1 &&
               X509_NAME_add_entry_by_txt(sujeto, "O", MBSTRING_UTF8,
                                          reinterpret_cast<const unsigned char*>("Pruebas"), -1, -1,
                                          0) == 1 &&
               X509_NAME_add_entry_by_txt(sujeto, "CN", MBSTRING_UTF8,
                                          reinterpret_cast<const unsigned char*>(nombre.c_str()),
                                          -1, -1, 0) == 1,
           "no se pudo armar el certificado");
    return certificado;
}

bool es_ipv4(const std::string& nombre) {
    in_addr direccion{};
    return ::inet_pton(AF_INET, nombre.c_str(), &direccion) == 1;
}

std::string nombres_alternativos(const std::vector<std::string>& nombres) {
    std::string lista;
    for (const auto& nombre : nombres) {
        lista +=
            (lista.empty() ? "" : ",") + std::string(es_ipv4(nombre) ? "IP:" : "DNS:") + nombre;
    }
    return lista;
}

void escribir(const std::filesystem::path& ruta, const std::string& texto, mode_t modo) {
    std::ofstream salida(ruta, std::ios::binary | std::ios::trunc);
    salida << texto;
    // Closing before the test flushes the buffer, so a full disk shows in the stream's state.
    // chmod then sets the exact mode, whatever the umask or a previous file had.
    salida.close();
    if (!salida || ::chmod(ruta.c_str(), modo) != 0) {
        throw std::runtime_error("no se pudo escribir " + ruta.string());
    }
}

std::string leer(const std::filesystem::path& ruta) {
    std::ifstream entrada(ruta, std::ios::binary);
    if (!entrada) {
        throw std::runtime_error("no se pudo leer " + ruta.string());
    }
    std::ostringstream texto;
    texto << entrada.rdbuf();
    return texto.str();
}

}  // namespace

Autoridad::Autoridad(Identidad identidad) : identidad_(std::move(identidad)) {}

Autoridad Autoridad::crear(const std::string& nombre) {
    const auto clave = clave_nueva();
    const auto certificado = esqueleto(clave.get(), nombre);
    // Issuer and subject are the same name, and the key that signs is the certificate's own: this
    // is a self-signed root.
    exigir(X509_set_issuer_name(certificado.get(), X509_get_subject_name(certificado.get())) == 1,
           "no se pudo poner el emisor");
    poner_extension(certificado.get(), certificado.get(), NID_basic_constraints,
                    "critical,CA:TRUE");
    poner_extension(certificado.get(), certificado.get(), NID_key_usage,
                    "critical,keyCertSign,cRLSign");
    poner_extension(certificado.get(), certificado.get(), NID_subject_key_identifier, "hash");
    // Copies the subject key identifier added just before, since the certificate is its own
    // issuer; with "always", OpenSSL fails if that identifier is not there yet.
    poner_extension(certificado.get(), certificado.get(), NID_authority_key_identifier,
                    "keyid:always");
    // X509_sign returns the length of the signature, not 1, hence the comparison with zero.
    exigir(X509_sign(certificado.get(), clave.get(), EVP_sha256()) > 0, "no se pudo firmar");
    return Autoridad(Identidad{pem_de(certificado.get()), pem_de(clave.get())});
}

Autoridad Autoridad::cargar(const std::filesystem::path& carpeta) {
    Identidad identidad{leer(carpeta / "ca.pem"), leer(carpeta / "ca.key")};
    // Both texts are parsed and the results dropped, so that an unreadable file fails on loading
    // and not at the first emitir.
    static_cast<void>(certificado_de(identidad.certificado));
    static_cast<void>(clave_de(identidad.clave));
    return Autoridad(std::move(identidad));
}

void Autoridad::guardar(const std::filesystem::path& carpeta) const {
    std::filesystem::create_directories(carpeta);
    escribir(carpeta / "ca.key", identidad_.clave, 0600);
    escribir(carpeta / "ca.pem", identidad_.certificado, 0644);
}

Identidad Autoridad::emitir(const std::vector<std::string>& nombres, bool caducado) const {
    const auto emisor = certificado_de(identidad_.certificado);
    const auto clave_emisor = clave_de(identidad_.clave);
    // Each certificate gets a key of its own; the authority's key is used only to sign.
    const auto clave = clave_nueva();
    const auto certificado =
        esqueleto(clave.get(), nombres.empty() ? "servidor" : nombres.front(), caducado);
    exigir(X509_set_issuer_name(certificado.get(), X509_get_subject_name(emisor.get())) == 1,
           "no se pudo poner el emisor");
    poner_extension(certificado.get(), emisor.get(), NID_basic_constraints, "critical,CA:FALSE");
    poner_extension(certificado.get(), emisor.get(), NID_key_usage, "critical,digitalSignature");
    // Limits the certificate to the server side of TLS.
    poner_extension(certificado.get(), emisor.get(), NID_ext_key_usage, "serverAuth");
    poner_extension(certificado.get(), emisor.get(), NID_subject_key_identifier, "hash");
    poner_extension(certificado.get(), emisor.get(), NID_authority_key_identifier, "keyid:always");
    poner_extension(certificado.get(), emisor.get(), NID_subject_alt_name,
                    nombres_alternativos(nombres));
    exigir(X509_sign(certificado.get(), clave_emisor.get(), EVP_sha256()) > 0, "no se pudo firmar");
    // The PEM holds the server's certificate alone, without the authority's, together with the
    // server's new key.
    return Identidad{pem_de(certificado.get()), pem_de(clave.get())};
}

}  // namespace servidor_https_prueba
