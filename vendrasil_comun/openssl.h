#pragma once

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include "vendrasil_comun/errores.h"

// OpenSSL, loaded by the first digest, signature check, certificate or TLS connection instead of
// with the program: a window paints without mapping it.
namespace vendrasil_comun::openssl {

// The functions of libssl and libcrypto the foundation calls, with OpenSSL's own signatures and
// names.
struct Funciones {
    decltype(&::ERR_clear_error) ERR_clear_error;
    decltype(&::ERR_peek_last_error) ERR_peek_last_error;
    decltype(&::BIO_new) BIO_new;
    decltype(&::BIO_s_mem) BIO_s_mem;
    decltype(&::BIO_new_mem_buf) BIO_new_mem_buf;
    decltype(&::BIO_ctrl) BIO_ctrl;
    decltype(&::BIO_free) BIO_free;
    decltype(&::PEM_read_bio_X509) PEM_read_bio_X509;
    decltype(&::X509_free) X509_free;
    decltype(&::X509_get_subject_name) X509_get_subject_name;
    decltype(&::X509_NAME_print_ex) X509_NAME_print_ex;
    decltype(&::X509_get_default_cert_file) X509_get_default_cert_file;
    decltype(&::X509_STORE_new) X509_STORE_new;
    decltype(&::X509_STORE_free) X509_STORE_free;
    decltype(&::X509_STORE_add_cert) X509_STORE_add_cert;
    decltype(&::X509_STORE_set_flags) X509_STORE_set_flags;
    decltype(&::EVP_PKEY_new_raw_public_key) EVP_PKEY_new_raw_public_key;
    decltype(&::EVP_PKEY_free) EVP_PKEY_free;
    decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new;
    decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free;
    decltype(&::EVP_DigestVerifyInit) EVP_DigestVerifyInit;
    decltype(&::EVP_DigestVerify) EVP_DigestVerify;
    decltype(&::EVP_sha256) EVP_sha256;
    decltype(&::EVP_DigestInit_ex) EVP_DigestInit_ex;
    decltype(&::EVP_DigestUpdate) EVP_DigestUpdate;
    decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex;
    decltype(&::SSL_CTX_set_cert_store) SSL_CTX_set_cert_store;
    decltype(&::SSL_CTX_set_verify) SSL_CTX_set_verify;
};

// The library could not be loaded or lacks a function; the message says which, in the dynamic
// loader's own words after the colon.
class NoSeCargo : public Error {
  public:
    using Error::Error;
};

// OpenSSL's functions, the libraries loaded by the first call of the process (from any thread)
// and kept until it ends. NoSeCargo when that fails; the next call tries again.
[[nodiscard]] const Funciones& funciones();

}  // namespace vendrasil_comun::openssl
