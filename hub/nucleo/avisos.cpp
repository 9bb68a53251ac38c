/*
 * Joins a phrase and its reason into one sentence for the user, trimming both and settling the
 * capital letter and the closing mark. The text is handled as QString, so accented letters change
 * case correctly.
 */
#include "hub/nucleo/avisos.h"

#include <QString>

#include "hub/nucleo/texto.h"

namespace hub::nucleo::avisos {
namespace {

using texto::como_qstring;

bool acaba_una_frase(const QString& texto) {
    return texto.endsWith(u'.') || texto.endsWith(u'!') || texto.endsWith(u'?') ||
           texto.endsWith(u'…');
}

// Opening marks stay where they are: the capital goes to the first letter after them.
QString con_mayuscula(QString texto) {
    static const QString APERTURAS = QStringLiteral("«¿¡\"'(“");
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar letra = texto.at(i);
        if (APERTURAS.contains(letra)) {
            continue;
        }
        if (letra.isLower()) {
            texto[i] = letra.toUpper();
        }
        // Only the first character after the opening marks counts: "¿dónde" becomes "¿Dónde", but
        // "3 archivos" stays as it is.
        break;
    }
    return texto;
}

QString con_punto(QString texto) {
    if (texto.isEmpty() || acaba_una_frase(texto)) {
        return texto;
    }
    // A mark that announces more text gives way to the full stop: "No se guardó:" ends as "No se
    // guardó."
    if (texto.endsWith(u':') || texto.endsWith(u';') || texto.endsWith(u',')) {
        texto.chop(1);
    }
    return texto + u'.';
}

}  // namespace

std::string con_razon(std::string_view frase, std::string_view razon) {
    const QString inicio = como_qstring(frase).trimmed();
    QString motivo = como_qstring(razon).trimmed();
    if (motivo.isEmpty()) {
        return con_punto(inicio).toStdString();
    }
    // "No se guardó:" with "disco lleno" keeps the small letter; after "No se guardó." it becomes
    // "Disco lleno."
    if (inicio.isEmpty() || acaba_una_frase(inicio)) {
        motivo = con_mayuscula(motivo);
    }
    if (inicio.isEmpty()) {
        return con_punto(motivo).toStdString();
    }
    return con_punto(inicio + u' ' + motivo).toStdString();
}

std::string como_oracion(std::string_view texto) {
    return con_razon({}, texto);
}

}  // namespace hub::nucleo::avisos
