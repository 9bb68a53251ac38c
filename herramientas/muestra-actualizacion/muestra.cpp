/*
 * Runs the update check once from start to finish: it reads the installed version, asks whether a
 * newer one is published and offers it, reporting each step on `salida` and turning the outcome
 * into the exit code.
 */
#include "herramientas/muestra-actualizacion/muestra.h"

#include "vendrasil_ui/actualizacion.h"

namespace herramientas::muestra {

int ejecutar(const std::vector<std::string>& argumentos, std::ostream& salida, std::ostream& error,
             const vendrasil_comun::actualizacion::detalle::Medios& medios) {
    if (!argumentos.empty()) {
        error << "Uso: muestra-actualizacion\n";
        return USO;
    }
    const auto instalada = vendrasil_ui::actualizacion::version_instalada(APP_ID);
    salida << "Versión instalada: " << instalada.value_or("ninguna") << "\n";
    // With nothing installed the version goes in as an empty text, so a missing installation still
    // goes through the check instead of ending the run.
    const auto novedad = vendrasil_comun::actualizacion::detalle::hay_novedad(
        PRODUCTO, instalada.value_or(""), {}, medios);
    if (!novedad) {
        salida << "No hay una versión nueva.\n";
        return AL_DIA;
    }
    salida << "Versión publicada: " << novedad->version << "\n";
    const bool actualizada = vendrasil_ui::actualizacion::ofrecer(
        nullptr, *novedad,
        {.nombre_visible = QString::fromUtf8(NOMBRE_VISIBLE.data(),
                                             static_cast<qsizetype>(NOMBRE_VISIBLE.size()))});
    salida << (actualizada ? "Instalada la versión nueva.\n" : "Sigue la versión instalada.\n");
    return actualizada ? AL_DIA : SIN_ACTUALIZAR;
}

}  // namespace herramientas::muestra
