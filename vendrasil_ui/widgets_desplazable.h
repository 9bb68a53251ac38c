#pragma once

#include <QFrame>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace vendrasil_ui::widgets {

// A 1-pixel line in the border colour, horizontal or vertical.
class Separador : public QFrame {
    Q_OBJECT

  public:
    explicit Separador(bool vertical = false, QWidget* padre = nullptr);
};

// A panel that scrolls vertically, never horizontally. Callers fill `cuerpo`, or replace the
// whole content with `poner`.
class Desplazable : public QScrollArea {
    Q_OBJECT

  public:
    explicit Desplazable(QWidget* padre = nullptr);

    // Takes ownership of `contenido` and shows it from its top. The previous content, its
    // children and its layout are destroyed once control returns to the event loop, so a
    // handler of a widget inside it may call this.
    void poner(QWidget* contenido);

    // The content widget shown, and its layout (nullptr when it has none).
    [[nodiscard]] QWidget* interior() const { return interior_; }
    [[nodiscard]] QLayout* cuerpo() const { return cuerpo_; }

  private:
    QWidget* interior_;
    QLayout* cuerpo_;
};

}  // namespace vendrasil_ui::widgets
