/*
 * Loads libcurl at run time and hands out a table of its functions. The first call to funciones
 * runs cargar, which opens the library, fills the table name by name and initialises libcurl;
 * later calls return the same table.
 */
#include "vendrasil_comun/libcurl.h"

#include <string>

#include "plataforma/biblioteca_dinamica.h"

namespace vendrasil_comun::libcurl {
namespace {

namespace biblioteca_dinamica = plataforma::biblioteca_dinamica;

// The ABI of the library the project is built against; every libcurl since 7.16 keeps it.
constexpr const char* BIBLIOTECA = "libcurl.so.4";

Funciones cargar() {
    biblioteca_dinamica::Carga biblioteca(
        BIBLIOTECA, "libcurl", [](const std::string& mensaje) { throw NoSeCargo(mensaje); });
    Funciones f{};
    // Kept out of the table because it is called just once, below.
    CURLcode (*global_init)(long) = nullptr;
    biblioteca.tomar("curl_global_init", global_init);
    biblioteca.tomar("curl_easy_init", f.easy_init);
    biblioteca.tomar("curl_easy_setopt", f.easy_setopt);
    biblioteca.tomar("curl_easy_getinfo", f.easy_getinfo);
    biblioteca.tomar("curl_easy_pause", f.easy_pause);
    biblioteca.tomar("curl_easy_cleanup", f.easy_cleanup);
    biblioteca.tomar("curl_easy_strerror", f.easy_strerror);
    biblioteca.tomar("curl_multi_init", f.multi_init);
    biblioteca.tomar("curl_multi_add_handle", f.multi_add_handle);
    biblioteca.tomar("curl_multi_remove_handle", f.multi_remove_handle);
    biblioteca.tomar("curl_multi_perform", f.multi_perform);
    biblioteca.tomar("curl_multi_poll", f.multi_poll);
    biblioteca.tomar("curl_multi_info_read", f.multi_info_read);
    biblioteca.tomar("curl_multi_cleanup", f.multi_cleanup);
    biblioteca.tomar("curl_multi_strerror", f.multi_strerror);
    // Runs after every function has been found, so a library lacking one is rejected before its
    // global state is set up.
    if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        throw NoSeCargo("no se pudo iniciar libcurl");
    }
    return f;
}

}  // namespace

// The language makes threads that arrive during the first call wait for it, so the global
// initialisation never runs twice at once.
const Funciones& funciones() {
    // A load that throws leaves the object unmade, so the next call tries again.
    static const Funciones cargadas = cargar();
    return cargadas;
}

}  // namespace vendrasil_comun::libcurl
