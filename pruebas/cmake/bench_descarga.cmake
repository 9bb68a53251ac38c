# The program that the download benchmark (pruebas/bench/descarga.sh) times against curl.
if(VENDRASIL_BENCH)
    vendrasil_ejecutable(medir_descarga ${CMAKE_SOURCE_DIR}/pruebas/bench/descarga/medir_descarga.cpp
                         DEPENDE hub_nucleo)
endif()
