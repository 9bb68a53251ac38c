// The hub's own update from the window.
#include <QApplication>

#include "hub/nucleo/autoactualizacion.h"
#include "hub/nucleo/avisos.h"
#include "hub/nucleo/bitacora.h"
#include "hub/nucleo/texto.h"
#include "hub/ui/ventana.h"

namespace hub::ui::ventana {

namespace autoactualizacion = nucleo::autoactualizacion;
namespace bitacora = nucleo::bitacora;
using nucleo::texto::como_qstring;

namespace {

// What the update confirmation reads of the hub: its display name alone.
const Aplicacion& yo() {
    static const Aplicacion registro{.clave = {},
                                     .nombre = "Vendrasil (el hub)",
                                     .que_hace = {},
                                     .patron = {},
                                     .repositorio = {},
                                     .se_cobra = false};
    return registro;
}

// A box left open would return after the window closed and could start a job then: each is
// closed as if the user had pressed Escape, so it answers no.
void cerrar_cajas_abiertas() {
    while (QWidget* caja = QApplication::activeModalWidget()) {
        if (!caja->close()) {
            return;
        }
    }
}

}  // namespace

void VentanaHub::actualizar_el_hub() {
    if (!_hub_pendiente) {
        return;
    }
    // The job and both handlers keep to the entry confirmed here, whatever a later check puts in
    // its place meanwhile.
    const Publicada publicada = *_hub_pendiente;
    if (!confirmar_actualizacion(yo(), publicada)) {
        return;
    }
    const auto preparar = [publicada] {
        (void)autoactualizacion::preparar(publicada);
        return std::any();
    };
    const auto listo = [this, publicada](const std::any& /*resultado*/) {
        bitacora::anotar("el hub se cierra para actualizarse a " + publicada.version);
        _informar(QStringLiteral("El hub se cerrará para instalar la versión nueva y volverá a "
                                 "abrirse solo."),
                  QStringLiteral("info"));
        cerrar_cajas_abiertas();
        close();
    };
    const auto al_fallar = [this](const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const autoactualizacion::NoSePudoActualizar& e) {
            bitacora::anotar(std::string("el hub no se pudo actualizar: ") + e.what(), "AVISO");
            _informar(
                como_qstring(nucleo::avisos::con_razon("No se pudo actualizar el hub.", e.what())),
                QStringLiteral("aviso"));
        } catch (...) {
            bitacora::anotar_error("actualizar el hub", error);
            _informar(QStringLiteral("No se pudo actualizar el hub."), QStringLiteral("aviso"));
        }
    };
    if (!_en_hilo(preparar, listo, {.al_fallar = al_fallar, .claves = CLAVE_HUB})) {
        _informar(QStringLiteral("Ya hay una instalación en curso; espere a que termine."),
                  QStringLiteral("aviso"));
        return;
    }
    _informar(QStringLiteral("Descargando la versión nueva del hub…"), QStringLiteral("info"));
}

}  // namespace hub::ui::ventana
