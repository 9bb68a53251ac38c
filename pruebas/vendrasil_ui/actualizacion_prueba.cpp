// The update notice, driven offscreen: each modal window that opens is read and answered in turn.
#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "pruebas/apoyo/ventanas_modales.h"
#include "vendrasil_ui/actualizacion.h"
#include "vendrasil_ui/widgets.h"

namespace {

using pruebas::aceptar_caja;
using pruebas::cerrar_ventana;
using pruebas::ConductorEnSerie;
using pruebas::pulsar;
using pruebas::Respuesta;
using pruebas::tecla_escape;
using pruebas::Visto;
namespace actualizacion = vendrasil_ui::actualizacion;
namespace motor = vendrasil_comun::actualizacion;
using actualizacion::Novedad;

// Kept in one place because the tests compare whole bodies, and this paragraph closes each of them
// whether or not there are notes.
QString parrafo() {
    return QStringLiteral(
        "Se descargará el instalador y se abrirá. Cierre el programa cuando el instalador se lo "
        "pida; sus datos y sus expedientes no se tocan.");
}

// Notes are empty unless given, which makes the plain call the case of a release without notes.
// The product is lower case, so a test can tell it from a visible name such as Brelo.
Novedad novedad(std::string notas = {}) {
    return {.producto = "brelo",
            .version = "1.2.0",
            .url = "https://x.example/brelo.exe",
            .sha256 = "ab",
            .notas = std::move(notas)};
}

// A stand-in engine that counts what it was asked.
struct MotorFingido {
    // An empty optional plays the part of a failed download, after which no installation may be
    // asked for.
    std::optional<std::filesystem::path> bajado = "/tmp/una carpeta/brelo-1.2.0-instalador.exe";
    // Handed back unchanged by the install step, so a test picks the outcome without running
    // anything.
    std::string_view resultado = motor::INSTALADA;
    int descargas = 0;
    int instalaciones = 0;

