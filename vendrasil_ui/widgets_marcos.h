#pragma once

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include "vendrasil_ui/escala.h"

// The frames that give every window the same look: the accent header, full-width bands and
// bordered cards. Each paints its background through a rule scoped to its own object name, so
// that the rule does not reach the widgets inside it.
namespace vendrasil_ui::widgets {

// The brand header: the title in Spanish sentence case and a context line, on the accent colour.
class Cabecera : public QFrame {
    Q_OBJECT

  public:
    explicit Cabecera(const QString& titulo, const QString& contexto = {},
                      QWidget* padre = nullptr);

    [[nodiscard]] QLabel* titulo() const { return titulo_; }
    // Hidden when empty; plain text, never wrapped.
    [[nodiscard]] QLabel* contexto() const { return contexto_; }

  private:
    static int n_;
    QLabel* titulo_;
    QLabel* contexto_;
};

struct OpcionesBanda {
    QString fondo = escala::Color::SUPERFICIE_ALT;  // a colour text, inserted as given
    bool borde_arriba = false;
    QWidget* padre = nullptr;
};

// A full-width strip for a header, a footer or an action bar; its content goes into `cuerpo`.
class Banda : public QFrame {
    Q_OBJECT

  public:
    explicit Banda(const OpcionesBanda& opciones = {});

    [[nodiscard]] QHBoxLayout* cuerpo() const { return cuerpo_; }

  private:
    static int n_;
    QHBoxLayout* cuerpo_;
};

// The bordered white block that groups content, with an optional upper-case section title.
class Tarjeta : public QFrame {
    Q_OBJECT

  public:
    explicit Tarjeta(const QString& titulo = {}, QWidget* padre = nullptr);

    [[nodiscard]] QVBoxLayout* cuerpo() const { return cuerpo_; }

  private:
    static int n_;
    QVBoxLayout* cuerpo_;
};

}  // namespace vendrasil_ui::widgets
