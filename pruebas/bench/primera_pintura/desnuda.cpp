// The reference: a bare Qt Widgets window of the hub's size that opens and paints once.
#include <QApplication>
#include <QWidget>

#include "pruebas/bench/primera_pintura/pintada.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget ventana;
    ventana.resize(1060, 740);
    AlPrimerPintado filtro;
    ventana.installEventFilter(&filtro);
    ventana.show();
    return QApplication::exec();
}
