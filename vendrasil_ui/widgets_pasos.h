#pragma once

#include <QLabel>
#include <QList>
#include <QMouseEvent>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

// The column of steps of a wizard: done steps carry a check mark, the others their number, so a
// step's state shows by shape as well as by colour.
namespace vendrasil_ui::widgets {

namespace detalle {

// A step's row: a press of any button reports the row's index and goes no further.
class FilaDePaso : public QLabel {
    Q_OBJECT

  public:
    FilaDePaso(int indice, std::function<void(int)> al_pulsar);

  protected:
    void mousePressEvent(QMouseEvent* evento) override;

  private:
    int indice_;
    std::function<void(int)> al_pulsar_;
};

}  // namespace detalle

class Pasos : public QWidget {
    Q_OBJECT

  public:
    // al_pulsar receives the zero-based index of a pressed row, whatever its state; whether to
    // move is the owner's decision.
    explicit Pasos(const QStringList& titulos, std::function<void(int)> al_pulsar = {},
                   QWidget* padre = nullptr);

    // Steps before `actual` are done, `actual` is current, the rest ahead: within reach up to
    // `alcanzado`, out of reach beyond. Neither index is bounded.
    void marcar(int actual, int alcanzado);

    // Fixes the column's width to its widest title at the letter size in force.
    Q_INVOKABLE void reestilar();

  private:
    std::function<void(int)> al_pulsar_;
    QStringList titulos_;
    QList<QLabel*> filas_;
};

}  // namespace vendrasil_ui::widgets
