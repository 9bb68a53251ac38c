#include <algorithm>
#include <iterator>
#include <map>

#include "vendrasil_marca/vigilante.h"

namespace vendrasil_marca::vigilante {

QString Falta::texto() const {
    const QString marca = gravedad == BLOQUEA ? QStringLiteral("!!") : QStringLiteral(" \u00B7");
    return marca + QStringLiteral(" [") + tipo + QStringLiteral("] ") + archivo + u':' +
           QString::number(linea) + QStringLiteral("\n     ") + hallazgo +
           QStringLiteral("   \u2026") + contexto + QStringLiteral("\u2026");
}

namespace detalle {

qsizetype cuantas_bloquean(const std::vector<Falta>& faltas) {
    return std::count_if(faltas.begin(), faltas.end(),
                         [](const Falta& falta) { return falta.gravedad == BLOQUEA; });
}

qsizetype bloquean_en(const PorApp& grupos, const QString& app) {
    const auto grupo = std::find_if(grupos.begin(), grupos.end(),
                                    [&](const auto& par) { return par.first == app; });
    return grupo == grupos.end() ? 0 : cuantas_bloquean(grupo->second);
}

}  // namespace detalle

std::vector<Falta> Informe::bloqueantes() const {
    std::vector<Falta> resultado;
    for (const auto& falta : faltas) {
        if (falta.gravedad == BLOQUEA) {
            resultado.push_back(falta);
        }
    }
    return resultado;
}

bool Informe::limpio() const {
    return detalle::cuantas_bloquean(faltas) == 0;
}

PorApp Informe::por_app() const {
    PorApp grupos;
    for (const auto& falta : faltas) {
        auto grupo = std::find_if(grupos.begin(), grupos.end(),
                                  [&](const auto& par) { return par.first == falta.app; });
        if (grupo == grupos.end()) {
            grupos.emplace_back(falta.app, std::vector<Falta>{});
            grupo = std::prev(grupos.end());
        }
        grupo->second.push_back(falta);
    }
    return grupos;
}

QString Informe::resumen() const {
    if (faltas.empty()) {
        return QStringLiteral("Todas las aplicaciones cumplen el manual.");
    }
    // Kinds in code-point order: they are ASCII, so byte order is that order.
    std::map<std::string, qsizetype> por_tipo;
    qsizetype bloquean = 0;
    for (const auto& falta : faltas) {
        if (falta.gravedad == BLOQUEA) {
            ++por_tipo[falta.tipo.toStdString()];
            ++bloquean;
        }
    }
    QStringList detalle;
    for (const auto& [tipo, cuantas] : por_tipo) {
        detalle << QString::number(cuantas) + u' ' + QString::fromStdString(tipo);
    }
    QString resumen = QString::number(bloquean) + QStringLiteral(" falta(s) que bloquean");
    if (!detalle.isEmpty()) {
        resumen += QStringLiteral(": ") + detalle.join(QStringLiteral(", "));
    }
    const auto revisar = static_cast<qsizetype>(faltas.size()) - bloquean;
    return resumen + QStringLiteral(" \u00B7 ") + QString::number(revisar) +
           QStringLiteral(" para revisar");
}

}  // namespace vendrasil_marca::vigilante
