#pragma once

#include <QString>

// Tooltips that carry outside text (release notes, error messages).
namespace hub::ui::globo {

// The text as a tooltip that shows its characters as they are, never as markup, and wraps long
// lines: Qt takes any tooltip that looks like markup for markup.
[[nodiscard]] QString plano(const QString& texto);

}  // namespace hub::ui::globo
