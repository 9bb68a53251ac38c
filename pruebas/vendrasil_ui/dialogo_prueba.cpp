#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <memory>

#include "apoyo_widgets.h"
#include "vendrasil_ui/tema.h"
#include "vendrasil_ui/widgets.h"

namespace {

namespace tema = vendrasil_ui::tema;
namespace widgets = vendrasil_ui::widgets;

// Whether a widget shows less than its content: a wrapping label lower than its text needs at
// its width, any other widget smaller than its minimum.
bool cortado(const QWidget* widget) {
    if (const auto* texto = qobject_cast<const QLabel*>(widget); texto && texto->wordWrap()) {
        return texto->height() < texto->heightForWidth(texto->width());
    }
    const QSize minimo = widget->minimumSizeHint();
    return widget->width() < minimo.width() || widget->height() < minimo.height();
}

// A dialog of the settings dialog's shape: 560 by 520 asked for, a title, a paragraph of help,
// the provider list, three text fields (one with a button beside it), a check box and a band of
// buttons.
std::unique_ptr<tema::Dialogo> dialogo_de_ajustes() {
    auto dialogo = std::make_unique<tema::Dialogo>(nullptr, QStringLiteral("Ajustes"),
                                                   tema::MedidasDialogo{.ancho = 560, .alto = 520});
    auto* cuerpo = dialogo->cuerpo();
    cuerpo->addWidget(widgets::etiqueta(QStringLiteral("Ajustes compartidos"), "titulo"));
    cuerpo->addWidget(widgets::etiqueta(
        QStringLiteral("La clave del servicio de inteligencia artificial se guarda en el "
                       "Administrador de credenciales de Windows y nunca en un archivo."),
        "ayuda"));
    cuerpo->addWidget(new widgets::CampoLista(
        QStringLiteral("Proveedor de inteligencia artificial"),
        {QStringLiteral("Anthropic"), QStringLiteral("OpenAI"), QStringLiteral("Local")}));
    cuerpo->addWidget(new widgets::CampoTexto(QStringLiteral("Clave del servicio")));
    cuerpo->addWidget(new widgets::CampoTexto(QStringLiteral("Dirección del servidor local")));
    cuerpo->addWidget(new widgets::CampoTexto(
        QStringLiteral("Modelo"),
        {.accion = widgets::Accion{QStringLiteral("Probar la conexión"), [] {}}}));
    cuerpo->addWidget(new QCheckBox(QStringLiteral("Buscar actualizaciones al abrir el hub")));
    auto* banda = new widgets::Banda;
    banda->cuerpo()->addStretch();
    banda->cuerpo()->addWidget(
        new widgets::Boton(QStringLiteral("Cancelar"), {}, {.variante = QStringLiteral("neutro")}));
    banda->cuerpo()->addWidget(new widgets::Boton(QStringLiteral("Guardar los ajustes")));
    cuerpo->addWidget(banda);
    return dialogo;
}

// On a screen that holds what the content needs, nothing is cut; on a smaller one the dialog
// takes the whole available area and no more. (A second run of this test uses a large screen.)
TEST(DialogoCrece, ConLetraGrandeCreceHastaSuContenidoSinCortarNada) {
    for (const double factor : {1.0, 1.6, 2.5}) {
        SCOPED_TRACE(factor);
        const pruebas::LetraTemporal letra(factor);
        const auto dialogo = dialogo_de_ajustes();
        dialogo->show();
        QApplication::processEvents();
        const QRect area = dialogo->screen()->availableGeometry();
        EXPECT_LE(dialogo->width(), area.width());
        EXPECT_LE(dialogo->height(), area.height());
        const QSize necesita = dialogo->sizeHint();
        if (necesita.width() > area.width() || necesita.height() > area.height()) {
            EXPECT_EQ(
                dialogo->size(),
                necesita.boundedTo(area.size()).expandedTo(QSize(560, 520)).boundedTo(area.size()));
            continue;
        }
        EXPECT_GE(dialogo->width(), necesita.width());
        EXPECT_GE(dialogo->height(), necesita.height());
        for (const QWidget* hijo : dialogo->findChildren<QWidget*>()) {
            // The inner pieces of a list field are the list field's own business.
            if (hijo->isVisible() && qobject_cast<const QComboBox*>(hijo->parent()) == nullptr) {
                EXPECT_FALSE(cortado(hijo))
                    << hijo->metaObject()->className() << " " << hijo->width() << "×"
                    << hijo->height() << " < " << hijo->minimumSizeHint().width() << "×"
                    << hijo->minimumSizeHint().height();
            }
        }
    }
}

// Fields revealed after the dialog is shown grow it again; content taller than the screen makes
// it as tall as the available area and scrolls.
TEST(DialogoCrece, CreceCuandoSuContenidoCambiaYDesplazaLoQueNoCabe) {
    const pruebas::LetraTemporal letra(1.6);
    const auto dialogo = dialogo_de_ajustes();
    auto* ocultos = new QWidget;
    auto* columna = new QVBoxLayout(ocultos);
    columna->setContentsMargins(0, 0, 0, 0);
    for (const char* nombre : {"Dirección", "Modelo", "Clave"}) {
        columna->addWidget(new widgets::CampoTexto(QString::fromUtf8(nombre)));
    }
    ocultos->hide();
    dialogo->cuerpo()->insertWidget(1, ocultos);
    dialogo->show();
    QApplication::processEvents();
    const QRect area = dialogo->screen()->availableGeometry();
    const int alto_antes = dialogo->height();

    ocultos->show();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_GT(dialogo->height(), alto_antes);
    EXPECT_LE(dialogo->height(), area.height());
    for (const QWidget* campo : ocultos->findChildren<widgets::CampoTexto*>()) {
        EXPECT_FALSE(cortado(campo))
            << campo->height() << " < " << campo->minimumSizeHint().height();
    }

    for (int i = 0; i < 30; ++i) {
        dialogo->cuerpo()->addWidget(new widgets::CampoTexto(QStringLiteral("Otro campo")));
    }
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_LE(dialogo->frameGeometry().height(), area.height());
    EXPECT_TRUE(area.contains(dialogo->frameGeometry()));
    auto* desplazable = dialogo->findChild<QScrollArea*>();
    ASSERT_NE(desplazable, nullptr);
    EXPECT_TRUE(desplazable->verticalScrollBar()->isVisible());
    for (const QWidget* campo : dialogo->findChildren<widgets::CampoTexto*>()) {
        EXPECT_FALSE(cortado(campo));
    }
}

}  // namespace
