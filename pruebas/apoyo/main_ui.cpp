// Interface tests run offscreen under one QApplication; any Qt warning fails the running test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <cstdlib>

#include "pruebas/apoyo/apoyo.h"

namespace {

void mensaje_de_qt(QtMsgType tipo, const QMessageLogContext& /*contexto*/, const QString& texto) {
    if (tipo == QtDebugMsg || tipo == QtInfoMsg) {
        return;
    }
    ADD_FAILURE() << "Qt avisó: " << texto.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const pruebas::EntornoAislado aislado;
    testing::InitGoogleTest(&argc, argv);
    QApplication aplicacion(argc, argv);
    qInstallMessageHandler(mensaje_de_qt);
    return RUN_ALL_TESTS();
}
