/*
 * Runs the diagnosis and the windowless installation, writing what happens to the stream it is
 * given. The diagnosis gathers the registry report, the installed keys and the certificate report
 * into one JSON object, prints it and saves it. The installation reads the manifest, picks the
 * entry with the requested key, hands it to instalador::poner and turns the outcome into an exit
 * status. Failures caught on the way become printed sentences.
 */
#include "hub/nucleo/consola.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "hub/nucleo/bitacora.h"
#include "hub/nucleo/consulta.h"
#include "hub/nucleo/diagnostico.h"
#include "hub/nucleo/instalado.h"
#include "hub/nucleo/instalador.h"
#include "hub/nucleo/red.h"
#include "plataforma/interrupcion.h"
#include "vendrasil_comun/confianza.h"
#include "vendrasil_comun/errores.h"

namespace hub::nucleo::consola {

namespace confianza = vendrasil_comun::confianza;

nlohmann::ordered_json _como_se_verifica_el_servidor() {
    // These starting values are what remains if every later step fails, so the three keys are
    // present in any case.
    nlohmann::ordered_json informe{{"certifi", false}, {"raices", 0}, {"archivo", ""}};
    try {
        informe["raices"] = red::contexto().cantidad_de_raices();
        // The flag is raised only once the bundle has been located; if that throws, it stays false
        // and the count is taken again below.
        const auto paquete = confianza::paquete_junto_al_ejecutable();
        informe["certifi"] = true;
        informe["archivo"] = std::filesystem::absolute(paquete).string();
    } catch (const std::exception& error) {
        informe["error"] = vendrasil_comun::nombre_de_tipo(error) + ": " + error.what();
        try {
            // The locator throws on purpose, so the context has to be made without the bundle and
            // the count shows what is left.
            const auto del_sistema =
                confianza::crear({.localizar_paquete = []() -> std::filesystem::path {
                    throw std::runtime_error("sin paquete");
                }});
            informe["raices"] = del_sistema.cantidad_de_raices();
        } catch (...) {
            // The count stays as it was.
        }
    }
    return informe;
}

int _diagnostico(std::ostream& salida) {
    nlohmann::ordered_json informe = instalado::como_json(instalado::diagnostico());
    nlohmann::ordered_json claves = nlohmann::ordered_json::array();
    for (const auto& puesta : instalado::instaladas()) {
        claves.push_back(puesta.clave());
    }
    informe["instaladas"] = claves;
    informe["red"] = _como_se_verifica_el_servidor();
    // The text is made before saving, so a disk failure still leaves the whole report on screen.
    // Filesystem errors derive from std::system_error and are caught here too.
    const std::string texto = diagnostico::como_texto(informe);
    try {
        const auto archivo = diagnostico::guardar(informe);
        salida << texto << "\n\nGuardado en:\n" << archivo.string() << '\n';
    } catch (const std::system_error& error) {
        salida << texto << "\n\n(no se pudo guardar el archivo: " << error.what() << ")\n";
    }
    salida.flush();
    return 0;
}

int _instalar(const std::string& clave, std::ostream& salida) {
    std::vector<manifiesto::Publicada> publicadas;
    try {
        publicadas = consulta::publicadas();
    } catch (const std::exception& error) {
        salida << "no se pudo leer el manifiesto: " << error.what() << std::endl;
        return 1;
    }
    // The key is compared exactly, without the trimming and lower-casing of catalogo::por_clave.
    const auto it = std::find_if(publicadas.begin(), publicadas.end(),
                                 [&](const auto& publicada) { return publicada.clave == clave; });
    if (it == publicadas.end()) {
        std::vector<std::string> claves;
        claves.reserve(publicadas.size());
        for (const auto& publicada : publicadas) {
            claves.push_back(publicada.clave);
        }
        // Sorted so that the list reads the same whatever the manifest's order.
        std::sort(claves.begin(), claves.end());
        salida << "el manifiesto no publica «" << clave << "». Publica: ";
        for (std::size_t i = 0; i < claves.size(); ++i) {
            salida << (i == 0 ? "" : ", ") << claves[i];
        }
        salida << std::endl;
        return 1;
    }
    // std::endl flushes, so this line is visible before the long wait of the download.
    salida << "instalando " << clave << ' ' << it->version << " desde " << it->url << std::endl;
    instalador::Resultado resultado;
    try {
        // Stopped halfway (Ctrl+C, the terminal closed), the hub leaves no half-written
        // installer behind.
        const plataforma::AlInterrumpir al_interrumpir(
            [] { instalador::detalle::quitar_descargas_propias(); });
        // The guard above is a named local so that it lasts through this call; a temporary would
        // be gone before the installation began.
        resultado = instalador::poner(*it);
    } catch (const std::exception& error) {
        // The user reads the sentence; the trace is the log's.
        bitacora::anotar_error("instalación de " + clave, error);
        salida << "NO se instaló: " << error.what() << std::endl;
        return 1;
    }
    salida << "  " << resultado.detalle << "\n  versión pedida: " << resultado.version_pedida
           << "\n  versión en el registro: " << resultado.version_final.value_or("None")
           << std::endl;
    // The status follows the installer's verdict, not the mere absence of an exception.
    return resultado.instalado ? 0 : 1;
}

}  // namespace hub::nucleo::consola
