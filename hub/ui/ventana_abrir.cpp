// The window mode and the picture mode of the entry point.
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "hub/nucleo/bitacora.h"
#include "hub/nucleo/instalador.h"
#include "hub/ui/ajustes_guardados.h"
#include "hub/ui/idioma.h"
#include "hub/ui/ventana.h"

namespace hub::ui::ventana {

namespace {

constexpr int ESPERA_FOTO_MS = 2500;

// A worker still running after the event loop must never be destroyed: the process ends here,
// with what was written flushed, before any destructor runs.
[[noreturn]] void terminar_ya(int codigo) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(codigo);
}

// The running application, or a new one owned by the caller's scope (a QApplication must be gone
// before the program's static objects are).
QApplication& aplicacion(int& argc, char** argv, std::unique_ptr<QApplication>& propia) {
    if (auto* existente = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existente;
    }
    propia = nueva_aplicacion(argc, argv);
    return *propia;
}

}  // namespace

std::unique_ptr<QApplication> nueva_aplicacion(int& argc, char** argv) {
    vendrasil_ui::tema::PrecargaDeFuentes fuentes;
    return std::make_unique<QApplication>(argc, argv);
}

int abrir(int& argc, char** argv) {
    std::unique_ptr<QApplication> propia;
    QApplication& app = aplicacion(argc, argv, propia);
    vendrasil_ui::tema::aplicar(app, ajustes_guardados::tamano_de_letra());
    if (!idioma::poner_en_castellano(app)) {
        nucleo::bitacora::anotar(
            idioma::aviso_sin_catalogo(idioma::ruta_del_catalogo(), idioma::botones_en_castellano())
                .toStdString(),
            "AVISO");
    }
    auto* ventana = new VentanaHub;
    ventana->show();
    const int codigo = QApplication::exec();
    if (ventana->hilos_vivos() != 0) {
        // A download cut short by the window closing leaves no partial installer.
        nucleo::instalador::detalle::quitar_descargas_propias();
        terminar_ya(codigo);
    }
    delete ventana;
    return codigo;
}

int foto(const QString& destino) {
    // The command line is not handed to Qt in this mode.
    int argc = 1;
    std::string nombre = "Vendrasil_APP";
    std::array<char*, 2> argv{nombre.data(), nullptr};
    std::unique_ptr<QApplication> propia;
    QApplication& app = aplicacion(argc, argv.data(), propia);
    vendrasil_ui::tema::aplicar(app);
    auto* ventana = new VentanaHub;
    ventana->setAttribute(Qt::WA_DontShowOnScreen, true);
    ventana->show();
    bool guardada = false;
    QTimer::singleShot(ESPERA_FOTO_MS, ventana, [&guardada, ventana, destino] {
        guardada = ventana->grab().save(destino);
        ventana->close();
        QCoreApplication::quit();
    });
    QApplication::exec();
    const int codigo = guardada ? 0 : 1;
    if (!guardada) {
        std::cerr << "No se pudo guardar la foto en " << destino.toStdString() << '\n';
    }
    if (ventana->hilos_vivos() != 0) {
        terminar_ya(codigo);
    }
    delete ventana;
    return codigo;
}

}  // namespace hub::ui::ventana
