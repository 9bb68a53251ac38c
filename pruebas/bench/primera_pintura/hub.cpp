// The hub's window mode up to its first paint: the application as the hub makes it, the theme,
// Qt's Spanish, the window, shown. With
// --fases it writes, on the standard error, the milliseconds each step took.
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>

#include "hub/ui/ajustes_guardados.h"
#include "hub/ui/idioma.h"
#include "hub/ui/ventana.h"
#include "pruebas/bench/primera_pintura/pintada.h"

namespace {

class Fases {
  public:
    explicit Fases(bool contar) : contar_(contar) { reloj_.start(); }
    void marcar(const char* fase) {
        if (contar_) {
            std::fprintf(stderr, "%-28s %6.1f ms\n", fase,
                         static_cast<double>(reloj_.nsecsElapsed()) / 1e6);
        }
        reloj_.restart();
    }

  private:
    bool contar_;
    QElapsedTimer reloj_;
};

}  // namespace

int main(int argc, char** argv) {
    Fases fases(argc > 1 && std::strcmp(argv[1], "--fases") == 0);
    const auto propia = hub::ui::ventana::nueva_aplicacion(argc, argv);
    QApplication& app = *propia;
    fases.marcar("aplicación de Qt");
    vendrasil_ui::tema::aplicar(app, hub::ui::ajustes_guardados::tamano_de_letra());
    fases.marcar("tema");
    hub::ui::idioma::poner_en_castellano(app);
    fases.marcar("traducción");
    hub::ui::ventana::VentanaHub ventana;
    fases.marcar("construcción de la ventana");
    AlPrimerPintado filtro;
    ventana.installEventFilter(&filtro);
    ventana.show();
    fases.marcar("show");
    const int codigo = QApplication::exec();
    fases.marcar("hasta el primer pintado");
    return codigo;
}
