#include "hub/nucleo/autoactualizacion.h"

#include <exception>

#include "plataforma/procesos.h"

namespace hub::nucleo::autoactualizacion {
namespace {

std::vector<std::string> orden_de(const std::filesystem::path& archivo) {
    std::vector<std::string> orden{archivo.string()};
    orden.insert(orden.end(), ORDENES.begin(), ORDENES.end());
    return orden;
}

std::filesystem::path descargado_y_revisado(const manifiesto::Publicada& publicada,
                                            const OpcionesPreparar& opciones) {
    auto archivo = instalador::descargar(
        publicada, {.destino = opciones.carpeta, .abrir_url = opciones.abrir_url});
    try {
        instalador::revisar_binario(archivo);
    } catch (...) {
        // A refused installer is not left behind for someone to run by hand.
        instalador::quitar(archivo, !opciones.carpeta);
        throw;
    }
    return archivo;
}

}  // namespace

std::optional<manifiesto::Publicada> pendiente(const std::vector<manifiesto::Publicada>& publicadas,
                                               std::string_view version_actual) {
    for (const auto& publicada : publicadas) {
        if (publicada.clave == CLAVE) {
            if (manifiesto::hay_novedad(version_actual, publicada.version)) {
                return publicada;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::filesystem::path preparar(const manifiesto::Publicada& publicada,
                               const OpcionesPreparar& opciones) {
    std::filesystem::path archivo;
    try {
        archivo = descargado_y_revisado(publicada, opciones);
    } catch (const instalador::NoSeInstalo& error) {
        std::throw_with_nested(NoSePudoActualizar(error.what()));
    } catch (const std::exception& error) {
        std::throw_with_nested(NoSePudoActualizar(
            std::string("no se pudo preparar la actualización: ") + error.what()));
    }
    const auto orden = orden_de(archivo);
    try {
        if (opciones.correr) {
            opciones.correr(orden);
        } else {
            (void)plataforma::iniciar_desprendido(orden);
        }
    } catch (...) {
        // An installer that did not start will not run later either, and nothing else would
        // ever remove it from the temporary folder made for it; a folder of the caller's keeps
        // what it was given.
        if (!opciones.carpeta) {
            instalador::quitar(archivo, true);
        }
        throw;
    }
    return archivo;
}

}  // namespace hub::nucleo::autoactualizacion
