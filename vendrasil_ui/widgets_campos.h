#pragma once

#include <QComboBox>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

// The unit forms are built from: a label, the field under it and a help line under the field
// (below, not beside it, so the help never fixes the window's minimum width).
namespace vendrasil_ui::widgets {

// A button beside a text field: its caption and what it runs.
using Accion = std::pair<QString, std::function<void()>>;

struct OpcionesCampoTexto {
    QString ayuda{};  // empty: no help line
    bool multilinea = false;
    std::optional<Accion> accion{};
    QWidget* padre = nullptr;
};

// A labelled text field, single-line (QLineEdit) or multi-line (QTextEdit).
class CampoTexto : public QWidget {
    Q_OBJECT

  public:
    explicit CampoTexto(const QString& etiqueta_texto, OpcionesCampoTexto opciones = {});

    // The text without white space at either end; inner line breaks stay.
    [[nodiscard]] QString leer() const;
    // Replaces the text (plain text in the multi-line field); a null or empty text clears it.
    void escribir(const QString& valor);
    // Shows `texto` in the help line in the colour of `tono` ("aviso", "error", "exito"; any
    // other name is neutral), or with an empty text puts the help given at construction back.
    void avisar(const QString& texto = {}, const QString& tono = {});
    // Puts `texto` on the help line with the help's own look; an empty text hides the line. The
    // help given at construction does not come back: a caller that changes the help line to suit
    // what the form shows owns it from then on.
    void anotar(const QString& texto);

    // A QLineEdit, or a QTextEdit when multi-line.
    [[nodiscard]] QWidget* campo() const { return campo_; }
    [[nodiscard]] QLabel* nota() const { return nota_; }

  private:
    QWidget* campo_;
    QLabel* nota_;
    QString ayuda_base_;
};

using Sugerir = std::function<QStringList(const QString& escrito, const QStringList& opciones)>;

struct OpcionesCampoLista {
    QString ayuda{};
    std::function<void(const QString&)> al_cambiar{};  // each change of the text shown
    Sugerir sugerir{};                                 // kept, never called
    QWidget* padre = nullptr;
};

// A combo box whose drop-down is drawn in the palette, with an arrow that follows the
// letter size (the style's own is a fixed few pixels in a grey bevel).
class ListaDesplegable : public QComboBox {
    Q_OBJECT

  public:
    ListaDesplegable();

  protected:
    void paintEvent(QPaintEvent* evento) override;
};

// A labelled list of options in which the user may also type freely.
class CampoLista : public QWidget {
    Q_OBJECT

  public:
    CampoLista(const QString& etiqueta_texto, const QStringList& opciones,
               OpcionesCampoLista otras = {});

    // Replaces the options keeping the text shown, without notifying al_cambiar.
    void opciones(const QStringList& nuevas);
    // The text shown, typed or chosen, without white space at either end.
    [[nodiscard]] QString leer() const;
    // Shows the text, one of the options or not; a null or empty text clears the field.
    void escribir(const QString& valor);
    void avisar(const QString& texto = {}, const QString& tono = {});

    [[nodiscard]] QComboBox* campo() const { return campo_; }
    [[nodiscard]] QLabel* nota() const { return nota_; }

  private:
    QComboBox* campo_;
    QLabel* nota_;
    QString ayuda_base_;
    QStringList todas_;
    Sugerir sugerir_;
};

}  // namespace vendrasil_ui::widgets
