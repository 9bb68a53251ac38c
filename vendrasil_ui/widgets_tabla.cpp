/*
 * Joins a ModeloTabla to a view through a sort proxy, so sorting by a header reorders the proxy's
 * rows and leaves the model's order alone. Row numbers coming from the view are therefore proxy
 * rows, and are mapped back to the source before they index the model.
 */
#include "vendrasil_ui/widgets_tabla.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>
#include <utility>

#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/widgets_valores.h"

namespace vendrasil_ui::widgets {

namespace detalle {

int altura_de_fila(int puntos_cuerpo) {
    // At 10 points the product gives 24, so 28 wins; at 13 points 312 / 10 gives 31, the fraction
    // dropped.
    constexpr int MINIMA = 28;
    // 2.4 times the size, whole pixels, in integers so no rounding of 2.4 can lose a pixel.
    return std::max(MINIMA, puntos_cuerpo * 24 / 10);
}

}  // namespace detalle

Tabla::Tabla(std::vector<Columna> columnas, ColorDe color_de, Formatos formato, QWidget* padre)
    : QTableView(padre),
      modelo_(
          new ModeloTabla(std::move(columnas), {}, std::move(color_de), std::move(formato), this)),
      orden_(new detalle::OrdenTipado(this)) {
    orden_->setSourceModel(modelo_);
    orden_->setSortCaseSensitivity(Qt::CaseInsensitive);
    orden_->setSortRole(ROL_ORDEN);
    setModel(orden_);
    setSortingEnabled(true);
    // Enabling sorting sorts at once by the header's default indicator; -1 takes that back.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setShowGrid(false);
    reestilar();
}

void Tabla::reestilar() {
    verticalHeader()->setDefaultSectionSize(detalle::altura_de_fila(escala::Fuente::tam_cuerpo()));
}

void Tabla::poner(QList<Fila> filas) {
    modelo_->poner(std::move(filas));
    // Follows the model's reset, so the widths are fitted to the new rows.
    resizeColumnsToContents();
    horizontalHeader()->setStretchLastSection(true);
}

std::optional<Fila> Tabla::fila_seleccionada() const {
    const QModelIndexList elegidas = selectionModel()->selectedRows();
    if (elegidas.isEmpty()) {
        return std::nullopt;
    }
    // Single selection leaves one entry at most. If model row 4 sorts to the top, selecting view
    // row 0 returns row 4's record.
    return modelo_->fila(orden_->mapToSource(elegidas.first()).row());
}

}  // namespace vendrasil_ui::widgets
