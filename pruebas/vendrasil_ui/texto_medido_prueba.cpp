#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <vector>

#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/widgets_texto_medido.h"

namespace {

using vendrasil_ui::widgets::TextoMedido;

// At every width, from none to more than the whole line, a text shaped once measures exactly as
// Qt measures it afresh: the line breaks, the widest line and the stacked height.
TEST(TextoMedido, MideComoQtACualquierAncho) {
    const std::vector<QString> textos = {
        QStringLiteral("Arma el expediente de mensura para dividir un inmueble en condominio."),
        QStringLiteral("Calcula superficies, perímetros y replanteos; exporta a DXF y CSV.  "),
        QStringLiteral("  espacios   repetidos y una palabrasinpausaquenocabeenningunalinea"),
        QStringLiteral("Sí"),
        QStringLiteral("Añadió «coordenadas» — ñandú, pingüino, acción · 3,5 m² ±0,01"),
    };
    // Fractional sizes, and families whose lines are set apart (or drawn together) by a leading.
    std::vector<QFont> fuentes = {QFont(),
                                  vendrasil_ui::escala::Fuente::cuerpo(),
                                  vendrasil_ui::escala::Fuente::titulo(),
                                  vendrasil_ui::escala::Fuente::cuerpo(30, true),
                                  QFont(QStringLiteral("C059")),
                                  QFont(QStringLiteral("Z003"))};
    fuentes[0].setPointSizeF(8.5);
    fuentes[4].setPointSizeF(13.3);
    fuentes[5].setPointSizeF(11.0);
    for (const QFont& fuente : fuentes) {
        const QFontMetrics de_qt(fuente);
        for (const QString& texto : textos) {
            ASSERT_TRUE(TextoMedido::sabe_medir(texto));
            TextoMedido medido(texto, fuente);
            for (int ancho = -3; ancho <= 700; ancho += 7) {
                EXPECT_EQ(medido.en(ancho),
                          de_qt.boundingRect(0, 0, ancho, 2000, Qt::TextWordWrap, texto).size())
                    << texto.toStdString() << " a " << ancho << " px en "
                    << fuente.toString().toStdString();
            }
        }
    }
}

TEST(TextoMedido, DejaAQtLoQueQtLeeDeOtraManera) {
    for (const QString& texto :
         {QString(), QStringLiteral("dos\nlíneas"), QStringLiteral("con\ttabulador"),
          QStringLiteral("&Guardar"), QStringLiteral("corto\u009clargo"),
          QStringLiteral("uno\u2028dos"), QStringLiteral("مساحة الأرض")}) {
        EXPECT_FALSE(TextoMedido::sabe_medir(texto)) << texto.toStdString();
    }
}

}  // namespace