    actualizacion::detalle::Motor motor() {
        return {.descargar =
                    [this](const Novedad&) {
                        // Counted before the result is known, so a failed download still shows as
                        // one attempt.
                        ++descargas;
                        return bajado;
                    },
                .instalar =
                    [this](const std::filesystem::path&) {
                        ++instalaciones;
                        return resultado;
                    }};
    }
};

TEST(AvisoDeActualizacion, ElCuerpoLlevaLaVersionLasNotasYElParrafoFijo) {
    // With no notes their separator goes too: the version is followed by one pair of line breaks,
    // not two.
    EXPECT_EQ(actualizacion::detalle::cuerpo(novedad()),
              QStringLiteral("<b>Versión 1.2.0</b><br><br>") + parrafo());
    // Notes enter the body as they are: their tags are not escaped and their line break is not
    // turned into a tag.
    EXPECT_EQ(actualizacion::detalle::cuerpo(novedad("Más <i>rápido</i>\nal abrir")),
              QStringLiteral("<b>Versión 1.2.0</b><br><br>Más <i>rápido</i>\nal abrir<br><br>") +
                  parrafo());
}

TEST(AvisoDeActualizacion, ElAvisoSeVeAsiYRechazarloNoTocaNada) {
    const std::vector<std::pair<Respuesta, std::string>> maneras{
        {pulsar(QStringLiteral("Ahora no")), "Ahora no"},
        {tecla_escape(), "Escape"},
        {cerrar_ventana(), "cerrar la ventana"},
    };
    for (const auto& [respuesta, como] : maneras) {
        MotorFingido fingido;
        // The conductor must exist before ofrecer is called, since the call does not return until
        // the modal window has been answered.
        const ConductorEnSerie conductor({respuesta});
        EXPECT_FALSE(
            actualizacion::detalle::ofrecer(nullptr, novedad("<b>nuevo</b>"), {}, fingido.motor()))
            << como;
        // The counters only go up from zero, so a sum of zero proves that neither step was asked
        // for.
        EXPECT_EQ(fingido.descargas + fingido.instalaciones, 0) << como;
        // A fatal check, because the next line indexes the first recorded window.
        ASSERT_EQ(conductor.vistos().size(), 1U) << como;
        const auto& aviso = conductor.vistos()[0];
        EXPECT_EQ(aviso.titulo, QStringLiteral("Vendrasil · Hay una versión nueva de brelo"));
        EXPECT_EQ(aviso.texto,
                  QStringLiteral("<b>Versión 1.2.0</b><br><br><b>nuevo</b><br><br>") + parrafo());
        EXPECT_EQ(aviso.botones, (QStringList{QStringLiteral("Ahora no"),
                                              QStringLiteral("Descargar e instalar")}));
    }
}

TEST(AvisoDeActualizacion, LaEtiquetaYLosBotonesSonLosDeLaCasa) {
    MotorFingido fingido;
    // A fatal assertion inside the lambda leaves only the lambda, not the test. This flag is set
    // after the last check, so it also reveals a run that stopped halfway or a window that never
    // opened.
    bool revisado = false;
    const ConductorEnSerie conductor({[&](QWidget* modal) {
        auto* etiqueta = modal->findChild<QLabel*>();
        ASSERT_NE(etiqueta, nullptr);
        // With AutoText Qt decides from the content whether to render tags, which lets the bold
        // version line show as bold.
        EXPECT_EQ(etiqueta->textFormat(), Qt::AutoText);
        EXPECT_TRUE(etiqueta->wordWrap());
        EXPECT_EQ(modal->size(), QSize(560, 280));
        auto* dialogo = qobject_cast<vendrasil_ui::tema::Dialogo*>(modal);
        ASSERT_NE(dialogo, nullptr);
        QBoxLayout* cuerpo = dialogo->cuerpo();
        ASSERT_NE(cuerpo, nullptr);
        const int indice = cuerpo->indexOf(etiqueta);
        ASSERT_GE(indice, 0);
        EXPECT_EQ(cuerpo->stretch(indice), 1) << "la etiqueta toma el sitio que sobra";
        const auto botones = modal->findChildren<vendrasil_ui::widgets::Boton*>();
        ASSERT_EQ(botones.size(), 2);
        EXPECT_EQ(botones[0]->property("variante").toString(), QStringLiteral("neutro"));
        EXPECT_EQ(botones[1]->property("variante").toString(), QStringLiteral("primario"));
        // Both positions are mapped to the window, so they can be compared even if the buttons
        // have different parents.
        EXPECT_LT(botones[0]->mapTo(modal, QPoint()).x(), botones[1]->mapTo(modal, QPoint()).x());
        revisado = true;
        // Closing the window from here lets ofrecer return, and a rejected notice has to give
        // false.
        qobject_cast<QDialog*>(modal)->reject();
    }});
    EXPECT_FALSE(actualizacion::detalle::ofrecer(nullptr, novedad(), {}, fingido.motor()));
    EXPECT_TRUE(revisado);
}

TEST(AvisoDeActualizacion, TrasAceptarCadaResultadoSeCuentaAsi) {
    const QString ruta = QStringLiteral("/tmp/una carpeta/brelo-1.2.0-instalador.exe");
    // One outcome of the engine and what must follow: the value returned, the boxes shown after
    // the notice and the number of installations asked for. An empty cajas means that success is
    // silent.
    struct Caso {
        std::optional<std::filesystem::path> bajado;
        std::string_view resultado;
        bool devuelve;
        std::vector<Visto> cajas;
        int instalaciones;
    };
    const std::vector<Caso> casos{
        {ruta.toStdString(), motor::INSTALADA, true, {}, 1},
        {std::nullopt,
         motor::INSTALADA,
         false,
         {{.titulo = QStringLiteral("No se pudo descargar"),
           .texto = QStringLiteral("La descarga falló o el archivo recibido no es el que se "
                                   "esperaba, así que no se abrió.\n\nVuelva a intentarlo más "
                                   "tarde. El programa sigue funcionando con la versión que ya "
                                   "tiene."),
           .icono = QMessageBox::Warning}},
         0},
        {ruta.toStdString(),
         motor::PROGRAMA_ABIERTO,
         false,
         {{.titulo = QStringLiteral("Cierre el programa para terminar"),
           .texto = QStringLiteral("El instalador no puede reemplazar Brelo mientras está "
                                   "abierto.\n\nCierre el programa y vuelva a buscar la "
                                   "actualización: el instalador se descargará de nuevo."),
           .icono = QMessageBox::Information}},
         1},
        {ruta.toStdString(),
         motor::FALLO,
         false,
         {{.titulo = QStringLiteral("La instalación no pudo empezar"),
           .texto = QStringLiteral("El instalador no pudo empezar o terminó sin instalar la "
                                   "versión nueva.\n\nVuelva a intentarlo más tarde. El "
                                   "programa sigue funcionando con la versión que ya tiene."),
           .icono = QMessageBox::Warning}},
         1},
    };
    for (const auto& caso : casos) {
        MotorFingido fingido{.bajado = caso.bajado, .resultado = caso.resultado};
        // The guarded pointer would turn null if the window were destroyed early, and the delete
        // at the end of the round would then do nothing.
        const QPointer<QWidget> padre = new QWidget;
        // The notice and every box that follows it belong to the caller's window.
        const auto del_padre = [&padre](const Respuesta& respuesta) -> Respuesta {
            // The answer is captured by copy because the parameter is gone by the time a window
            // opens. The parent can be captured by reference, as it is declared before the
            // conductor and lives through the call.
            return [&padre, respuesta](QWidget* modal) {
                EXPECT_EQ(modal->parentWidget(), padre.data())
                    << modal->windowTitle().toStdString();
                respuesta(modal);
            };
        };
        std::vector<Respuesta> respuestas{
            del_padre(pulsar(QStringLiteral("Descargar e instalar")))};
        // One acceptance is queued for each expected box. The failed download, for example, queues
        // two answers: the button of the notice and one OK.
        respuestas.insert(respuestas.end(), caso.cajas.size(), del_padre(aceptar_caja()));
        const ConductorEnSerie conductor(respuestas);
        EXPECT_EQ(
            actualizacion::detalle::ofrecer(
                padre, novedad(), {.nombre_visible = QStringLiteral("Brelo")}, fingido.motor()),
            caso.devuelve)
            << caso.resultado;
        EXPECT_EQ(fingido.descargas, 1);
        // Without a downloaded file the expected count is 0; the other three outcomes reach the
        // installer once.
        EXPECT_EQ(fingido.instalaciones, caso.instalaciones);
        // The notice itself is recorded too, hence the extra one. A box too many or too few stops
        // the test before the indexing below.
        ASSERT_EQ(conductor.vistos().size(), 1 + caso.cajas.size()) << caso.resultado;
        EXPECT_EQ(conductor.vistos()[0].titulo,
                  QStringLiteral("Vendrasil · Hay una versión nueva de brelo"))
            << "el título pasa a minúsculas de oración; el cuerpo y las cajas no";
        // Position 0 holds the notice, so box i is found at i + 1.
        for (std::size_t i = 0; i < caso.cajas.size(); ++i) {
            const auto& visto = conductor.vistos()[i + 1];
            EXPECT_EQ(visto.titulo, caso.cajas[i].titulo);
            EXPECT_EQ(visto.texto, caso.cajas[i].texto);
            EXPECT_EQ(visto.icono, caso.cajas[i].icono);
            EXPECT_EQ(visto.botones, QStringList{QStringLiteral("OK")});
        }
        delete padre;
    }
}

TEST(AvisoDeActualizacion, SinNombreVisibleSeNombraElProducto) {
    // Only the outcome is changed; the default path keeps the download successful, so the flow
    // gets as far as the installer.
    MotorFingido fingido{.resultado = motor::PROGRAMA_ABIERTO};
    const ConductorEnSerie conductor(
        {pulsar(QStringLiteral("Descargar e instalar")), aceptar_caja()});
    EXPECT_FALSE(actualizacion::detalle::ofrecer(nullptr, novedad(), {}, fingido.motor()));
    ASSERT_EQ(conductor.vistos().size(), 2U);
    // With no visible name given, the box falls back to the product exactly as written, in lower
    // case, where the table above expects Brelo.
    EXPECT_TRUE(conductor.vistos()[1].texto.startsWith(
        QStringLiteral("El instalador no puede reemplazar brelo mientras está abierto.")));
}

}  // namespace
