#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <QTextLayout>

namespace vendrasil_ui::widgets {

// A plain text measured, wrapped at words, at as many widths as asked while shaping it only once.
// QFontMetrics::boundingRect lays out and shapes the whole text again at every call, and a
// wrapped label is measured at many widths: shaping was most of a prose window's start-up.
class TextoMedido {
  public:
    TextoMedido(const QString& texto, const QFont& fuente);
    TextoMedido(const TextoMedido&) = delete;
    TextoMedido& operator=(const TextoMedido&) = delete;
    TextoMedido(TextoMedido&&) = delete;
    TextoMedido& operator=(TextoMedido&&) = delete;
    ~TextoMedido() = default;

    // The size QFontMetrics::boundingRect(0, 0, ancho, alto, Qt::TextWordWrap, texto) gives, for
    // a text sabe_medir accepts.
    [[nodiscard]] QSize en(int ancho);

    // Whether en() measures this text exactly: not empty, and with nothing QFontMetrics reads
    // specially (line breaks, tabs, mnemonics, alternative lengths, right-to-left text).
    [[nodiscard]] static bool sabe_medir(const QString& texto);

  private:
    QTextLayout disposicion_;
    qreal interlineado_;
};

}  // namespace vendrasil_ui::widgets
