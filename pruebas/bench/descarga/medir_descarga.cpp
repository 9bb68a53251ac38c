// medir_descarga CA_PEM URL SHA256 CARPETA: one verified download of an installer into CARPETA,
// through the hub's download and the HTTPS engine, trusting only the authority in CA_PEM. It is
// what pruebas/bench/descarga.sh times against curl piped to sha256sum.
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "hub/nucleo/instalador.h"
#include "plataforma/archivo.h"
#include "vendrasil_comun/confianza.h"
#include "vendrasil_comun/errores.h"
#include "vendrasil_comun/https.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "uso: medir_descarga CA_PEM URL SHA256 CARPETA\n";
        return 2;
    }
    try {
        namespace https = vendrasil_comun::https;
        const auto contexto = vendrasil_comun::confianza::Contexto::desde_pem(
            plataforma::Archivo::para_leer(argv[1]).leer_todo(), argv[1]);
        const hub::nucleo::manifiesto::Publicada publicada{.clave = "medida",
                                                           .version = "1.0.0",
                                                           .url = argv[2],
                                                           .sha256 = argv[3],
                                                           .tamano = 0,
                                                           .novedades = ""};
        const auto ruta = hub::nucleo::instalador::descargar(
            publicada,
            {.destino = argv[4], .abrir_url = [&](const std::string& url, double timeout) {
                 return std::make_unique<https::Respuesta>(https::abrir(url, timeout, contexto));
             }});
        std::cout << ruta.string() << '\n';
        return 0;
    } catch (const std::exception& error) {
        std::cerr << vendrasil_comun::texto_de_error(error);
        return 1;
    }
}
