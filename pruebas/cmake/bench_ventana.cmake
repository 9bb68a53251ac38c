# The two programs that the first-paint benchmark (pruebas/bench/ventana.sh) times: the hub's
# window up to its first paint, and a bare Qt Widgets window as the reference.
if(VENDRASIL_BENCH AND TARGET hub_ui)
    vendrasil_ejecutable(primera-pintura-hub
                         ${CMAKE_SOURCE_DIR}/pruebas/bench/primera_pintura/hub.cpp DEPENDE hub_ui)
    vendrasil_ejecutable(primera-pintura-qt
                         ${CMAKE_SOURCE_DIR}/pruebas/bench/primera_pintura/desnuda.cpp
                         DEPENDE Qt6::Widgets)
endif()
