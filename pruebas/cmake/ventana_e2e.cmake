# The hub built with test settings, and the window's end-to-end tests.
#
# The hub reads its manifest address and its public key from the build settings only, so the
# end-to-end hub is a build of its own: the libraries that see those settings are compiled again
# against a generated header that names 127.0.0.1, the fixed port VENDRASIL_PUERTO_HUB_E2E and
# the test key. Everything lands in bin/e2e-hub, beside a root bundle holding only the test
# authority of the installation tests, the brand assets and Qt's Spanish catalogue.
#
# What the next fragments and tests use:
#   target Vendrasil_APP_e2e       bin/e2e-hub/Vendrasil_APP, the hub with test settings
#   hub_ui_e2e, hub_nucleo_e2e     the libraries with test settings, for in-process tests; a
#   firmante_e2e                   program links these and never the ordinary builds of them
#   VENDRASIL_E2E_HUB              the folder bin/e2e-hub
#   VENDRASIL_PUERTO_HUB_E2E       the port of the manifest; every test that serves it runs in a
#                                  network namespace of its own, or else holds the resource lock
#                                  puerto_hub_e2e
# The test program pruebas_ventana_e2e is built from pruebas/e2e/ventana/*.cpp.
if(NOT TARGET entorno_e2e_instalacion OR NOT TARGET hub_ui)
    return()
endif()

set(VENDRASIL_PUERTO_HUB_E2E 47231 CACHE STRING "Port of the end-to-end hub's update server")
set(VENDRASIL_E2E_HUB ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/e2e-hub)
set(generado_e2e ${CMAKE_BINARY_DIR}/generado_e2e)
set(ajustes_e2e ${generado_e2e}/vendrasil/ajustes_compilacion.h)
file(MAKE_DIRECTORY ${generado_e2e}/vendrasil ${VENDRASIL_E2E_HUB})

add_custom_command(OUTPUT ${ajustes_e2e}
    COMMAND ${CMAKE_COMMAND}
            -DENTRADA=${CMAKE_SOURCE_DIR}/cmake/ajustes_compilacion.h.in -DSALIDA=${ajustes_e2e}
            -DCLAVE=${VENDRASIL_PRUEBA_CLAVE_PUBLICA} -DHOST=127.0.0.1
            -DPUERTO=${VENDRASIL_PUERTO_HUB_E2E} -DVERSION=${PROJECT_VERSION}
            "-DVENDRASIL_APP_EMPRESA=${VENDRASIL_APP_EMPRESA}"
            "-DVENDRASIL_APP_AUTOR=${VENDRASIL_APP_AUTOR}"
            "-DVENDRASIL_APP_TELEFONO=${VENDRASIL_APP_TELEFONO}"
            "-DVENDRASIL_APP_WEB=${VENDRASIL_APP_WEB}"
            "-DVENDRASIL_APP_CORREO=${VENDRASIL_APP_CORREO}"
            -P ${CMAKE_SOURCE_DIR}/pruebas/e2e/ajustes_e2e.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/ajustes_compilacion.h.in ${VENDRASIL_PRUEBA_CLAVE_PUBLICA}
            ${CMAKE_SOURCE_DIR}/pruebas/e2e/ajustes_e2e.cmake
    COMMENT "Escribiendo los ajustes del hub de pruebas"
    VERBATIM)
add_custom_target(ajustes_hub_e2e DEPENDS ${ajustes_e2e})

