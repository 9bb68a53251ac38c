#pragma once

#include <curl/curl.h>

#include "vendrasil_comun/errores.h"

// libcurl, loaded the first time a connection is opened instead of with the program. Its two
// dozen libraries (TLS, Kerberos, LDAP, SSH and more) used to be mapped and relocated before
// main, about 9 ms of every start-up, the window's first paint included, that only a connection
// needs.
namespace vendrasil_comun::libcurl {

// The functions of libcurl the HTTPS engine calls, with libcurl's own signatures.
struct Funciones {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    CURLcode (*easy_pause)(CURL*, int);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    CURLM* (*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned int, int, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_cleanup)(CURLM*);
    const char* (*multi_strerror)(CURLMcode);
};

// The library could not be loaded, lacks a function, or would not initialise; the message says
// which, in the dynamic loader's own words after the colon.
class NoSeCargo : public Error {
  public:
    using Error::Error;
};

// libcurl's functions, the library loaded and globally initialised by the first call of the
// process (from any thread) and kept until the process ends. NoSeCargo when that fails; the next
// call tries again.
[[nodiscard]] const Funciones& funciones();

}  // namespace vendrasil_comun::libcurl
