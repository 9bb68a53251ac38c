// Installing from an installer file the user picked, and opening an installed tool.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <exception>

#include "hub/nucleo/avisos.h"
#include "hub/nucleo/bitacora.h"
#include "hub/nucleo/instalador.h"
#include "hub/nucleo/texto.h"
#include "hub/ui/desde_archivo.h"
#include "hub/ui/lanzar.h"
#include "hub/ui/ventana.h"
#include "vendrasil_comun/errores.h"
#include "vendrasil_marca/manual.h"
#include "vendrasil_ui/tema.h"

namespace hub::ui::ventana {
namespace {

namespace avisos = nucleo::avisos;
namespace bitacora = nucleo::bitacora;
namespace instalador = nucleo::instalador;
using desde_archivo::nombre_de;
using nucleo::texto::como_qstring;

QString titulo() {
    return como_qstring(vendrasil_marca::manual::APP_NOMBRE);
}

// Outside text (a file name, a path, a system message) is shown as it is, never as markup.
void en_texto_plano(QWidget* dialogo) {
    for (auto* rotulo : dialogo->findChildren<QLabel*>()) {
        rotulo->setTextFormat(Qt::PlainText);
    }
}

// What the operating system said underneath a failure, for the log: the user reads the failure's
// own sentence, support needs the reason the system gave.
std::string con_su_causa(const std::exception& error) {
    std::string linea = error.what();
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& causa) {
        linea += " (causa: " + vendrasil_comun::nombre_de_tipo(causa) + ": " + causa.what() + ")";
    } catch (...) {
        linea += " (causa: excepción de tipo desconocido)";
    }
    return linea;
}

// The question about a file keeps its buttons on the screen whatever the file is called: the
// text wraps between words, and a name wider than most of the screen keeps its start and end.
void preguntar_por(QInputDialog& pregunta, const QString& archivo) {
    const auto texto = [](const QString& nombre) {
        return QStringLiteral("¿Qué herramienta es «") + nombre + QStringLiteral("»?");
    };
    pregunta.setLabelText(texto(archivo));
    auto* rotulo = pregunta.findChild<QLabel*>();
    const QScreen* pantalla = pregunta.screen();
    if (rotulo == nullptr || pantalla == nullptr) {
        return;
    }
    rotulo->setWordWrap(true);
    rotulo->ensurePolished();
    const int cabe = pantalla->availableGeometry().width() * 4 / 5;
    const QString recortado = rotulo->fontMetrics().elidedText(archivo, Qt::ElideMiddle, cabe);
    if (recortado != archivo) {
        pregunta.setLabelText(texto(recortado));
        rotulo->setToolTip(archivo);
    }
}

// A file name that names no tool gets no tool chosen for it: the list starts empty and "Aceptar"
// (and so Enter) does nothing until the user picks one.
void sin_eleccion(QInputDialog& pregunta, QComboBox& lista) {
    lista.setPlaceholderText(QStringLiteral("Elija la herramienta"));
    lista.setCurrentIndex(-1);
    // The dialog makes its buttons when it first needs them; asking for the text makes them now.
    (void)pregunta.okButtonText();
    auto* botones = pregunta.findChild<QDialogButtonBox*>();
    QPushButton* aceptar = botones != nullptr ? botones->button(QDialogButtonBox::Ok) : nullptr;
    if (aceptar == nullptr) {
        return;
    }
    aceptar->setEnabled(false);
    QObject::connect(&lista, &QComboBox::currentIndexChanged, aceptar,
                     [aceptar](int fila) { aceptar->setEnabled(fila >= 0); });
}

void advertir(QWidget* padre, const QString& texto) {
    QMessageBox caja(QMessageBox::Warning, titulo(), texto, QMessageBox::Ok, padre);
    caja.setTextFormat(Qt::PlainText);
    caja.exec();
}

}  // namespace

void VentanaHub::_instalar_desde_archivo(const std::optional<std::string>& clave) {
    QFileDialog dialogo(this, QStringLiteral("Instalador de Vendrasil"), QString(),
                        QStringLiteral("Instalador (*.exe);;Todos los archivos (*)"));
    dialogo.setFileMode(QFileDialog::ExistingFile);
    vendrasil_ui::tema::agrandar_con_la_letra(dialogo);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) {
        return;
    }
    const QString ruta = dialogo.selectedFiles().constFirst();
    const std::optional<std::string> elegida = clave ? clave : _preguntar_cual(ruta);
    if (elegida) {
        instalar_archivo(*elegida, ruta);
    }
}