# paquete_e2e(NOMBRE CARPETA DEPENDE dep...): the package NOMBRE compiled again with the test
# settings as NOMBRE_e2e.
function(paquete_e2e nombre carpeta)
    cmake_parse_arguments(ARG "" "" "DEPENDE" ${ARGN})
    file(GLOB fuentes CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${carpeta}/*.cpp
                                        ${CMAKE_SOURCE_DIR}/${carpeta}/*.h)
    add_library(${nombre}_e2e STATIC ${fuentes})
    target_include_directories(${nombre}_e2e BEFORE PUBLIC ${generado_e2e})
    target_include_directories(${nombre}_e2e PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_options(${nombre}_e2e PRIVATE ${VENDRASIL_AVISOS})
    target_link_libraries(${nombre}_e2e PUBLIC ${ARG_DEPENDE})
    add_dependencies(${nombre}_e2e ajustes_hub_e2e)
endfunction()

paquete_e2e(vendrasil_comun vendrasil_comun
    DEPENDE plataforma vendrasil_marca Qt6::Core OpenSSL::SSL OpenSSL::Crypto
            vendrasil_cabeceras_de_curl nlohmann_json::nlohmann_json)
paquete_e2e(hub_nucleo hub/nucleo DEPENDE vendrasil_comun_e2e vendrasil_marca plataforma)
paquete_e2e(vendrasil_ui vendrasil_ui
    DEPENDE vendrasil_marca vendrasil_comun_e2e Qt6::Widgets Qt6::Gui
            vendrasil_fuentes_del_sistema)
paquete_e2e(hub_ui hub/ui DEPENDE hub_nucleo_e2e vendrasil_ui_e2e PkgConfig::XCB)

# The manifest signer over the same foundation, so that no test program links both builds of it.
add_library(firmante_e2e STATIC ${CMAKE_SOURCE_DIR}/herramientas/firmar-manifiesto/firmante.cpp)
target_include_directories(firmante_e2e PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(firmante_e2e PRIVATE ${VENDRASIL_AVISOS})
target_link_libraries(firmante_e2e PUBLIC vendrasil_comun_e2e)

add_executable(Vendrasil_APP_e2e ${CMAKE_SOURCE_DIR}/hub/Vendrasil_APP.cpp)
target_compile_options(Vendrasil_APP_e2e PRIVATE ${VENDRASIL_AVISOS})
target_link_libraries(Vendrasil_APP_e2e PRIVATE hub_ui_e2e)
set_target_properties(Vendrasil_APP_e2e PROPERTIES
    OUTPUT_NAME Vendrasil_APP RUNTIME_OUTPUT_DIRECTORY ${VENDRASIL_E2E_HUB})

# The folder's data: only the test authority as roots, the brand assets, Qt's Spanish.
set(activos_hub_e2e ${VENDRASIL_E2E_HUB}/vendrasil_marca/activos)
add_custom_command(OUTPUT ${VENDRASIL_E2E_HUB}/cacert.pem ${activos_hub_e2e}/vendrasil.ico
                          ${VENDRASIL_E2E_HUB}/translations/qtbase_es.qm
    COMMAND ${CMAKE_COMMAND} -E copy ${autoridad}/ca.pem ${VENDRASIL_E2E_HUB}/cacert.pem
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/vendrasil_marca/activos/vendrasil.ico
            ${activos_hub_e2e}/vendrasil.ico
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/translations/qtbase_es.qm
            ${VENDRASIL_E2E_HUB}/translations/qtbase_es.qm
    DEPENDS ${autoridad}/ca.pem ${CMAKE_SOURCE_DIR}/vendrasil_marca/activos/vendrasil.ico
    VERBATIM)
add_custom_target(entorno_hub_e2e
    DEPENDS ${VENDRASIL_E2E_HUB}/cacert.pem ${activos_hub_e2e}/vendrasil.ico
            ${VENDRASIL_E2E_HUB}/translations/qtbase_es.qm)

# Installers whose installed program writes abierto.txt beside itself: its arguments, its
# environment and the folder it was started in.
instalador_de_prueba(brelo-anota PRODUCTO Brelo VERSION 2.1.0 GUION brelo-anota)
instalador_de_prueba(quima-anota PRODUCTO Quima VERSION 3.0.2 GUION quima-anota)

file(GLOB fuentes_ventana_e2e CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/pruebas/e2e/ventana/*.cpp)
if(NOT fuentes_ventana_e2e)
    return()
endif()
add_executable(pruebas_ventana_e2e ${fuentes_ventana_e2e}
                                   ${CMAKE_SOURCE_DIR}/pruebas/apoyo/main_ui.cpp)
target_compile_options(pruebas_ventana_e2e PRIVATE ${VENDRASIL_AVISOS})
target_link_libraries(pruebas_ventana_e2e PRIVATE hub_ui_e2e pruebas_apoyo servidor_https_prueba
                                                  firmante_e2e Qt6::Widgets)
set_target_properties(pruebas_ventana_e2e PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VENDRASIL_E2E_HUB})
add_dependencies(pruebas_ventana_e2e Vendrasil_APP_e2e entorno_hub_e2e instaladores_de_prueba
                 inno-simulado claves_de_prueba)
target_compile_definitions(pruebas_ventana_e2e PRIVATE
    VENDRASIL_INSTALADORES_DE_PRUEBA="${VENDRASIL_INSTALADORES_DE_PRUEBA}"
    VENDRASIL_AUTORIDAD_DE_PRUEBA="${autoridad}"
    VENDRASIL_PRUEBA_CLAVES="${VENDRASIL_PRUEBA_CLAVES}"
    VENDRASIL_FIXTURES="${CMAKE_SOURCE_DIR}/pruebas/fixtures"
    VENDRASIL_INNO_SIMULADO="$<TARGET_FILE:inno-simulado>"
    VENDRASIL_HUB_E2E="$<TARGET_FILE:Vendrasil_APP_e2e>"
    VENDRASIL_PUERTO_HUB_E2E=${VENDRASIL_PUERTO_HUB_E2E})
en_red_privada(pruebas_ventana_e2e)
gtest_discover_tests(pruebas_ventana_e2e
    WORKING_DIRECTORY ${VENDRASIL_E2E_HUB}
    PROPERTIES LABELS e2e TIMEOUT 120 ${VENDRASIL_BLOQUEO_DEL_PUERTO}
    DISCOVERY_TIMEOUT 60)

# Two test runs on one machine no longer take each other's fixed port.
if(TARGET servidor-https-prueba)
    add_test(NAME e2e_puerto_fijo_en_red_privada
             COMMAND bash ${CMAKE_SOURCE_DIR}/pruebas/e2e/red_privada_prueba.sh
                     $<TARGET_FILE:servidor-https-prueba> ${VENDRASIL_PUERTO_HUB_E2E}
                     $<TARGET_FILE:pruebas_ventana_e2e> ModoInstalar.InstalaLoQueElRegistroConfirma
                     "${VENDRASIL_EN_RED_PRIVADA}"
             WORKING_DIRECTORY ${VENDRASIL_E2E_HUB})
    set_tests_properties(e2e_puerto_fijo_en_red_privada PROPERTIES
        LABELS e2e TIMEOUT 120 SKIP_RETURN_CODE 77)
endif()
