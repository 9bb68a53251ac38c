/*
 * Opens a shared library in the constructor and later looks up functions in it by name, handing a
 * null result of either step to the caller's fallar_, which has to leave by an exception.
 */
#include "plataforma/biblioteca_dinamica.h"

#include <dlfcn.h>

#include <stdexcept>
#include <utility>

namespace plataforma::biblioteca_dinamica {
namespace {

std::string palabras_del_cargador() {
    // dlerror clears the pending message as it returns it, so it is called once and its result
    // kept.
    const char* detalle = dlerror();
    return detalle != nullptr ? detalle : "sin detalle";
}

}  // namespace

Carga::Carga(const char* nombre, std::string que, Fallar fallar)
    : que_(std::move(que)),
      fallar_(std::move(fallar)),
      // Never closed: what such a library registers and opens lives as long as the process.
      biblioteca_(dlopen(nombre, RTLD_NOW | RTLD_LOCAL)) {
    if (biblioteca_ == nullptr) {
        fallar_("no se pudo cargar " + que_ + ": " + palabras_del_cargador());
        // Reached only if fallar_ returned; it keeps an object without a library from being built.
        throw std::logic_error("fallar debe lanzar");
    }
}

void* Carga::simbolo(const char* nombre) {
    void* encontrado = dlsym(biblioteca_, nombre);
    if (encontrado == nullptr) {
        fallar_("a " + que_ + " le falta " + nombre + ": " + palabras_del_cargador());
        throw std::logic_error("fallar debe lanzar");
    }
    return encontrado;
}

}  // namespace plataforma::biblioteca_dinamica
