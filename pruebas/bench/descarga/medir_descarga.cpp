// medir_descarga CA_PEM URL SHA256 CARPETA [hub|kit]: one verified download of an installer into
// CARPETA through the shared download, as the hub makes it (default) or as the update kit does,
// under the installers' limits and trusting only the authority in CA_PEM. It is what
// pruebas/bench/descarga.sh times against curl.
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "hub/nucleo/instalador.h"
#include "plataforma/archivo.h"
#include "vendrasil_comun/actualizacion.h"
#include "vendrasil_comun/confianza.h"
#include "vendrasil_comun/descarga.h"
#include "vendrasil_comun/errores.h"
#include "vendrasil_comun/https.h"

namespace {

namespace https = vendrasil_comun::https;

// Fills a published entry by hand instead of reading one from a manifest: only the address and the
// digest come from the command line, and the other fields just complete the structure.
std::string por_el_hub(const vendrasil_comun::confianza::Contexto& contexto, const char* url,
                       const char* sha256, const char* carpeta) {
    const hub::nucleo::manifiesto::Publicada publicada{.clave = "medida",
                                                       .version = "1.0.0",
                                                       .url = url,
                                                       .sha256 = sha256,
                                                       .tamano = 0,
                                                       .novedades = ""};
    return hub::nucleo::instalador::descargar(
               publicada,
               {.destino = carpeta,
                .abrir_url =
                    [&](const std::string& direccion, double timeout) {
                        // The hub's hook supplies a timeout and expects a pointer, so the
                        // installer limits are built here from that timeout and the response is
                        // moved to the heap. The context is captured by reference; it belongs to
                        // main and outlives the call.
                        return std::make_unique<https::Respuesta>(https::abrir(
                            direccion, vendrasil_comun::descarga::limites_del_instalador(timeout),
                            contexto));
                    }})
        .string();
}

std::string por_el_kit(const vendrasil_comun::confianza::Contexto& contexto, const char* url,
                       const char* sha256, const char* carpeta) {
    namespace actualizacion = vendrasil_comun::actualizacion;
    const actualizacion::Novedad novedad{
        .producto = "medida", .version = "1.0.0", .url = url, .sha256 = sha256};
    // Unlike the hub's hook, the kit's passes complete limits and takes the response by value, so
    // this opener adds only the context that decides which authority is trusted.
    const auto ruta = actualizacion::detalle::descargar(
        novedad, std::filesystem::path(carpeta),
        {.abrir = [&](const std::string& direccion, const https::Limites& limites) {
            return https::abrir(direccion, limites, contexto);
        }});
    // The kit reports failure as an empty result. Turning it into an exception gives both routes
    // the same ending in main: a message on standard error and exit code 1.
    if (!ruta) {
        throw std::runtime_error("el kit no bajó el archivo");
    }
    return ruta->string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::cerr << "uso: medir_descarga CA_PEM URL SHA256 CARPETA [hub|kit]\n";
        return 2;
    }
    try {
        const auto contexto = vendrasil_comun::confianza::Contexto::desde_pem(
            plataforma::Archivo::para_leer(argv[1]).leer_todo(), argv[1]);
        // The count is tested first because with four arguments argc is 5 and argv[5] is a null
        // pointer, which must not reach string_view.
        const bool kit = argc == 6 && std::string_view(argv[5]) == "kit";
        // Both functions share one signature, so the conditional can choose between them and a
        // single call serves either route.
        std::cout << (kit ? por_el_kit : por_el_hub)(contexto, argv[2], argv[3], argv[4]) << '\n';
        return 0;
    } catch (const std::exception& error) {
        std::cerr << vendrasil_comun::texto_de_error(error);
        return 1;
    }
}
