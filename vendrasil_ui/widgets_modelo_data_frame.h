#pragma once

#include <QAbstractTableModel>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "vendrasil_ui/marco_datos.h"
#include "vendrasil_ui/widgets_tonos.h"

namespace vendrasil_ui::widgets {

// The tone of a row from its index label: "error", "aviso", "exito", or anything else for none.
using TonoDe = std::function<QString(const QVariant& etiqueta)>;

// A table model over a data frame, each row identified by its index label. It works on the
// caller's frame: edits are written into it.
class ModeloDataFrame : public QAbstractTableModel {
    Q_OBJECT

  public:
    using Marco = marco_datos::MarcoDatos;

    explicit ModeloDataFrame(std::shared_ptr<Marco> marco = nullptr, TonoDe tono_de = {},
                             const QStringList& editable = {}, QObject* padre = nullptr);

    // Row tones: background and text colour.
    [[nodiscard]] static const detalle::TablaDeTonos& TONOS();

    [[nodiscard]] int rowCount(const QModelIndex& padre = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& padre = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& indice,
                                int rol = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int seccion, Qt::Orientation orientacion,
                                      int rol = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& indice) const override;
    bool setData(const QModelIndex& indice, const QVariant& valor, int rol = Qt::EditRole) override;

    // Shows another frame, or none, under a model reset.
    void poner(std::shared_ptr<Marco> marco);

    // Announces values changed outside the model, keeping the views' selection.
    void refrescar();

    // The index label of a model row (not of a sorted view). Fails without a frame and outside
    // its rows.
    [[nodiscard]] QVariant indice_de_fila(int fila) const;

    [[nodiscard]] const std::shared_ptr<Marco>& marco() const { return marco_; }

  private:
    [[nodiscard]] bool dentro(const QModelIndex& indice) const;
    [[nodiscard]] QVariant color_de_fila(int fila, int rol) const;

    std::shared_ptr<Marco> marco_;
    TonoDe tono_de_;
    QSet<QString> editables_;
};

}  // namespace vendrasil_ui::widgets