std::optional<std::string> VentanaHub::_preguntar_cual(const QString& ruta) {
    const QString archivo = QFileInfo(ruta).fileName();
    const QStringList lista = desde_archivo::nombres();
    QInputDialog pregunta(this);
    pregunta.setWindowTitle(titulo());
    preguntar_por(pregunta, archivo);
    pregunta.setComboBoxItems(lista);
    pregunta.setComboBoxEditable(false);
    en_texto_plano(&pregunta);
    auto* lista_de_herramientas = pregunta.findChild<QComboBox*>();
    if (const auto fila = desde_archivo::fila_adivinada(archivo)) {
        pregunta.setTextValue(lista.value(*fila));
    } else if (lista_de_herramientas != nullptr) {
        sin_eleccion(pregunta, *lista_de_herramientas);
    }
    if (pregunta.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return desde_archivo::clave_de_nombre(lista_de_herramientas != nullptr
                                              ? lista_de_herramientas->currentText()
                                              : pregunta.textValue());
}

void VentanaHub::instalar_archivo(const std::string& clave, const QString& ruta) {
    const QString nombre = nombre_de(clave);
    const std::filesystem::path archivo(QFile::encodeName(ruta).toStdString());
    detalle::instalar_en_hilo(
        this, clave, nombre,
        [clave, archivo] { return instalador::poner_desde_archivo(clave, archivo); },
        QStringLiteral("Instalando ") + nombre + QStringLiteral(" desde ") + ruta +
            QStringLiteral("…"),
        "instalación desde archivo (");
}

void VentanaHub::abrir_programa(const std::string& clave) {
    try {
        (void)lanzar::abrir(clave);
    } catch (const lanzar::NoSePudoAbrir& error) {
        bitacora::anotar("no se pudo abrir " + clave + ": " + con_su_causa(error), "AVISO");
        advertir(this,
                 como_qstring(avisos::con_razon(
                     "No se pudo abrir " + nombre_de(clave).toStdString() + ".", error.what())));
        return;
    } catch (const std::exception& error) {
        // Not a failure the launcher foresaw: the trace goes to the log, a plain sentence to
        // the user, and the hub stays open.
        bitacora::anotar_error("abrir " + clave, error);
        advertir(this,
                 QStringLiteral("No se pudo abrir ") + nombre_de(clave) + QStringLiteral("."));
        return;
    }
    bitacora::anotar("abre " + clave);
    _informar(QStringLiteral("Abriendo ") + nombre_de(clave) + QStringLiteral("…"),
              QStringLiteral("info"));
}

namespace detalle {

void instalar_en_hilo(const QPointer<VentanaHub>& ventana, const std::string& clave,
                      const QString& nombre, Instalar instalar, const QString& inicio,
                      const std::string& linea) {
    if (!ventana) {
        return;
    }
    const auto listo = [ventana, clave, nombre, linea](const std::any& valor) {
        const auto& resultado = std::any_cast<const instalador::Resultado&>(valor);
        bitacora::anotar(linea + clave + "): " + resultado.detalle);
        if (!ventana) {
            return;
        }
        if (resultado.instalado) {
            ventana->_informar(nombre + QStringLiteral(" instalada (") +
                                   como_qstring(resultado.version_final.value_or("")) +
                                   QStringLiteral(")."),
                               QStringLiteral("exito"));
            ventana->releer_catalogo();
        } else {
            ventana->_informar(
                como_qstring(avisos::con_razon("No se pudo instalar " + nombre.toStdString() + ":",
                                               resultado.detalle)),
                QStringLiteral("aviso"));
            // The file installed another tool: its card must show it.
            if (!resultado.otras.empty()) {
                ventana->releer_catalogo();
            }
        }
    };
    const bool empezado = ventana->_en_hilo(
        [instalar = std::move(instalar)] { return std::any(instalar()); }, listo,
        {.mensaje_fallo = QStringLiteral("No se pudo instalar ") + nombre + QStringLiteral("."),
         .claves = clave});
    ventana->_informar(empezado ? inicio : nombre + QStringLiteral(" ya se está instalando."),
                       empezado ? QStringLiteral("info") : QStringLiteral("aviso"));
}

}  // namespace detalle
}  // namespace hub::ui::ventana
