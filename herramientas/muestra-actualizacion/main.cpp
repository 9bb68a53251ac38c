// muestra-actualizacion: the demonstration of the in-app update. Built only with test settings
// (the test key, a root bundle with the test authority alone); the manifest address comes from
// VENDRASIL_URL_ACTUALIZACIONES.
#include <QApplication>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "herramientas/muestra-actualizacion/muestra.h"
#include "vendrasil_ui/tema.h"

namespace {

std::string clave_de_prueba() {
    std::ifstream archivo(VENDRASIL_CLAVE_PUBLICA_DE_PRUEBA);
    return {std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication aplicacion(argc, argv);
    vendrasil_ui::tema::aplicar(aplicacion);
    try {
        return herramientas::muestra::ejecutar(
            {argv + 1, argv + argc},  // NOLINT(cppcoreguidelines-pointer-arithmetic)
            std::cout, std::cerr, {.clave_publica_b64 = clave_de_prueba()});
    } catch (const std::exception& fallo) {
        std::cerr << "muestra-actualizacion: " << fallo.what() << "\n";
        return herramientas::muestra::SIN_ACTUALIZAR;
    }
}
