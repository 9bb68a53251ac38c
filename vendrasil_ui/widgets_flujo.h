#pragma once

#include <QLayout>
#include <QLayoutItem>
#include <QList>
#include <QRect>
#include <QSize>
#include <QWidget>

// A row of widgets that wraps: what does not fit on a line goes to the next, so a larger letter
// size makes a row taller instead of wider than its window.
namespace vendrasil_ui::widgets {

class Flujo : public QLayout {
    Q_OBJECT

  public:
    explicit Flujo(QWidget* padre = nullptr);
    ~Flujo() override;
    Flujo(const Flujo&) = delete;
    Flujo& operator=(const Flujo&) = delete;
    Flujo(Flujo&&) = delete;
    Flujo& operator=(Flujo&&) = delete;

    // An item that stretches takes the room its line leaves over; a line without one keeps its
    // items at the left.
    void anadir(QWidget* widget, bool estira = false);
    void anadir(QLayout* disposicion, bool estira = false);

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem* itemAt(int indice) const override;
    QLayoutItem* takeAt(int indice) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int ancho) const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

  private:
    struct Elemento {
        QLayoutItem* item;
        bool estira;
    };

    // Lays the visible items out in `area` (placing them only when `colocar`) and returns the
    // height the lines take.
    int repartir(const QRect& area, bool colocar) const;

    QList<Elemento> elementos_;
    // The last height asked for and its width: wrapped text is measured anew at every ask.
    mutable int ancho_medido_ = -1;
    mutable int alto_medido_ = 0;
    // Its minimum and preferred sizes until the next invalidate.
    mutable QSize minimo_;
    mutable QSize deseado_;
};

}  // namespace vendrasil_ui::widgets
