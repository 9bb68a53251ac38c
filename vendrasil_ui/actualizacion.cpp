/*
 * Shows a notice that a newer version exists and, if the user accepts, downloads the installer and
 * runs it, turning each failure into a message box. The public functions are thin: the queries
 * forward to the engine, and the public offer calls its namesake in `detalle` with an empty
 * `Motor`. That one builds the dialog, waits for the answer and hands over to `bajar_e_instalar`
 * only after the dialog is gone. A `Motor` with filled members replaces the download or the
 * install step without touching the dialog flow.
 */
#include "vendrasil_ui/actualizacion.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>

#include "vendrasil_ui/tema.h"
#include "vendrasil_ui/widgets.h"

namespace vendrasil_ui::actualizacion {
namespace motor = vendrasil_comun::actualizacion;

namespace {

constexpr int ANCHO = 560;
constexpr int ALTO = 280;

// The length is passed explicitly because a string_view need not end in a null character.
QString texto(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Each member falls back on its own, so a `Motor` may replace just one step. The test is needed
// because calling an empty std::function throws std::bad_function_call.
std::optional<std::filesystem::path> descargar_con(const detalle::Motor& motor,
                                                   const Novedad& novedad) {
    return motor.descargar ? motor.descargar(novedad) : motor::descargar(novedad);
}

std::string_view instalar_con(const detalle::Motor& motor, const std::filesystem::path& ruta) {
    return motor.instalar ? motor.instalar(ruta) : motor::instalar(ruta);
}

}  // namespace

std::optional<Novedad> hay_novedad(std::string_view producto, std::string_view version_actual) {
    return motor::hay_novedad(producto, version_actual);
}

std::optional<std::string> version_instalada(std::string_view app_id) {
    return motor::version_instalada(app_id);
}

bool ofrecer(QWidget* padre, const Novedad& novedad, const OpcionesOferta& opciones) {
    return detalle::ofrecer(padre, novedad, opciones, {});
}

namespace detalle {

QString cuerpo(const Novedad& novedad) {
    // The empty string after a part becomes a blank line once joined: version 2.1 without notes
    // gives "<b>Versión 2.1</b><br><br>" and then the fixed paragraph.
    QStringList partes{
        QStringLiteral("<b>Versión ") + texto(novedad.version) + QStringLiteral("</b>"), QString()};
    if (!novedad.notas.empty()) {
        // The notes come from the signed manifest and are the maker's own rich text.
        partes << texto(novedad.notas) << QString();
    }
    partes << QStringLiteral(
        "Se descargará el instalador y se abrirá. Cierre el programa cuando el instalador se lo "
        "pida; sus datos y sus expedientes no se tocan.");
    return partes.join(QStringLiteral("<br>"));
}

bool ofrecer(QWidget* padre, const Novedad& novedad, const OpcionesOferta& opciones,
             const Motor& motor) {
    const QString titulo =
        opciones.nombre_visible.isEmpty() ? texto(novedad.producto) : opciones.nombre_visible;
    // Only the accepting button sets this, so closing the dialog in any other way counts as a
    // refusal.
    bool instalar = false;
    {
        // The inner block destroys the dialog before the download starts, so no later message box
        // or exception meets it still open. The button lambdas hold references to locals, which
        // stay valid because exec() returns before the block ends.
        tema::Dialogo dialogo(padre, QStringLiteral("Hay una versión nueva de ") + titulo,
                              {.ancho = ANCHO, .alto = ALTO});
        auto* etiqueta = widgets::etiqueta(cuerpo(novedad));
        etiqueta->setWordWrap(true);
        dialogo.cuerpo()->addWidget(etiqueta, 1);
        auto* fila = new QHBoxLayout;
        fila->addStretch(1);
        fila->addWidget(new widgets::Boton(QStringLiteral("Ahora no"),
                                           [&dialogo] { dialogo.reject(); },
                                           {.variante = QStringLiteral("neutro")}));
        fila->addWidget(new widgets::Boton(QStringLiteral("Descargar e instalar"), [&] {
            instalar = true;
            dialogo.accept();
        }));
        // Adding the row hands it to the dialog's layout, which also gives the buttons their
        // parent widget; nothing here deletes them by hand.
        dialogo.cuerpo()->addLayout(fila);
        dialogo.exec();
    }
    if (!instalar) {
        return false;
    }
    return bajar_e_instalar(padre, novedad, titulo, motor);
}

bool bajar_e_instalar(QWidget* padre, const Novedad& novedad, const QString& titulo,
                      const Motor& motor) {
    // Runs synchronously, so the caller's thread waits for both the download and the installer.
    const auto instalador = descargar_con(motor, novedad);
    if (!instalador) {
        QMessageBox::warning(
            padre, QStringLiteral("No se pudo descargar"),
            QStringLiteral("La descarga falló o el archivo recibido no es el que se esperaba, así "
                           "que no se abrió.\n\nVuelva a intentarlo más tarde. El programa sigue "
                           "funcionando con la versión que ya tiene."));
        return false;
    }
    // The kit removes its installer once it has ended, so no box points at that file.
    const auto resultado = instalar_con(motor, *instalador);
    if (resultado == motor::PROGRAMA_ABIERTO) {
        QMessageBox::information(
            padre, QStringLiteral("Cierre el programa para terminar"),
            QStringLiteral("El instalador no puede reemplazar ") + titulo +
                QStringLiteral(" mientras está abierto.\n\nCierre el programa y vuelva a buscar "
                               "la actualización: el instalador se descargará de nuevo."));
        return false;
    }
    if (resultado == motor::FALLO) {
        QMessageBox::warning(
            padre, QStringLiteral("La instalación no pudo empezar"),
            QStringLiteral("El instalador no pudo empezar o terminó sin instalar la versión "
                           "nueva.\n\nVuelva a intentarlo más tarde. El programa sigue "
                           "funcionando con la versión que ya tiene."));
        return false;
    }
    // Any result other than the two tested above counts as success, so a new failure value in the
    // engine needs its own branch here.
    return true;
}

}  // namespace detalle
}  // namespace vendrasil_ui::actualizacion
