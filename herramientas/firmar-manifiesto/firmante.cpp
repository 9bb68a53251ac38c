#include "herramientas/firmar-manifiesto/firmante.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>

#include "vendrasil_comun/sobre.h"

namespace herramientas::firmante {
namespace {

struct CerrarArchivo {
    void operator()(std::FILE* archivo) const { std::fclose(archivo); }
};
struct LiberarClave {
    void operator()(EVP_PKEY* clave) const { EVP_PKEY_free(clave); }
};
struct LiberarContexto {
    void operator()(EVP_MD_CTX* contexto) const { EVP_MD_CTX_free(contexto); }
};

std::unique_ptr<EVP_PKEY, LiberarClave> clave_privada_de(const std::filesystem::path& ruta) {
    const std::unique_ptr<std::FILE, CerrarArchivo> archivo(std::fopen(ruta.c_str(), "rb"));
    if (!archivo) {
        throw NoSePudoFirmar("no se pudo abrir la clave privada " + ruta.string());
    }
    std::unique_ptr<EVP_PKEY, LiberarClave> clave(
        PEM_read_PrivateKey(archivo.get(), nullptr, nullptr, nullptr));
    ERR_clear_error();
    if (!clave || EVP_PKEY_get_id(clave.get()) != EVP_PKEY_ED25519) {
        throw NoSePudoFirmar(ruta.string() + " no es una clave privada Ed25519 en formato PEM");
    }
    return clave;
}

}  // namespace

std::string codificar_base64(std::string_view bytes) {
    std::string texto(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int largo = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(texto.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
    texto.resize(static_cast<std::size_t>(largo));
    return texto;
}

std::string firmar(std::string_view bytes, const std::filesystem::path& clave_privada) {
    const auto clave = clave_privada_de(clave_privada);
    const std::unique_ptr<EVP_MD_CTX, LiberarContexto> contexto(EVP_MD_CTX_new());
    std::string firma(64, '\0');
    std::size_t largo = firma.size();
    const bool hecha =
        contexto &&
        EVP_DigestSignInit(contexto.get(), nullptr, nullptr, nullptr, clave.get()) == 1 &&
        EVP_DigestSign(contexto.get(), reinterpret_cast<unsigned char*>(firma.data()), &largo,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
    ERR_clear_error();
    if (!hecha || largo != 64) {
        throw NoSePudoFirmar("OpenSSL no pudo firmar con " + clave_privada.string());
    }
    return firma;
}

std::string sobre_firmado(const nlohmann::json& contenido,
                          const std::filesystem::path& clave_privada) {
    const std::string firma =
        codificar_base64(firmar(vendrasil_comun::sobre::serializar(contenido), clave_privada));
    return vendrasil_comun::sobre::serializar({{"contenido", contenido}, {"firma", firma}});
}

}  // namespace herramientas::firmante
