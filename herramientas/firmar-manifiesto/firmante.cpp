/*
 * Signs JSON documents with an Ed25519 private key through OpenSSL. A signer made from a PEM file
 * and one made from a new key pair pass the same check of the key type, so the later methods can
 * count on public keys of 32 bytes and signatures of 64. To build an envelope, the content is
 * serialized, those bytes are signed, the signature is encoded in base64, and both are serialized
 * together.
 */
#include "herramientas/firmar-manifiesto/firmante.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>

#include "vendrasil_comun/sobre.h"

namespace herramientas::firmante {

struct Firmante::Clave {
    struct Liberar {
        void operator()(EVP_PKEY* clave) const { EVP_PKEY_free(clave); }
    };
    std::unique_ptr<EVP_PKEY, Liberar> privada;
};

namespace {

struct CerrarArchivo {
    void operator()(std::FILE* archivo) const { std::fclose(archivo); }
};
struct LiberarContexto {
    void operator()(EVP_MD_CTX* contexto) const { EVP_MD_CTX_free(contexto); }
};

std::shared_ptr<const Firmante::Clave> de_ed25519(EVP_PKEY* leida, const std::string& origen) {
    auto clave = std::make_shared<Firmante::Clave>();
    // Ownership is taken before the checks, so a key of another type is freed when the exception
    // leaves.
    clave->privada.reset(leida);
    // A failed read or key generation leaves entries in OpenSSL's error queue for the thread; they
    // are dropped so that later calls do not find them.
    ERR_clear_error();
    if (!clave->privada || EVP_PKEY_get_id(clave->privada.get()) != EVP_PKEY_ED25519) {
        throw NoSePudoFirmar(origen + " no es una clave privada Ed25519");
    }
    return clave;
}

std::shared_ptr<const Firmante::Clave> leer_pem(const std::filesystem::path& ruta) {
    const std::unique_ptr<std::FILE, CerrarArchivo> archivo(std::fopen(ruta.c_str(), "rb"));
    if (!archivo) {
        throw NoSePudoFirmar("no se pudo abrir la clave privada " + ruta.string());
    }
    // A file that holds no readable key gives null here, which de_ed25519() turns into the
    // exception.
    return de_ed25519(PEM_read_PrivateKey(archivo.get(), nullptr, nullptr, nullptr), ruta.string());
}

}  // namespace

std::string codificar_base64(std::string_view bytes) {
    // Base64 takes 4 characters for every 3 bytes begun, and EVP_EncodeBlock adds a closing NUL:
    // 32 bytes need 4 * 11 + 1 = 45, and the resize below leaves 44.
    std::string texto(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int largo = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(texto.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
    texto.resize(static_cast<std::size_t>(largo));
    return texto;
}

Firmante::Firmante(const std::filesystem::path& clave_privada) : clave_(leer_pem(clave_privada)) {}

Firmante::Firmante(std::shared_ptr<const Clave> clave) : clave_(std::move(clave)) {}

Firmante Firmante::con_clave_nueva() {
    return Firmante(de_ed25519(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), "la clave nueva"));
}

std::string Firmante::clave_publica_b64() const {
    std::string publica(32, '\0');
    std::size_t largo = publica.size();
    if (EVP_PKEY_get_raw_public_key(
            clave_->privada.get(), reinterpret_cast<unsigned char*>(publica.data()), &largo) != 1 ||
        largo != publica.size()) {
        ERR_clear_error();
        throw NoSePudoFirmar("OpenSSL no dio la clave pública");
    }
    return codificar_base64(publica);
}

std::string Firmante::firmar(std::string_view bytes) const {
    const std::unique_ptr<EVP_MD_CTX, LiberarContexto> contexto(EVP_MD_CTX_new());
    std::string firma(64, '\0');
    std::size_t largo = firma.size();
    // Ed25519 hashes internally, so no digest is named and the whole message goes in one call. The
    // chain stops at the first step that fails, a null context included.
    const bool hecha =
        contexto &&
        EVP_DigestSignInit(contexto.get(), nullptr, nullptr, nullptr, clave_->privada.get()) == 1 &&
        EVP_DigestSign(contexto.get(), reinterpret_cast<unsigned char*>(firma.data()), &largo,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
    ERR_clear_error();
    if (!hecha || largo != 64) {
        throw NoSePudoFirmar("OpenSSL no pudo firmar");
    }
    return firma;
}

std::string Firmante::sobre_firmado(const nlohmann::json& contenido) const {
    // The signature covers the serialized content alone, not the envelope around it.
    const std::string firma =
        codificar_base64(firmar(vendrasil_comun::sobre::serializar(contenido)));
    return vendrasil_comun::sobre::serializar({{"contenido", contenido}, {"firma", firma}});
}

}  // namespace herramientas::firmante
