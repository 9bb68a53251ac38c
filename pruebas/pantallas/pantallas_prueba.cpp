// The window and the settings dialog on a real X display under a window manager, at every letter
// size the settings offer: every button on the screen, nothing crushed, nothing on top of its
// neighbour. The script beside this file starts the display and the window manager.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hub/nucleo/ajustes.h"
#include "hub/ui/config.h"
#include "hub/ui/ventana.h"
#include "plataforma/credenciales_en_memoria.h"
#include "pruebas/apoyo/conductor.h"
#include "pruebas/hub/ui/apoyo_ventana.h"
#include "pruebas/vendrasil_ui/apoyo_widgets.h"

namespace {

using hub::ui::config::Configuracion;
using hub::ui::ventana::Publicada;
using hub::ui::ventana::VentanaHub;

constexpr std::array<double, 5> FACTORES{1.0, 1.3, 1.6, 2.0, 2.5};

std::string nombre_de(const QWidget* widget) {
    std::ostringstream texto;
    texto << widget->metaObject()->className();
    if (const auto* boton = qobject_cast<const QAbstractButton*>(widget)) {
        texto << " «" << boton->text().toStdString() << "»";
    } else if (const auto* rotulo = qobject_cast<const QLabel*>(widget)) {
        texto << " «" << rotulo->text().left(30).toStdString() << "»";
    }
    return texto.str();
}

std::string medidas(const QRect& rect) {
    std::ostringstream texto;
    texto << rect.width() << "×" << rect.height() << "+" << rect.x() << "+" << rect.y();
    return texto.str();
}

QRect global(const QWidget* widget) {
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

// Pieces that belong to a Qt widget's own making (a list's inner parts, a scroll area's bars and
// corners) are that widget's business.
bool de_otro(const QWidget* widget, const QWidget* arriba) {
    if (qobject_cast<const QScrollBar*>(widget) != nullptr ||
        widget->objectName().startsWith(QStringLiteral("qt_"))) {
        return true;
    }
    for (const QWidget* padre = widget->parentWidget(); padre != nullptr && padre != arriba;
         padre = padre->parentWidget()) {
        if (qobject_cast<const QComboBox*>(padre) != nullptr ||
            qobject_cast<const QScrollBar*>(padre) != nullptr) {
            return true;
        }
    }
    return false;
}

// A widget showing less than it needs: a wrapping label lower than its text at its width, any
// other widget smaller than the least its layout may give it.
bool aplastado(const QWidget* widget) {
    if (const auto* rotulo = qobject_cast<const QLabel*>(widget); rotulo && rotulo->wordWrap()) {
        return rotulo->height() < rotulo->heightForWidth(rotulo->width());
    }
    const QSize pista = widget->minimumSizeHint();
    const int ancho = widget->minimumWidth() > 0 ? widget->minimumWidth() : pista.width();
    const int alto = widget->minimumHeight() > 0 ? widget->minimumHeight() : pista.height();
    const QSizePolicy politica = widget->sizePolicy();
    const bool ignora_ancho = politica.horizontalPolicy() == QSizePolicy::Ignored;
    const bool ignora_alto = politica.verticalPolicy() == QSizePolicy::Ignored;
    return (!ignora_ancho && widget->width() < ancho) || (!ignora_alto && widget->height() < alto);
}

// The scroll area whose view `widget` is shown through, if any, below `arriba`.
const QAbstractScrollArea* desplazable_de(const QWidget* widget, const QWidget* arriba) {
    for (const QWidget* padre = widget->parentWidget(); padre != nullptr && padre != arriba;
         padre = padre->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(padre)) {
            return area;
        }
    }
    return nullptr;
}

// Everything wrong with a top-level window as it stands on the screen.
std::vector<std::string> faltas_de(QWidget* ventana) {
    std::vector<std::string> faltas;
    const QRect area = ventana->screen()->availableGeometry();
    if (!area.contains(ventana->frameGeometry())) {
        faltas.push_back("la ventana " + medidas(ventana->frameGeometry()) + " sale de " +
                         medidas(area));
    }
    for (QWidget* widget : ventana->findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(ventana) || de_otro(widget, ventana)) {
            continue;
        }
        if (aplastado(widget)) {
            faltas.push_back(nombre_de(widget) + " aplastado: " + medidas(widget->geometry()) +
                             " con mínimo " + std::to_string(widget->minimumSizeHint().width()) +
                             "×" + std::to_string(widget->minimumSizeHint().height()));
        }
        if (auto* boton = qobject_cast<QAbstractButton*>(widget)) {
            const QRect donde = global(boton);
            // In a scrolled column a button may lie below the view; across, it must be seen.
            const auto* vista = desplazable_de(boton, ventana);
            const QRect marco = vista != nullptr ? global(vista->viewport()) : area;
            const bool dentro = vista != nullptr
                                    ? donde.left() >= marco.left() && donde.right() <= marco.right()
                                    : area.contains(donde);
            if (!dentro || !area.contains(QRect(donde.x(), area.y(), donde.width(), 1))) {
                faltas.push_back(nombre_de(boton) + " fuera: " + medidas(donde) + " en " +
                                 medidas(marco));
            }
        }
        for (const QObject* otro : widget->parent()->children()) {
            const auto* hermano = qobject_cast<const QWidget*>(otro);
            if (hermano == nullptr || hermano <= widget || hermano->isWindow() ||
                !hermano->isVisibleTo(ventana) || de_otro(hermano, ventana)) {
                continue;
            }
            if (widget->geometry().intersects(hermano->geometry())) {
                faltas.push_back(nombre_de(widget) + " " + medidas(widget->geometry()) +
                                 " pisa a " + nombre_de(hermano) + " " +
                                 medidas(hermano->geometry()));
            }
        }
    }
    return faltas;
}

