// galeria [--foto RUTA] [--factor F]: shows every piece of the interface kit; with --foto, draws
// the window off-screen and saves its picture instead.
#include <QApplication>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "galeria.h"

namespace {

struct Argumentos {
    std::optional<QString> foto;
    std::optional<QString> factor;
};

std::optional<Argumentos> leer_argumentos(int argc, char** argv) {
    Argumentos leidos;
    for (int i = 1; i < argc; ++i) {
        const QString opcion = QString::fromLocal8Bit(argv[i]);
        if (i + 1 >= argc || (opcion != "--foto" && opcion != "--factor")) {
            return std::nullopt;
        }
        const QString valor = QString::fromLocal8Bit(argv[++i]);
        (opcion == "--foto" ? leidos.foto : leidos.factor) = valor;
    }
    return leidos;
}

}  // namespace

int main(int argc, char** argv) {
    const auto argumentos = leer_argumentos(argc, argv);
    if (!argumentos) {
        std::fputs("Uso: galeria [--foto RUTA] [--factor F]\n", stderr);
        return 2;
    }
    if (argumentos->foto) {
        // The picture is drawn off-screen; no display is needed.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QApplication aplicacion(argc, argv);
    vendrasil_ui::aplicar(aplicacion,
                          argumentos->factor ? QVariant(*argumentos->factor) : QVariant());
    galeria::Galeria galeria = galeria::construir();
    if (argumentos->foto) {
        if (!galeria::guardar_foto(galeria, *argumentos->foto)) {
            std::fprintf(stderr, "No se pudo guardar la foto en %s\n",
                         argumentos->foto->toLocal8Bit().constData());
            return 1;
        }
        return 0;
    }
    galeria.ventana->show();
    return QApplication::exec();
}
