#include "hub/nucleo/instalador.h"

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "hub/nucleo/red.h"
#include "plataforma/archivo.h"
#include "plataforma/entorno.h"

namespace hub::nucleo::instalador {
namespace {

constexpr std::size_t CARACTERES_CITADOS = 16;

// SHA-256 of everything fed to it, in order.
class Resumen {
  public:
    Resumen() : contexto_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
        if (!contexto_ || EVP_DigestInit_ex(contexto_.get(), EVP_sha256(), nullptr) != 1) {
            throw std::runtime_error("no se pudo iniciar el cálculo de SHA-256");
        }
    }

    void agregar(std::string_view bytes) {
        if (EVP_DigestUpdate(contexto_.get(), bytes.data(), bytes.size()) != 1) {
            throw std::runtime_error("falló el cálculo de SHA-256");
        }
    }

    // The digest as 64 lower-case hexadecimal characters.
    std::string hexadecimal() {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digesto{};
        unsigned int largo = 0;
        if (EVP_DigestFinal_ex(contexto_.get(), digesto.data(), &largo) != 1) {
            throw std::runtime_error("falló el cálculo de SHA-256");
        }
        constexpr std::string_view CIFRAS = "0123456789abcdef";
        std::string texto;
        for (unsigned int i = 0; i < largo; ++i) {
            texto += CIFRAS[digesto.at(i) >> 4U];
            texto += CIFRAS[digesto.at(i) & 0x0FU];
        }
        return texto;
    }

  private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> contexto_;
};

// The part of a published entry that goes into a file name must stay a plain name: no folder
// separators, no way up, no drive or stream marker.
void exigir_nombre_simple(std::string_view parte, const std::string& cual) {
    constexpr std::string_view PROHIBIDOS("/\\:\0", 4);
    if (parte.find_first_of(PROHIBIDOS) != std::string_view::npos ||
        parte.find("..") != std::string_view::npos) {
        throw NoSeInstalo("La " + cual +
                          " publicada no sirve para nombrar el instalador: no puede llevar /, \\, "
                          ".., : ni caracteres nulos. No se descarga.");
    }
}

// The first `cuantos` characters of a UTF-8 text, never cutting one in half.
std::string primeros(std::string_view texto, std::size_t cuantos) {
    std::size_t fin = 0;
    for (std::size_t vistos = 0; fin < texto.size(); ++fin) {
        const bool empieza_caracter = (static_cast<unsigned char>(texto[fin]) & 0xC0U) != 0x80U;
        if (empieza_caracter && vistos++ == cuantos) {
            break;
        }
    }
    return std::string(texto.substr(0, fin));
}

std::filesystem::path carpeta_temporal_nueva() {
    const auto temporal = plataforma::carpeta_temporal();
    std::filesystem::create_directories(temporal);
    // mkdtemp makes the folder readable by its owner alone.
    std::string plantilla = (temporal / "vendrasil-XXXXXX").string();
    if (::mkdtemp(plantilla.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(),
                                "no se pudo crear una carpeta en " + temporal.string());
    }
    return plantilla;
}

std::unique_ptr<vendrasil_comun::https::Flujo> abrir_con_la_red(const std::string& url,
                                                                double timeout) {
    return std::make_unique<red::Respuesta>(red::abrir(url, timeout));
}

// The stream is opened before the file exists, so an unreachable server leaves nothing behind;
// the file is closed before the stream is released.
void bajar(const AbrirUrl& abrir_url, const std::string& url, const std::filesystem::path& ruta,
           Resumen& resumen) {
    auto flujo = abrir_url(url, static_cast<double>(manifiesto::ESPERA_SEGUNDOS));
    if (!flujo) {
        throw std::logic_error("el abridor no devolvió ningún flujo");
    }
    auto archivo = plataforma::Archivo::para_escribir(ruta);
    for (auto pieza = flujo->leer(PIEZA_BYTES); !pieza.empty(); pieza = flujo->leer(PIEZA_BYTES)) {
        resumen.agregar(pieza);
        archivo.anexar(pieza);
    }
    archivo.cerrar();
    flujo.reset();
}

}  // namespace

std::filesystem::path descargar(const manifiesto::Publicada& publicada,
                                const OpcionesDescarga& opciones) {
    exigir_nombre_simple(publicada.clave, "clave");
    exigir_nombre_simple(publicada.version, "versión");
    const AbrirUrl abrir_url = opciones.abrir_url ? opciones.abrir_url : abrir_con_la_red;
    const auto carpeta = opciones.destino ? *opciones.destino : carpeta_temporal_nueva();
    std::filesystem::create_directories(carpeta);
    auto ruta = carpeta / (publicada.clave + "-" + publicada.version + ".exe");

    Resumen resumen;
    try {
        bajar(abrir_url, publicada.url, ruta, resumen);
    } catch (...) {
        // A failure to remove the partial file is what the caller gets instead.
        std::filesystem::remove(ruta);
        throw;
    }
    const auto llegado = resumen.hexadecimal();
    if (llegado != publicada.sha256) {
        std::filesystem::remove(ruta);
        throw NoSeInstalo("lo que se bajó no es lo que el manifiesto dice: se esperaba " +
                          primeros(publicada.sha256, CARACTERES_CITADOS) + "… y llegó " +
                          primeros(llegado, CARACTERES_CITADOS) + "…. No se ejecuta.");
    }
    return ruta;
}

}  // namespace hub::nucleo::instalador