// Lets the window manager map and place the window, and the layouts settle after it.
void asentar(QWidget* ventana) {
    ASSERT_TRUE(pruebas::esperar_a([&] {
        return ventana->windowHandle() != nullptr && ventana->windowHandle()->isExposed();
    }));
    QRect antes;
    QElapsedTimer reloj;
    reloj.start();
    int quietas = 0;
    while (quietas < 4 && reloj.elapsed() < 3000) {
        pruebas::esperar_a([] { return false; }, std::chrono::milliseconds(50));
        const QRect ahora = ventana->frameGeometry();
        quietas = ahora == antes ? quietas + 1 : 0;
        antes = ahora;
    }
}

// With VENDRASIL_FOTOS set, the whole screen as the user sees it goes to that folder.
void fotografiar(const std::string& nombre) {
    const QByteArray carpeta = qgetenv("VENDRASIL_FOTOS");
    if (carpeta.isEmpty()) {
        return;
    }
    QScreen* pantalla = QGuiApplication::primaryScreen();
    const QString archivo = QDir(QString::fromLocal8Bit(carpeta))
                                .filePath(QStringLiteral("%1x%2-%3.png")
                                              .arg(pantalla->size().width())
                                              .arg(pantalla->size().height())
                                              .arg(QString::fromStdString(nombre)));
    EXPECT_TRUE(pantalla->grabWindow(0).save(archivo)) << archivo.toStdString();
}

std::string de_factor(double factor) {
    return QString::number(factor, 'f', 1).toStdString();
}

Publicada de(const std::string& clave, const std::string& version) {
    return {.clave = clave,
            .version = version,
            .url = "https://127.0.0.1:9/" + clave + ".exe",
            .sha256 = std::string(64, '0'),
            .tamano = 0,
            .novedades = ""};
}

// The window at a letter size: everything fits, and larger letters have taken a taller window, as
// far as the screen allows (at 740 pixels the card column of a large screen showed less than one
// card at the largest size).
void comprobar_ventana(QWidget* ventana, double factor) {
    for (const auto& falta : faltas_de(ventana)) {
        ADD_FAILURE() << "ventana a " << de_factor(factor) << ": " << falta;
    }
    const int bordes = ventana->frameGeometry().height() - ventana->height();
    const int cabe = ventana->screen()->availableGeometry().height() - bordes;
    EXPECT_GE(ventana->height(), std::min(static_cast<int>(std::lround(740 * factor)), cabe))
        << "ventana a " << de_factor(factor) << ": " << medidas(ventana->frameGeometry());
}

class EnPantalla : public testing::TestWithParam<double> {
  protected:
    EnPantalla() {
        // No check of the server while the window is measured.
        EXPECT_TRUE(hub::nucleo::ajustes::escribir_varias(
            {{std::string(hub::nucleo::ajustes::BUSCAR_ACTUALIZACIONES), false}}));
        equipo_.instalar("brelo", "Brelo", "1.0");
        equipo_.instalar("quima", "Quima", "1.0");
    }

    pruebas::CarpetaTemporal carpeta_;
    pruebas::VariableTemporal raiz_{"VENDRASIL_HOME", (carpeta_ / "Vendrasil").string()};
    pruebas::AplicacionGuardada aplicacion_;
    pruebas::EquipoDePrueba equipo_;
    plataforma::credenciales::AlmacenEnMemoria llavero_;
};

// The window with offers on two cards and both update buttons of the band shown, then the
// settings dialog over it with each provider chosen in turn.
TEST_P(EnPantalla, TodoCabeSinAplastarNiPisar) {
    const pruebas::LetraTemporal letra(GetParam());
    const std::string factor = de_factor(GetParam());
    VentanaHub ventana;
    ventana.show();
    ventana.recordar_publicadas({de("brelo", "2.1.0"), de("quima", "2.1.0"), de("hub", "99.0")});
    ASSERT_TRUE(ventana._boton_todas->isVisibleTo(&ventana));
    ASSERT_TRUE(ventana._boton_hub->isVisibleTo(&ventana));
    asentar(&ventana);
    comprobar_ventana(&ventana, GetParam());
    fotografiar("ventana-" + factor);

    Configuracion dialogo(&ventana, {.llavero = &llavero_});
    dialogo.show();
    for (int i = 0; i < dialogo._proveedor->count(); ++i) {
        dialogo._proveedor->setCurrentIndex(i);
        asentar(&dialogo);
        const std::string proveedor = dialogo._proveedor->currentText().toStdString();
        for (const auto& falta : faltas_de(&dialogo)) {
            ADD_FAILURE() << "ajustes a " << factor << " con " << proveedor << ": " << falta;
        }
        fotografiar("ajustes-" + factor + "-" + std::to_string(i));
    }
}

// The same window opened at the smallest letters, then changed to this size while it is open, as
// the settings dialog does.
TEST_P(EnPantalla, CambiarLaLetraConLaVentanaAbiertaLaDejaCaber) {
    VentanaHub ventana;
    ventana.show();
    ventana.recordar_publicadas({de("brelo", "2.1.0"), de("quima", "2.1.0"), de("hub", "99.0")});
    asentar(&ventana);
    const pruebas::LetraTemporal letra(GetParam());
    asentar(&ventana);
    comprobar_ventana(&ventana, GetParam());
    fotografiar("ventana-en-vivo-" + de_factor(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(CadaTamanoDeLetra, EnPantalla, testing::ValuesIn(FACTORES),
                         [](const testing::TestParamInfo<double>& caso) {
                             return "x" + std::to_string(static_cast<int>(caso.param * 10));
                         });

}  // namespace
