// The window mode's end with a worker that does not end: the process leaves at once with the
// loop's exit code and never destroys the running thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <array>
#include <string>

#include "hub/ui/ventana.h"
#include "plataforma/procesos.h"

namespace {

using hub::ui::ventana::VentanaHub;

// Run only as the child process of the test below.
TEST(Cierre, DISABLED_AbrirYCerrarConUnTrabajoQueNoAcaba) {
    QTimer::singleShot(300, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* ventana = qobject_cast<VentanaHub*>(widget)) {
                ventana->_en_hilo(
                    [] {
                        for (;;) {
                            QThread::sleep(1);
                        }
                        return std::any();
                    },
                    {}, {.mensaje_fallo = "x"});
                QCoreApplication::exit(3);
                ventana->close();
            }
        }
    });
    int argc = 1;
    std::string nombre = "Vendrasil_APP";
    std::array<char*, 2> argv{nombre.data(), nullptr};
    hub::ui::ventana::abrir(argc, argv.data());
    ADD_FAILURE() << "abrir volvió con un trabajo vivo";
}

TEST(Cierre, ConUnTrabajoVivoElProcesoSaleYaConElCodigoDelBucle) {
    QElapsedTimer reloj;
    reloj.start();
    const auto fin = plataforma::ejecutar(
        {QCoreApplication::applicationFilePath().toStdString(), "--gtest_also_run_disabled_tests",
         "--gtest_filter=Cierre.DISABLED_AbrirYCerrarConUnTrabajoQueNoAcaba"},
        {.limite = std::chrono::seconds(30), .capturar = true});
    EXPECT_EQ(fin.codigo, 3) << fin.salida << fin.errores;
    EXPECT_GE(reloj.elapsed(), VentanaHub::ESPERA_AL_CERRAR_MS);
    EXPECT_EQ(fin.errores.find("QThread"), std::string::npos) << fin.errores;
    EXPECT_EQ(fin.salida.find("abrir volvió"), std::string::npos);
}

}  // namespace
