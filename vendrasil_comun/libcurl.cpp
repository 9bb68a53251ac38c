#include "vendrasil_comun/libcurl.h"

#include <string>

#include "plataforma/biblioteca_dinamica.h"

namespace vendrasil_comun::libcurl {
namespace {

namespace biblioteca_dinamica = plataforma::biblioteca_dinamica;

// The ABI of the library the project is built against; every libcurl since 7.16 keeps it.
constexpr const char* BIBLIOTECA = "libcurl.so.4";

template <typename Funcion>
void tomar(void* biblioteca, const char* nombre, Funcion& destino) {
    std::string razon;
    if (!biblioteca_dinamica::tomar(biblioteca, nombre, destino, razon)) {
        throw NoSeCargo(std::string("a libcurl le falta ") + nombre + ": " + razon);
    }
}

Funciones cargar() {
    std::string razon;
    void* biblioteca = biblioteca_dinamica::abrir(BIBLIOTECA, razon);
    if (biblioteca == nullptr) {
        throw NoSeCargo("no se pudo cargar libcurl: " + razon);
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
