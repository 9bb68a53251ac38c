#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The roots a TLS client trusts when it authenticates a server: the bundle shipped beside the
// executable or, when that cannot be loaded, the roots of the system's store. A client without
// roots, or one that does not verify, cannot be built from here.
namespace vendrasil_comun::confianza {

// The trust anchors of one TLS client. Immutable; copies share the certificates.
class Contexto {
  public:
    // Parses every certificate of a PEM text. `origen` names the text in error messages.
    // std::runtime_error when the text holds no certificate or a damaged one.
    [[nodiscard]] static Contexto desde_pem(std::string_view pem, const std::string& origen);

    // The subject of each trusted root, in the order of the bundle.
    [[nodiscard]] std::vector<std::string> raices() const;
    [[nodiscard]] std::size_t cantidad_de_raices() const;

    // Makes these roots the only anchors of a fresh OpenSSL store, with strict X.509 checks and
    // a chain accepted as soon as it reaches one of them. The caller owns the store.
    [[nodiscard]] X509_STORE* crear_almacen() const;

  private:
    using Certificados = std::vector<std::shared_ptr<X509>>;
    explicit Contexto(std::shared_ptr<const Certificados> certificados);

    std::shared_ptr<const Certificados> certificados_;
};

// Where trust comes from. Every member left empty means the real facility.
struct Fuentes {
    // The path of the shipped bundle; by default cacert.pem beside the executable.
    std::function<std::filesystem::path()> localizar_paquete{};
    // The PEM text of the system store's roots, used only when the bundle cannot be loaded.
    std::function<std::string()> raices_del_sistema{};
    // Told why the bundle could not be loaded, just before falling back; by default nobody.
    std::function<void(const std::string& motivo)> al_faltar_paquete{};
};

// A new context at every call, nothing cached: the bundle when it loads, else the system's roots.
// A failure to load the system's roots reaches the caller.
[[nodiscard]] Contexto crear(const Fuentes& fuentes = {});

// cacert.pem beside the executable; std::runtime_error when it is not there.
[[nodiscard]] std::filesystem::path paquete_junto_al_ejecutable();

}  // namespace vendrasil_comun::confianza
