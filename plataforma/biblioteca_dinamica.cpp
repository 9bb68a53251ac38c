#include "plataforma/biblioteca_dinamica.h"

#include <dlfcn.h>

namespace plataforma::biblioteca_dinamica {
namespace {

std::string palabras_del_cargador() {
    const char* detalle = dlerror();
    return detalle != nullptr ? detalle : "sin detalle";
}

}  // namespace

void* abrir(const char* nombre, std::string& razon) {
    // Never closed: what such a library registers and opens lives as long as the process.
    void* biblioteca = dlopen(nombre, RTLD_NOW | RTLD_LOCAL);
    if (biblioteca == nullptr) {
        razon = palabras_del_cargador();
    }
    return biblioteca;
}

namespace detalle {

void* simbolo(void* biblioteca, const char* nombre, std::string& razon) {
    void* encontrado = dlsym(biblioteca, nombre);
    if (encontrado == nullptr) {
        razon = palabras_del_cargador();
    }
    return encontrado;
}

}  // namespace detalle

}  // namespace plataforma::biblioteca_dinamica
