#pragma once

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

#include "vendrasil_ui/widgets_tonos.h"

// Small display pieces: a state badge, a dashboard figure and a notice strip. Their type sizes
// are written in rules set on themselves, since the application sheet's font size beats a font
// given to a widget.
namespace vendrasil_ui::widgets {

// A compact badge: a dot and a short text in one of five tones.
class Insignia : public QLabel {
    Q_OBJECT

  public:
    explicit Insignia(const QString& texto = {}, const QString& tono = QStringLiteral("neutro"),
                      QWidget* padre = nullptr);

    // exito, aviso, error, info, neutro.
    [[nodiscard]] static const detalle::TablaDeTonos& TONOS();

    // Replaces text and tone at once; an unknown tone fails before anything changes.
    void actualizar(const QString& texto, const QString& tono = QStringLiteral("neutro"));
};

struct OpcionesCifra {
    QString tono{};                     // colour of the number, "#RRGGBB"; empty for the accent
    std::function<void()> al_pulsar{};  // run when a mouse button is released on the figure
    QWidget* padre = nullptr;
};

// A big number with its legend, both following the letter size. Clickable when given something
// to do.
class Cifra : public QFrame {
    Q_OBJECT

  public:
    explicit Cifra(const QVariant& valor = QString(), const QString& leyenda = {},
                   OpcionesCifra opciones = {});

    // Writes both labels' rules at the letter size in force.
    Q_INVOKABLE void reestilar();

    // Shows the value (an integer or a text) as it comes, restyling nothing.
    void poner(const QVariant& valor);

    [[nodiscard]] QLabel* valor() const { return valor_; }
    [[nodiscard]] QLabel* leyenda() const { return leyenda_; }

  protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;

  private:
    static int n_;
    QLabel* valor_;
    QLabel* leyenda_;
    std::function<void()> al_pulsar_;
    QString tono_;
};

// A message strip with a 3-pixel band in the tone's strong colour at its left edge. Showing and
// hiding it is the caller's business.
class Aviso : public QFrame {
    Q_OBJECT

  public:
    explicit Aviso(const QString& texto = {}, const QString& tono = QStringLiteral("info"),
                   QWidget* padre = nullptr);

    // info, exito, aviso, error: a notice has no neutral tone.
    [[nodiscard]] static const detalle::TablaDeTonos& TONOS();

    // Replaces message and tone at once; an unknown tone fails before anything changes.
    void actualizar(const QString& texto, const QString& tono = QStringLiteral("info"));

    // Shows every message as the characters it holds, never as markup: for messages that carry
    // outside text (file names, error messages).
    void poner_texto_plano();

    [[nodiscard]] QLabel* texto() const { return texto_; }

  private:
    QFrame* banda_;
    QLabel* texto_;
};

}  // namespace vendrasil_ui::widgets
