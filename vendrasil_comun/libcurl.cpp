#include "vendrasil_comun/libcurl.h"

#include <dlfcn.h>

#include <string>

namespace vendrasil_comun::libcurl {
namespace {

// The ABI of the library the project is built against; every libcurl since 7.16 keeps it.
constexpr const char* BIBLIOTECA = "libcurl.so.4";

std::string error_del_cargador() {
    const char* detalle = dlerror();
    return detalle != nullptr ? detalle : "sin detalle";
}

template <typename Funcion>
void tomar(void* biblioteca, const char* nombre, Funcion& destino) {
    void* simbolo = dlsym(biblioteca, nombre);
    if (simbolo == nullptr) {
        throw NoSeCargo(std::string("a libcurl le falta ") + nombre + ": " + error_del_cargador());
    }
    destino =
        reinterpret_cast<Funcion>(simbolo);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

Funciones cargar() {
    // Never closed: the library's global state and any handle still alive must outlive every
    // caller, and the process ends soon enough.
    void* biblioteca = dlopen(BIBLIOTECA, RTLD_NOW | RTLD_LOCAL);
    if (biblioteca == nullptr) {
        throw NoSeCargo(std::string("no se pudo cargar libcurl: ") + error_del_cargador());
    }
    Funciones f{};
    CURLcode (*global_init)(long) = nullptr;
    tomar(biblioteca, "curl_global_init", global_init);
    tomar(biblioteca, "curl_easy_init", f.easy_init);
    tomar(biblioteca, "curl_easy_setopt", f.easy_setopt);
    tomar(biblioteca, "curl_easy_getinfo", f.easy_getinfo);
    tomar(biblioteca, "curl_easy_pause", f.easy_pause);
    tomar(biblioteca, "curl_easy_cleanup", f.easy_cleanup);
    tomar(biblioteca, "curl_easy_strerror", f.easy_strerror);
    tomar(biblioteca, "curl_multi_init", f.multi_init);
    tomar(biblioteca, "curl_multi_add_handle", f.multi_add_handle);
    tomar(biblioteca, "curl_multi_remove_handle", f.multi_remove_handle);
    tomar(biblioteca, "curl_multi_perform", f.multi_perform);
    tomar(biblioteca, "curl_multi_poll", f.multi_poll);
    tomar(biblioteca, "curl_multi_info_read", f.multi_info_read);
    tomar(biblioteca, "curl_multi_cleanup", f.multi_cleanup);
    tomar(biblioteca, "curl_multi_strerror", f.multi_strerror);
    if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        throw NoSeCargo("no se pudo iniciar libcurl");
    }
    return f;
}

}  // namespace

const Funciones& funciones() {
    // A load that throws leaves the object unmade, so the next call tries again.
    static const Funciones cargadas = cargar();
    return cargadas;
}

}  // namespace vendrasil_comun::libcurl
