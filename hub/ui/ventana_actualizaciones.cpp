// The update check and the offers it spreads over the window.
#include <QVariant>
#include <algorithm>

#include "hub/nucleo/avisos.h"
#include "hub/nucleo/bitacora.h"
#include "hub/nucleo/catalogo.h"
#include "hub/nucleo/consulta.h"
#include "hub/nucleo/instalador.h"
#include "hub/nucleo/ofertas.h"
#include "hub/nucleo/texto.h"
#include "hub/nucleo/version.h"
#include "hub/ui/ajustes_guardados.h"
#include "hub/ui/globo.h"
#include "hub/ui/ventana.h"

namespace hub::ui::ventana {

namespace bitacora = nucleo::bitacora;
namespace ofertas = nucleo::ofertas;
using nucleo::texto::como_qstring;

namespace {

// What one check hands back from its worker.
struct Consulta {
    std::vector<Publicada> publicadas;
    // Worked out on the worker for the log line and the notice; the offers on the cards come from
    // a later computation in _aplicar_publicadas.
    std::vector<Publicada> pendientes;
};

// Runs on the worker thread, so it must touch no widget. The pending list is computed before
// publicadas is moved from; an exception from either call reaches the failure handler through the
// job.
Consulta consultar() {
    auto publicadas = nucleo::consulta::publicadas();
    auto pendientes = nucleo::instalador::pendientes(publicadas);
    return {.publicadas = std::move(publicadas), .pendientes = std::move(pendientes)};
}

}  // namespace

// Rethrows to recover the type. The pointer must hold an exception: rethrowing a null one is
// undefined behaviour.
std::string mensaje_de_error(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "error desconocido";
    }
}

void VentanaHub::_vuelta_de_red() {
    bitacora::anotar("vuelta de red automática");
    if (ajustes_guardados::buscar_actualizaciones()) {
        _buscar_actualizaciones(true);
    }
}

void VentanaHub::_buscar_actualizaciones(bool silencioso, const std::string& y_poner) {
    if (!silencioso) {
        _informar(QStringLiteral("Consultando el servidor de Vendrasil…"), QStringLiteral("info"));
    }
    const auto listo = [this, silencioso, y_poner](const std::any& valor) {
        const auto& consulta = std::any_cast<const Consulta&>(valor);
        // Clears the mark of a failed check before the new offers are spread, so that a count they
        // set is the last word on the figure.
        _ya_consultado(consulta.publicadas.empty());
        recordar_publicadas(consulta.publicadas);
        bitacora::anotar(
            ofertas::linea_del_manifiesto(consulta.publicadas.size(), consulta.pendientes.size()));
        if (!consulta.pendientes.empty()) {
            _informar(como_qstring(ofertas::aviso_de_pendientes(consulta.pendientes.size())),
                      QStringLiteral("info"));
        } else if (!silencioso) {
            _informar(QStringLiteral("Todo está al día."), QStringLiteral("exito"));
        }
        // Done last, so that the offers of this check are already applied and the install's own
        // notice follows the general ones.
        if (!y_poner.empty()) {
            _poner_lo_consultado(y_poner, consulta.publicadas);
        }
    };
    const auto fallo = [this, silencioso](const std::exception_ptr& error) {
        const std::string mensaje = mensaje_de_error(error);
        bitacora::anotar("manifiesto no consultado: " + mensaje, "AVISO");
        // The earlier offers and _cuenta_ofrecida are left alone, which lets _ya_consultado bring
        // the number back.
        _c_novedades->poner(QStringLiteral("?"));
        _c_novedades->setToolTip(globo::plano(
            QStringLiteral("No se pudo consultar el servidor, así que no se sabe si hay "
                           "actualizaciones.\n\n") +
            como_qstring(nucleo::avisos::como_oracion(mensaje))));
        if (!silencioso) {
            _informar(QStringLiteral("No se pudo consultar el servidor de actualizaciones. Si no "
                                     "tiene conexión, puede instalar desde un archivo."),
                      QStringLiteral("aviso"));
        } else if (_no_es_falta_de_conexion(error)) {
            _informar(QStringLiteral("No se pudo comprobar la identidad del servidor de Vendrasil, "
                                     "así que no se sabe si hay actualizaciones. Esto no se "
                                     "arregla solo: escríbanos."),
                      QStringLiteral("aviso"));
        }
    };
    (void)_en_hilo([] { return std::any(consultar()); }, listo, {.al_fallar = fallo});
}

