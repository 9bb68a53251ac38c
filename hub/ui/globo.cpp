/*
 * Escapes text into an HTML paragraph; empty text stays empty, so no blank tooltip appears.
 */
#include "hub/ui/globo.h"

#include <QTextDocument>

namespace hub::ui::globo {

QString plano(const QString& texto) {
    if (texto.isEmpty()) {
        return {};
    }
    return Qt::convertFromPlainText(texto, Qt::WhiteSpaceNormal);
}

}  // namespace hub::ui::globo
