/*
 * Turns findings into text, groups and counts. An Informe holds every finding it was given, while
 * a Cosecha counts all of them but keeps whole only the first ones up to its limit, so large runs
 * can be merged cheaply. Both print the same summary, since Informe feeds its findings through a
 * Cosecha. Only the BLOQUEA severity is counted as blocking; anything else is for review.
 */
#include <algorithm>
#include <iterator>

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

// Findings for review may remain: only blocking ones make this false.
bool Informe::limpio() const {
    return detalle::cuantas_bloquean(faltas) == 0;
}

// Groups follow the first appearance of each application, and findings keep their order within a
// group.
PorApp Informe::por_app() const {
    PorApp grupos;
    for (const auto& falta : faltas) {
        auto grupo = std::find_if(grupos.begin(), grupos.end(),
                                  [&](const auto& par) { return par.first == falta.app; });
        if (grupo == grupos.end()) {
            grupos.emplace_back(falta.app, std::vector<Falta>{});
            // emplace_back may move the storage, so the old iterator can't be used and is taken
            // again.
            grupo = std::prev(grupos.end());
        }
        grupo->second.push_back(falta);
    }
    return grupos;
}

QString Informe::resumen() const {
    // A limit of 0 keeps no finding whole; only the counts are needed.
    Cosecha cuentas(0);
    for (const auto& falta : faltas) {
        cuentas.contar(falta.tipo, falta.gravedad);
    }
    return cuentas.resumen();
}

void Cosecha::anadir(Falta falta) {
    // Counted before the move below, which may leave the texts of falta empty.
    contar(falta.tipo, falta.gravedad);
    if (primeras_.size() < tope_) {
        primeras_.push_back(std::move(falta));
    }
}

void Cosecha::contar(const QString& tipo, const QString& gravedad) {
    ++total_;
    if (gravedad == BLOQUEA) {
        ++bloquean_por_tipo_[tipo.toStdString()];
    }
}

// Counts are added in full, findings only while there is room: with room for 2 and 5 arriving, the
// first 2 are moved in. Harvests must therefore be added in file order for the first findings to
// be the ones kept.
void Cosecha::sumar(Cosecha&& siguientes) {
    total_ += siguientes.total_;
    for (const auto& [tipo, cuantas] : siguientes.bloquean_por_tipo_) {
        bloquean_por_tipo_[tipo] += cuantas;
    }
    const std::size_t caben = std::min(cabida(), siguientes.primeras_.size());
    std::move(siguientes.primeras_.begin(),
              siguientes.primeras_.begin() + static_cast<std::ptrdiff_t>(caben),
              std::back_inserter(primeras_));
}

qsizetype Cosecha::bloquean() const {
    qsizetype suma = 0;
    for (const auto& [tipo, cuantas] : bloquean_por_tipo_) {
        suma += cuantas;
    }
    return suma;
}

QString Cosecha::resumen() const {
    if (total_ == 0) {
        return QStringLiteral("Todas las aplicaciones cumplen el manual.");
    }
    QStringList detalle;
    for (const auto& [tipo, cuantas] : bloquean_por_tipo_) {
        detalle << QString::number(cuantas) + u' ' + QString::fromStdString(tipo);
    }
    const qsizetype bloqueantes = bloquean();
    QString resumen = QString::number(bloqueantes) + QStringLiteral(" falta(s) que bloquean");
    // With 3 findings, all for review, there are no types to list and the text starts "0 falta(s)
    // que bloquean", without a colon.
    if (!detalle.isEmpty()) {
        resumen += QStringLiteral(": ") + detalle.join(QStringLiteral(", "));
    }
    return resumen + QStringLiteral(" \u00B7 ") + QString::number(total_ - bloqueantes) +
           QStringLiteral(" para revisar");
}

}  // namespace vendrasil_marca::vigilante