// Ends silently for an unknown key or an already installed tool, with a notice for an unpublished
// one, and otherwise starts the install without a confirmation.
void VentanaHub::_poner_lo_consultado(const std::string& clave,
                                      const std::vector<Publicada>& publicadas) {
    const auto* app = nucleo::catalogo::por_clave(clave);
    const auto tarjeta = _tarjetas.find(clave);
    // Installed meanwhile (from a file, say): the offers of the check are all it needs.
    if (app == nullptr ||
        (tarjeta != _tarjetas.end() && tarjeta->second && tarjeta->second->instalada())) {
        return;
    }
    const auto publicada = std::find_if(publicadas.begin(), publicadas.end(),
                                        [&](const Publicada& una) { return una.clave == clave; });
    if (publicada == publicadas.end()) {
        _informar(como_qstring(ofertas::no_publicada(app->nombre)), QStringLiteral("aviso"));
        return;
    }
    detalle::poner_en_hilo(this, *app, *publicada, QStringLiteral("Instalando"));
}

void VentanaHub::_ya_consultado(bool sin_entradas) {
    // A check that succeeds takes back what a failed one put on the figure; the number is put
    // back by the offers, or here when this manifest publishes nothing and so offers nothing.
    _c_novedades->setToolTip(QString());
    // Replaces only the failure mark. If 3 was offered, a check failed and the next manifest is
    // empty, the figure goes from "?" back to 3; with no earlier offer it shows "—".
    if (sin_entradas && _c_novedades->valor()->text() == QStringLiteral("?")) {
        _c_novedades->poner(_cuenta_ofrecida ? QVariant(static_cast<qulonglong>(*_cuenta_ofrecida))
                                             : QVariant(QStringLiteral("—")));
    }
}

// An empty list leaves the previous _hub_pendiente standing, because _aplicar_publicadas returns
// early; the announcement below therefore tests the list too.
void VentanaHub::recordar_publicadas(const std::vector<Publicada>& publicadas) {
    _publicadas = publicadas;
    _aplicar_publicadas();
    // Announced when a check finds it, not at every repaint: a repaint follows an installation
    // or a batch, and their outcome is what the notice line must keep.
    if (!_publicadas.empty() && _hub_pendiente) {
        _informar(como_qstring(ofertas::aviso_del_hub(*_hub_pendiente)), QStringLiteral("info"));
    }
}

// Called after a check and after each repaint, because new cards start without offers. It works
// from the stored list, without asking the server again.
void VentanaHub::_aplicar_publicadas() {
    if (_publicadas.empty()) {
        return;
    }
    ofertas::Tarjetas tarjetas;
    for (const auto& [clave, tarjeta] : _tarjetas) {
        if (tarjeta) {
            tarjetas.emplace(clave, tarjeta->instalada());
        }
    }
    // Computed afresh instead of reusing the list from the check: a tool may have been installed
    // since.
    const auto reparto = ofertas::repartir(_publicadas, nucleo::instalador::pendientes(_publicadas),
                                           tarjetas, hub::VERSION);

    _hub_pendiente = reparto.hub;
    _boton_hub->setVisible(_hub_pendiente.has_value());
    _ensanchar_si_hace_falta();
    for (const auto& publicada : reparto.actualizaciones) {
        // at() throws for a key without an entry, so repartir must name only keys from the map it
        // was given. The pointer is tested because the card may have been destroyed.
        if (const auto& tarjeta = _tarjetas.at(publicada.clave)) {
            tarjeta->ofrecer_actualizacion(publicada);
        }
    }
    for (const auto& publicada : reparto.instalaciones) {
        if (const auto& tarjeta = _tarjetas.at(publicada.clave)) {
            tarjeta->ofrecer_instalacion(publicada);
        }
    }
    const std::size_t cuenta = reparto.pendientes.size();
    _c_novedades->poner(QVariant(static_cast<qulonglong>(cuenta)));
    _cuenta_ofrecida = cuenta;
    _pendientes = reparto.pendientes;
    _boton_todas->setText(como_qstring(ofertas::texto_de_todas(cuenta)));
    _boton_todas->setVisible(ofertas::se_ofrecen_todas(cuenta));
    // Repeated because the text and visibility of the batch button changed after the first call.
    _ensanchar_si_hace_falta();
}

}  // namespace hub::ui::ventana
