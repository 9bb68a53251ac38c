# The in-app update from end to end, with the demonstration tool.
#
# Test settings, as for the installation's end-to-end tests: the tool and its test program live in
# bin/e2e-actualizacion, whose root bundle cacert.pem holds only the test authority made at build
# time, so the kit's own opener reaches the loopback test server and nothing else; the manifest is
# signed with the test key and its address is given by VENDRASIL_URL_ACTUALIZACIONES; Windows
# programs run through inno-simulado. This fragment sorts after instalacion.cmake, whose fixture
# installers and test authority it uses.
if(NOT TARGET muestra_actualizacion OR NOT TARGET entorno_e2e_instalacion)
    return()
endif()

instalador_de_prueba(muestra-1.2.0 PRODUCTO Muestra VERSION 1.2.0 GUION muestra-1.2.0)
instalador_de_prueba(muestra-cancelada PRODUCTO Muestra VERSION 1.2.0 GUION muestra-cancelada)

set(VENDRASIL_E2E_ACTUALIZACION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/e2e-actualizacion)
set(autoridad ${CMAKE_BINARY_DIR}/prueba/autoridad_e2e_instalacion)
add_custom_command(OUTPUT ${VENDRASIL_E2E_ACTUALIZACION}/cacert.pem
    COMMAND ${CMAKE_COMMAND} -E copy ${autoridad}/ca.pem ${VENDRASIL_E2E_ACTUALIZACION}/cacert.pem
    DEPENDS ${autoridad}/ca.pem
    VERBATIM)
add_custom_target(entorno_e2e_actualizacion DEPENDS ${VENDRASIL_E2E_ACTUALIZACION}/cacert.pem)

add_executable(muestra-actualizacion ${CMAKE_SOURCE_DIR}/herramientas/muestra-actualizacion/main.cpp)
target_compile_options(muestra-actualizacion PRIVATE ${VENDRASIL_AVISOS})
target_link_libraries(muestra-actualizacion PRIVATE muestra_actualizacion)
target_compile_definitions(muestra-actualizacion PRIVATE
    VENDRASIL_CLAVE_PUBLICA_DE_PRUEBA="${VENDRASIL_PRUEBA_CLAVE_PUBLICA}")
set_target_properties(muestra-actualizacion PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VENDRASIL_E2E_ACTUALIZACION})
add_dependencies(muestra-actualizacion entorno_e2e_actualizacion claves_de_prueba)

add_executable(pruebas_actualizacion_e2e ${CMAKE_SOURCE_DIR}/pruebas/e2e/actualizacion_prueba.cpp
                                         ${CMAKE_SOURCE_DIR}/pruebas/apoyo/main_ui.cpp)
target_compile_options(pruebas_actualizacion_e2e PRIVATE ${VENDRASIL_AVISOS})
target_link_libraries(pruebas_actualizacion_e2e PRIVATE muestra_actualizacion pruebas_apoyo
                                                        servidor_https_prueba firmante Qt6::Widgets)
set_target_properties(pruebas_actualizacion_e2e PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VENDRASIL_E2E_ACTUALIZACION})
add_dependencies(pruebas_actualizacion_e2e instaladores_de_prueba entorno_e2e_actualizacion
                 inno-simulado muestra-actualizacion claves_de_prueba)
target_compile_definitions(pruebas_actualizacion_e2e PRIVATE
    VENDRASIL_INSTALADORES_DE_PRUEBA="${VENDRASIL_INSTALADORES_DE_PRUEBA}"
    VENDRASIL_AUTORIDAD_DE_PRUEBA="${autoridad}"
    VENDRASIL_PRUEBA_CLAVES="${VENDRASIL_PRUEBA_CLAVES}"
    VENDRASIL_FIXTURES="${CMAKE_SOURCE_DIR}/pruebas/fixtures"
    VENDRASIL_INNO_SIMULADO="$<TARGET_FILE:inno-simulado>"
    VENDRASIL_MUESTRA_ACTUALIZACION="$<TARGET_FILE:muestra-actualizacion>")
en_red_privada(pruebas_actualizacion_e2e)
gtest_discover_tests(pruebas_actualizacion_e2e
    WORKING_DIRECTORY ${VENDRASIL_E2E_ACTUALIZACION}
    PROPERTIES LABELS e2e TIMEOUT 120
    DISCOVERY_TIMEOUT 60)
