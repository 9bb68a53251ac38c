#include "vendrasil_comun/openssl.h"

#include <string>

#include "plataforma/biblioteca_dinamica.h"

namespace vendrasil_comun::openssl {
namespace {

namespace biblioteca_dinamica = plataforma::biblioteca_dinamica;

// libssl, and libcrypto under it: the ABI the project is built against (OpenSSL 3).
constexpr const char* BIBLIOTECA = "libssl.so.3";

Funciones cargar() {
    biblioteca_dinamica::Carga biblioteca(
        BIBLIOTECA, "OpenSSL", [](const std::string& mensaje) { throw NoSeCargo(mensaje); });
    Funciones f{};
// One token gives both the symbol looked up and the field filled, so the two cannot drift apart. A
// field added to Funciones needs its own line here; without one it stays null, because `f` starts
// zeroed.
#define VENDRASIL_TOMAR(nombre) biblioteca.tomar(#nombre, f.nombre)
    VENDRASIL_TOMAR(ERR_clear_error);
    VENDRASIL_TOMAR(ERR_peek_last_error);
    VENDRASIL_TOMAR(BIO_new);
    VENDRASIL_TOMAR(BIO_s_mem);
    VENDRASIL_TOMAR(BIO_new_mem_buf);
    VENDRASIL_TOMAR(BIO_ctrl);
    VENDRASIL_TOMAR(BIO_free);
    VENDRASIL_TOMAR(PEM_read_bio_X509);
    VENDRASIL_TOMAR(X509_free);
    VENDRASIL_TOMAR(X509_get_subject_name);
    VENDRASIL_TOMAR(X509_NAME_print_ex);
    VENDRASIL_TOMAR(X509_get_default_cert_file);
    VENDRASIL_TOMAR(X509_STORE_new);
    VENDRASIL_TOMAR(X509_STORE_free);
    VENDRASIL_TOMAR(X509_STORE_add_cert);
    VENDRASIL_TOMAR(X509_STORE_set_flags);
    VENDRASIL_TOMAR(EVP_PKEY_new_raw_public_key);
    VENDRASIL_TOMAR(EVP_PKEY_free);
    VENDRASIL_TOMAR(EVP_MD_CTX_new);
    VENDRASIL_TOMAR(EVP_MD_CTX_free);
    VENDRASIL_TOMAR(EVP_DigestVerifyInit);
    VENDRASIL_TOMAR(EVP_DigestVerify);
    VENDRASIL_TOMAR(EVP_sha256);
    VENDRASIL_TOMAR(EVP_DigestInit_ex);
    VENDRASIL_TOMAR(EVP_DigestUpdate);
    VENDRASIL_TOMAR(EVP_DigestFinal_ex);
    VENDRASIL_TOMAR(SSL_CTX_set_cert_store);
    VENDRASIL_TOMAR(SSL_CTX_set_verify);
#undef VENDRASIL_TOMAR
    // The pointers outlive `biblioteca`, so they are good only while the library stays mapped
    // after that object is gone.
    return f;
}

}  // namespace

const Funciones& funciones() {
    // A load that throws leaves the object unmade, so the next call tries again.
    static const Funciones cargadas = cargar();
    return cargadas;
}

}  // namespace vendrasil_comun::openssl
