/*
 * Condenses release notes to the one line a card has room for, sorts published tools into update
 * and install offers, and words the notices around them. The functions share no state: each result
 * follows from its arguments alone, so the caller must pass fresh lists and cards after every
 * change.
 */
#include "hub/nucleo/ofertas.h"

#include <QString>

#include "hub/nucleo/autoactualizacion.h"
#include "hub/nucleo/texto.h"

namespace hub::nucleo::ofertas {

namespace {

// How many UTF-16 units the first `puntos` code points of the text take.
qsizetype unidades_de(const QString& texto, std::size_t puntos) {
    // QString counts UTF-16 units, and a character outside the basic plane takes two, a high then
    // a low surrogate. Counting them as one point keeps a cut from splitting the pair: for "a😀b"
    // and 2 points the result is 1 + 2 = 3 units. A lone surrogate counts as one point, and a
    // short text stops the count at its size.
    qsizetype unidades = 0;
    for (std::size_t contados = 0; contados < puntos && unidades < texto.size(); ++contados) {
        const bool par = texto.at(unidades).isHighSurrogate() && unidades + 1 < texto.size() &&
                         texto.at(unidades + 1).isLowSurrogate();
        unidades += par ? 2 : 1;
    }
    return unidades;
}

}  // namespace

LineaDeNovedades linea_de_novedades(std::string_view prosa, std::size_t tope) {
    // simplified() and trimmed() share Qt's one definition of white space, so the collapse and
    // the cut agree on what a blank is.
    const QString entera = texto::como_qstring(prosa).simplified();
    const qsizetype corte = unidades_de(entera, tope);
    // A cut at the very end means that nothing is left out, so no "…" is added; empty prose takes
    // this way too and gives two empty texts.
    if (corte == entera.size()) {
        return {.corta = entera.toStdString(), .entera = entera.toStdString()};
    }
    // For "uno dos" and a limit of 4 the first four points are "uno ", so the card shows "uno…".
    return {.corta = (entera.first(corte).trimmed() + QChar(0x2026)).toStdString(),
            .entera = entera.toStdString()};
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
        // A card that shows an installed tool gets no install offer, even when its entry is
        // published.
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

std::string no_publicada(std::string_view nombre) {
    return "El servidor de Vendrasil no publica " + std::string(nombre) +
           ". Puede instalarlo desde un archivo de instalador que ya tenga, con «Instalar desde "
           "archivo…».";
}

std::string linea_del_manifiesto(std::size_t publicadas, std::size_t pendientes) {
    return "manifiesto: " + std::to_string(publicadas) + " publicadas, " +
           std::to_string(pendientes) + " actualizaciones";
}

}  // namespace hub::nucleo::ofertas
