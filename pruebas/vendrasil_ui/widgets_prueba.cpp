/*
 * Exercises the labels, buttons and property marking of the widgets module against real Qt
 * widgets. Labels are compared with a plain `QLabel` prepared in the same way, so the expected
 * sizes come from Qt itself and not from fixed numbers. Buttons are checked through their dynamic
 * properties, their click and the exception for an unknown variant. A recording style shows when
 * marking a widget makes it polish again. None of the widgets is shown, so the tests force
 * polishing where they depend on it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFont>
#include <QFrame>
#include <QMetaMethod>
#include <QProxyStyle>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "vendrasil_ui/widgets.h"

namespace {

namespace widgets = vendrasil_ui::widgets;
using widgets::Boton;

TEST(Etiqueta, SinRolNoLlevaPropiedadNiParte) {
    // Without a parent the returned raw pointer belongs to the caller, hence the `unique_ptr`.
    const std::unique_ptr<QLabel> vacia(widgets::etiqueta());
    EXPECT_TRUE(vacia->text().isEmpty());
    EXPECT_EQ(vacia->parent(), nullptr);
    EXPECT_TRUE(vacia->dynamicPropertyNames().isEmpty());
    EXPECT_FALSE(vacia->wordWrap());

    const std::unique_ptr<QLabel> con_texto(widgets::etiqueta(QStringLiteral("<b>Plano</b> 3")));
    EXPECT_EQ(con_texto->text(), QStringLiteral("<b>Plano</b> 3"));
    // `AutoText` leaves Qt to decide from the content, so the tags are kept in `text()` unchanged
    // and may be rendered as rich text.
    EXPECT_EQ(con_texto->textFormat(), Qt::AutoText);
    // A property that was never set reads as an invalid `QVariant`, which is different from one
    // set to an empty string.
    EXPECT_FALSE(con_texto->property("rol").isValid());
}

TEST(Etiqueta, SoloLosRolesDeProsaParten) {
    struct Caso {
        QString rol;
        bool parte;
    };
    // Role names match exactly: "ayuda" wraps but "Ayuda" does not. An unknown role is no error;
    // the label still carries it as its property and simply stays unwrapped.
    const std::vector<Caso> casos = {
        {QStringLiteral("ayuda"), true},
        {QStringLiteral("mini"), true},
        {QStringLiteral("sobre-acento-tenue"), true},
        {QStringLiteral("titulo"), false},
        {QStringLiteral("seccion"), false},
        {QStringLiteral("Ayuda"), false},
        {QStringLiteral("inventado"), false},
    };
    QWidget padre;
    for (const auto& [rol, parte] : casos) {
        // With a parent, `padre` owns the label and deletes it at the end of the test, so no smart
        // pointer is used here.
        QLabel* rotulo = widgets::etiqueta(QStringLiteral("Texto"), rol, &padre);
        EXPECT_EQ(rotulo->parent(), &padre);
        EXPECT_EQ(rotulo->property("rol").toString(), rol);
        EXPECT_EQ(rotulo->wordWrap(), parte) << rol.toStdString();
    }
}

// A label remembers the heights it measured; after any change it must still measure exactly as a
// plain Qt label set up the same way, at widths it had already answered for.
TEST(Etiqueta, MideComoUnaDeQtTrasCadaCambio) {
    // Each change is a function so that the very same steps can be applied to both labels.
    struct Caso {
        const char* cambio;
        std::function<void(QLabel&)> aplicar;
    };
    const QString larga = QStringLiteral(
        "Arma el expediente de mensura para dividir un inmueble en condominio, según la norma.");
    const std::vector<Caso> casos = {
        {"texto", [](QLabel& l) { l.setText(l.text() + l.text()); }},
        {"fuente",
         [](QLabel& l) {
             QFont f = l.font();
             f.setPointSize(f.pointSize() * 2);
             l.setFont(f);
         }},
        {"hoja",
         [](QLabel& l) {
             l.setStyleSheet(QStringLiteral("font-size: 24pt;"));
             // The sheet's font takes effect on polishing, which a label that is never shown would
             // otherwise put off, leaving the heights measured with the old font.
             l.ensurePolished();
         }},
        {"margen", [](QLabel& l) { l.setMargin(20); }},
        {"sangria", [](QLabel& l) { l.setIndent(60); }},
        {"margenes", [](QLabel& l) { l.setContentsMargins(40, 9, 40, 9); }},
        {"marco",
         [](QLabel& l) {
             l.setFrameStyle(QFrame::Box | QFrame::Plain);
             l.setLineWidth(9);
         }},
        {"sin partir", [](QLabel& l) { l.setWordWrap(false); }},
        {"formato",
         [](QLabel& l) {
             l.setTextFormat(Qt::RichText);
             // Three breaks give four lines at any width, so the heights no longer depend on
             // wrapping the long sentence.
             l.setText(QStringLiteral("uno<br>dos<br>tres<br>cuatro"));
         }},
        {"minimo", [](QLabel& l) { l.setMinimumHeight(500); }},
    };
    const std::vector<int> anchos = {90, 160, 400};
    for (const auto& [cambio, aplicar] : casos) {
        const std::unique_ptr<QLabel> recuerda(widgets::etiqueta(larga, QStringLiteral("ayuda")));
        QLabel de_qt(larga);
        // The "ayuda" role turns wrapping on, so the plain label needs it set by hand to be a fair
        // reference.
        de_qt.setWordWrap(true);
        // Measuring the three widths here fills whatever the label remembers; asking again for the
        // same widths after the change is what would expose an outdated height.
        std::vector<int> antes;
        for (const int ancho : anchos) {
            antes.push_back(recuerda->heightForWidth(ancho));
            // The two labels must agree before the change, or a later difference would say nothing
            // about it; `ASSERT_EQ` therefore ends the test at once.
            ASSERT_EQ(antes.back(), de_qt.heightForWidth(ancho)) << cambio;
        }
        // Only this label's sizes are asked before the change: QLabel keeps its own through some
        // changes (a minimum height), which would compare a stale size with a fresh one.
        ASSERT_FALSE(recuerda->sizeHint().isEmpty());
        ASSERT_FALSE(recuerda->minimumSizeHint().isEmpty());
        aplicar(*recuerda);
        aplicar(de_qt);
        std::vector<int> despues;
        for (const int ancho : anchos) {
            despues.push_back(recuerda->heightForWidth(ancho));
            EXPECT_EQ(despues.back(), de_qt.heightForWidth(ancho)) << cambio << " a " << ancho;
        }
        EXPECT_EQ(recuerda->sizeHint(), de_qt.sizeHint()) << cambio;
        EXPECT_EQ(recuerda->minimumSizeHint(), de_qt.minimumSizeHint()) << cambio;
        // Guards the test itself: a change that moved none of the three heights would let a label
        // that never forgets pass unnoticed.
        EXPECT_NE(antes, despues) << cambio << ": el cambio no movió ninguna altura";
    }
}

// Whatever the text and the label's set-up, the label's three measures are QLabel's own: those it
// reckons from the text shaped once, and those it leaves to QLabel.
TEST(Etiqueta, MideComoUnaDeQtEnCadaForma) {
    struct Caso {
        const char* forma;
        QString texto;
        // Runs on both labels before anything is measured, so this test covers the set-up itself
        // and not the forgetting of earlier sizes.
        std::function<void(QLabel&)> preparar;
    };
    const QString larga = QStringLiteral(
        "Arma el expediente de mensura para dividir un inmueble en condominio, según la norma.");
    // For cases where the text alone makes the difference.
    const auto nada = [](QLabel&) {};
    const std::vector<Caso> casos = {
        {"larga", larga, nada},
        {"corta", QStringLiteral("Sin conexión"), nada},
        {"de dos líneas", larga.left(120), nada},
        {"palabra sin pausa", QStringLiteral("Coordenadasdelvérticedelapoligonal 12"), nada},
        {"centrada", larga, [](QLabel& l) { l.setAlignment(Qt::AlignCenter); }},
        {"a la derecha", larga, [](QLabel& l) { l.setAlignment(Qt::AlignRight); }},
        {"abajo", larga, [](QLabel& l) { l.setAlignment(Qt::AlignLeft | Qt::AlignBottom); }},
        {"arriba con sangría", larga,
         [](QLabel& l) {
             l.setAlignment(Qt::AlignLeft | Qt::AlignTop);
             l.setIndent(12);
         }},
        {"con marco y sin sangría", larga,
         [](QLabel& l) {
             l.setFrameStyle(QFrame::Panel | QFrame::Sunken);
             l.setMargin(3);
         }},
        {"ancho máximo", larga, [](QLabel& l) { l.setMaximumWidth(150); }},
        {"ancho mínimo", larga, [](QLabel& l) { l.setMinimumWidth(300); }},
        {"seleccionable", larga,
         [](QLabel& l) { l.setTextInteractionFlags(Qt::TextSelectableByMouse); }},
        {"con saltos", QStringLiteral("Primera línea\nsegunda línea, algo más larga"), nada},
        {"rica", QStringLiteral("<b>Negrita</b> y el resto"), nada},
        {"vacía", QString(), nada},
        {"hoja", larga,
         [](QLabel& l) {
             l.setStyleSheet(QStringLiteral("padding: 4px 9px; border: 2px solid; font: 15pt;"));
         }},
    };
    for (const auto& [forma, texto, preparar] : casos) {
        const std::unique_ptr<QLabel> recuerda(widgets::etiqueta(texto, QStringLiteral("ayuda")));
        QLabel de_qt(texto);
        de_qt.setWordWrap(true);
        preparar(*recuerda);
        preparar(de_qt);
        // The size hints are asked before any height, the reverse of the order in the previous
        // test.
        EXPECT_EQ(recuerda->sizeHint(), de_qt.sizeHint()) << forma;
        EXPECT_EQ(recuerda->minimumSizeHint(), de_qt.minimumSizeHint()) << forma;
        // Steps of 11 give 64 widths, from 0 to 693, so the range includes widths too narrow for a
        // word as well as ample ones.
        for (int ancho = 0; ancho <= 700; ancho += 11) {
            EXPECT_EQ(recuerda->heightForWidth(ancho), de_qt.heightForWidth(ancho))
                << forma << " a " << ancho;
        }
    }
}

// Lets a test ask whether anything listens to the button's clicks.
class BotonAbierto : public Boton {
  public:
    using Boton::Boton;
    using QObject::isSignalConnected;
};

TEST(Boton, PorOmisionEsPrimarioNormalYSinOrden) {
    const BotonAbierto boton(QStringLiteral("Instalar"));
    EXPECT_EQ(boton.text(), QStringLiteral("Instalar"));
    EXPECT_EQ(boton.property("variante"), QVariant(QStringLiteral("primario")));
    // The sheet compares the text "true"; a boolean property would never match it.
    EXPECT_EQ(boton.property("grande"), QVariant(QStringLiteral("false")));
    EXPECT_EQ(boton.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(boton.parent(), nullptr);
    // `isSignalConnected` is protected in `QObject`, which is why `BotonAbierto` widens its
    // access. No connection at all is expected when no command is given, not a connection to an
    // empty function.
    EXPECT_FALSE(boton.isSignalConnected(QMetaMethod::fromSignal(&QPushButton::clicked)));
}

TEST(Boton, CadaPulsacionLlamaALaOrdenUnaVez) {
    QWidget padre;
    int llamadas = 0;
    // The button is owned by `padre`. The lambda holds a reference to `llamadas`, which is
    // declared after `padre` and so is destroyed first; nothing clicks the button after that.
    auto* boton = new Boton(QStringLiteral("Guardar"), [&llamadas] { ++llamadas; },
                            {.variante = QStringLiteral("exito"), .grande = true, .padre = &padre});
    EXPECT_EQ(boton->parent(), &padre);
    EXPECT_EQ(boton->property("variante"), QVariant(QStringLiteral("exito")));
    EXPECT_EQ(boton->property("grande"), QVariant(QStringLiteral("true")));
    boton->click();
    boton->click();
    EXPECT_EQ(llamadas, 2);
}

TEST(Boton, AceptaCadaVarianteDeLaLista) {
    // The list is compared in order and in full, so adding, removing or moving a variant means
    // changing this test too.
    EXPECT_THAT(Boton::VARIANTES, testing::ElementsAre("primario", "exito", "peligro", "neutro",
                                                       "fantasma", "sobre-acento"));
    for (const auto variante : Boton::VARIANTES) {
        const Boton boton(QStringLiteral("B"), {}, {.variante = variante});
        EXPECT_EQ(boton.property("variante").toString(), variante);
    }
}

TEST(Boton, UnaVarianteDesconocidaFallaSinDejarBoton) {
    // Matching is exact: other capitals, a trailing space and an empty name are all refused. The
    // null `QString` becomes an empty text, so its message ends in two adjoining quotes.
    for (const QString& variante : {QStringLiteral("Primario"), QString(), QStringLiteral("EXITO"),
                                    QStringLiteral("primario ")}) {
        QWidget padre;
        try {
            const Boton boton(QStringLiteral("B"), {}, {.variante = variante, .padre = &padre});
            ADD_FAILURE() << "aceptó " << variante.toStdString();
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()),
                      "variante desconocida: '" + variante.toStdString() + "'");
        }
        // When the constructor throws, the already built Qt base is destroyed and detaches from
        // its parent, so no half-made button may remain among the children.
        EXPECT_TRUE(padre.children().isEmpty()) << variante.toStdString();
    }
}

TEST(Boton, UnaOrdenQueLanzaNoCruzaQt) {
    // The report goes through Qt's message log, which fails the test; catch it here instead.
    static QString aviso;
    // Qt takes a plain function pointer here, so the lambda cannot capture; that is why `aviso` is
    // static.
    const auto anterior = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& texto) { aviso = texto; });
    Boton boton(QStringLiteral("B"), [] { throw std::runtime_error("sin red"); });
    boton.click();
    // The earlier handler goes back before the check, so later messages are handled as usual
    // again. `click()` runs the command synchronously, so the report has already arrived.
    qInstallMessageHandler(anterior);
    EXPECT_THAT(aviso.toStdString(), testing::HasSubstr("sin red"));
}

// Records, at every polish, the properties the widget carries at that moment.
class EstiloQueAnota : public QProxyStyle {
  public:
    std::vector<std::string> sucesos;

    // Notes the properties before handing on to the base style, as "variante/grande". The
    // using-declarations below keep the other `polish` and `unpolish` overloads visible, which
    // these overrides would otherwise hide.
    void polish(QWidget* widget) override {
        sucesos.push_back("polish " + widget->property("variante").toString().toStdString() + "/" +
                          widget->property("grande").toString().toStdString());
        QProxyStyle::polish(widget);
    }
    void unpolish(QWidget* widget) override {
        sucesos.emplace_back("unpolish");
        QProxyStyle::unpolish(widget);
    }
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
};

// A widget not polished yet reads its properties at its first polish; a polished one is
// polished again once.
TEST(Marcar, PoneTodasLasPropiedadesYRepuleUnaVezLoYaPulido) {
    QPushButton boton;
    EstiloQueAnota estilo;
    boton.setStyle(&estilo);
    // Drops whatever `setStyle` itself caused, so that only events from `marcar` onwards are
    // counted.
    estilo.sucesos.clear();
    QPushButton* devuelto = widgets::detalle::marcar(
        &boton, {{"variante", QStringLiteral("peligro")}, {"grande", QStringLiteral("true")}});
    EXPECT_EQ(devuelto, &boton);
    EXPECT_TRUE(estilo.sucesos.empty());
    // Stands for the first showing of the widget: the one polish must already see both properties.
    boton.ensurePolished();
    EXPECT_THAT(estilo.sucesos, testing::ElementsAre("polish peligro/true"));

    estilo.sucesos.clear();
    widgets::detalle::marcar(&boton, {{"variante", QStringLiteral("exito")}});
    // The second call sets only `variante`, so `grande` keeps its "true". One pair of events means
    // one repolish per call.
    EXPECT_THAT(estilo.sucesos, testing::ElementsAre("unpolish", "polish exito/true"));
    // The widget does not own its style, and `estilo`, declared later, is destroyed before
    // `boton`; detaching it keeps the button from using a destroyed style.
    boton.setStyle(nullptr);
}

}  // namespace
