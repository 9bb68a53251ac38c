# Settings of the build, written into a generated header. No environment variable overrides them.
set(VENDRASIL_HOST_ACTUALIZACIONES "actualizaciones.vendrasil.example"
    CACHE STRING "Host of the maker's update server (https only)")
set(VENDRASIL_PUERTO_ACTUALIZACIONES "" CACHE STRING "Port of the update server; empty for 443")
set(VENDRASIL_RAICES_ADICIONALES "" CACHE FILEPATH
    "A PEM file of roots appended to the shipped cacert.pem (an end-to-end tree trusts its test authority this way); empty for none")
set(VENDRASIL_CLAVE_PUBLICA_B64 "BCsPVN2Vh/dLyFRCaamvd8+x9VEOcpmIVBNiG14zOeM="
    CACHE STRING "The maker's Ed25519 public key, 32 bytes in standard base64")
set(VENDRASIL_APP_EMPRESA "Ejemplo & Asociados, S.R.L." CACHE STRING "Company name")
set(VENDRASIL_APP_AUTOR "Ing. Ana Ejemplo" CACHE STRING "Author")
set(VENDRASIL_APP_TELEFONO "+1 (809) 555-0100" CACHE STRING "Support phone")
set(VENDRASIL_APP_WEB "vendrasil.example" CACHE STRING "Web address")
set(VENDRASIL_APP_CORREO "soporte@vendrasil.example" CACHE STRING "Support e-mail")

configure_file(${CMAKE_SOURCE_DIR}/cmake/ajustes_compilacion.h.in
               ${CMAKE_BINARY_DIR}/generado/vendrasil/ajustes_compilacion.h @ONLY)
