#include "hub/nucleo/ofertas.h"

#include <QList>
#include <QString>

#include "hub/nucleo/autoactualizacion.h"
#include "hub/nucleo/texto.h"

namespace hub::nucleo::ofertas {

LineaDeNovedades linea_de_novedades(std::string_view prosa, std::size_t tope) {
    // simplified() and trimmed() share Qt's one definition of white space, so the collapse and
    // the cut agree on what a blank is.
    const QString entera = texto::como_qstring(prosa).simplified();
    const QList<char32_t> puntos = entera.toUcs4();
    if (static_cast<std::size_t>(puntos.size()) <= tope) {
        return {.corta = entera.toStdString(), .entera = entera.toStdString()};
    }
    const QString corte =
        QString::fromUcs4(puntos.constData(), static_cast<qsizetype>(tope)).trimmed();
    return {.corta = (corte + QChar(0x2026)).toStdString(), .entera = entera.toStdString()};
}

Reparto repartir(const std::vector<Publicada>& publicadas, const std::vector<Publicada>& pendientes,
                 const Tarjetas& tarjetas, std::string_view version_del_hub) {
    Reparto reparto{.hub = autoactualizacion::pendiente(publicadas, version_del_hub),
                    .actualizaciones = {},
                    .instalaciones = {},
                    .pendientes = pendientes};
    for (const auto& publicada : pendientes) {
        if (tarjetas.contains(publicada.clave)) {
            reparto.actualizaciones.push_back(publicada);
        }
    }
    for (const auto& publicada : publicadas) {
        const auto tarjeta = tarjetas.find(publicada.clave);
        if (tarjeta != tarjetas.end() && !tarjeta->second) {
            reparto.instalaciones.push_back(publicada);
        }
    }
    return reparto;
}

std::string texto_de_todas(std::size_t pendientes) {
    return "Actualizar todas (" + std::to_string(pendientes) + ")";
}

bool se_ofrecen_todas(std::size_t pendientes) {
    return pendientes >= 2;
}

std::string aviso_del_hub(const Publicada& hub) {
    return "Hay una versión nueva del hub (" + hub.version +
           "). Use «Actualizar el hub» para instalarla.";
}

std::string aviso_de_pendientes(std::size_t pendientes) {
    return "Hay " + std::to_string(pendientes) + " actualización(es) disponible(s).";
}

std::string linea_del_manifiesto(std::size_t publicadas, std::size_t pendientes) {
    return "manifiesto: " + std::to_string(publicadas) + " publicadas, " +
           std::to_string(pendientes) + " actualizaciones";
}

}  // namespace hub::nucleo::ofertas
