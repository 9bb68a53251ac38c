// An update offered on a card, with its release notes condensed to one line.
#include "hub/nucleo/novedades.h"
#include "hub/nucleo/ofertas.h"
#include "hub/nucleo/texto.h"
#include "hub/ui/globo.h"
#include "hub/ui/ventana.h"

namespace hub::ui::ventana::detalle {

using nucleo::texto::como_qstring;

void TarjetaApp::ofrecer_actualizacion(const Publicada& publicada) {
    _pendiente = publicada;
    _boton_actualizar->setText(QStringLiteral("Actualizar a ") + como_qstring(publicada.version));
    _boton_actualizar->show();

    const auto linea = nucleo::ofertas::linea_de_novedades(
        nucleo::novedades::a_prosa(publicada.novedades), TOPE_NOVEDADES);
    if (linea.corta.empty()) {
        _novedades->hide();
        return;
    }
    _novedades->setText(como_qstring(linea.corta));
    _novedades->setToolTip(globo::plano(como_qstring(linea.entera)));
    _novedades->show();
}

}  // namespace hub::ui::ventana::detalle
