# Installation and self-update.
#
# Fixture installers: real PE files with the brand icon (unless left out on purpose), version
# information and, in the RCDATA resource SIMULACION, the script that inno-simulado plays. They
# land in bin/e2e-instalacion/instaladores.
#
# End-to-end tests: a test program in a folder of its own, bin/e2e-instalacion, whose root
# bundle cacert.pem holds only a test authority made at build time. The hub's own openers
# (which trust the bundle beside the executable) therefore reach the loopback test server, which
# serves with that authority, and nothing else. Windows programs run through inno-simulado.
if(NOT TARGET inno-simulado OR NOT TARGET servidor-https-prueba)
    return()
endif()
include(FixturasPE)

set(VENDRASIL_E2E_INSTALACION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/e2e-instalacion)
set(VENDRASIL_INSTALADORES_DE_PRUEBA ${VENDRASIL_E2E_INSTALACION}/instaladores)
set(fuentes_instaladores ${CMAKE_SOURCE_DIR}/pruebas/fixtures/instaladores)
file(MAKE_DIRECTORY ${VENDRASIL_INSTALADORES_DE_PRUEBA})
add_custom_target(instaladores_de_prueba)

# instalador_de_prueba(NOMBRE PRODUCTO texto VERSION x.y.z GUION nombre-del-json [SIN_ICONO])
function(instalador_de_prueba nombre)
    cmake_parse_arguments(ARG "SIN_ICONO" "PRODUCTO;VERSION;GUION" "" ${ARGN})
    set(PRODUCTO ${ARG_PRODUCTO})
    set(VERSION ${ARG_VERSION})
    string(REPLACE "." ";" partes ${ARG_VERSION})
    list(LENGTH partes cuantas)
    while(cuantas LESS 4)
        list(APPEND partes 0)
        math(EXPR cuantas "${cuantas} + 1")
    endwhile()
    list(JOIN partes "," VERSION_COMAS)
    set(GUION ${ARG_GUION}.json)
    if(ARG_SIN_ICONO)
        set(LINEA_ICONO "// Sin icono: la revisión debe rechazarlo.")
    else()
        set(LINEA_ICONO "1 ICON \"vendrasil.ico\"")
    endif()
    set(rc ${CMAKE_BINARY_DIR}/instaladores_rc/${nombre}.rc)
    configure_file(${fuentes_instaladores}/instalador.rc.in ${rc} @ONLY)
    vendrasil_pe_fixture(instalador_${nombre} RC ${rc}
        SALIDA ${VENDRASIL_INSTALADORES_DE_PRUEBA}/${nombre}.exe
        INCLUYE ${fuentes_instaladores}
        DEPENDE ${fuentes_instaladores}/${GUION})
    add_dependencies(instaladores_de_prueba fixtura_pe_instalador_${nombre})
endfunction()

instalador_de_prueba(miravol-correcto PRODUCTO Miravol VERSION 1.4.0 GUION miravol-correcto)
instalador_de_prueba(miravol-sin-registro PRODUCTO Miravol VERSION 1.4.0
                     GUION miravol-sin-registro)
instalador_de_prueba(miravol-codigo-7 PRODUCTO Miravol VERSION 1.4.0 GUION miravol-codigo-7)
instalador_de_prueba(miravol-queda-vieja PRODUCTO Miravol VERSION 1.4.0
                     GUION miravol-queda-vieja)
instalador_de_prueba(miravol-se-cuelga PRODUCTO Miravol VERSION 1.4.0 GUION miravol-se-cuelga)
instalador_de_prueba(miravol-sin-icono PRODUCTO Miravol VERSION 1.4.0 GUION miravol-correcto
                     SIN_ICONO)
instalador_de_prueba(brelo-correcto PRODUCTO Brelo VERSION 2.1.0 GUION brelo-correcto)
instalador_de_prueba(quima-correcto PRODUCTO Quima VERSION 3.0.2 GUION quima-correcto)
instalador_de_prueba(tesmo-correcto PRODUCTO Tesmo VERSION 2.0.0 GUION tesmo-correcto)
instalador_de_prueba(hub-nuevo PRODUCTO Vendrasil VERSION 9.0.0 GUION hub-nuevo)
instalador_de_prueba(hub-sin-icono PRODUCTO Vendrasil VERSION 9.0.0 GUION hub-nuevo SIN_ICONO)

# The unit tests of the installation review and run these installers.
if(TARGET pruebas_hub_nucleo)
    add_dependencies(pruebas_hub_nucleo instaladores_de_prueba)
    target_compile_definitions(pruebas_hub_nucleo PRIVATE
        VENDRASIL_INSTALADORES_DE_PRUEBA="${VENDRASIL_INSTALADORES_DE_PRUEBA}")
endif()

# The test authority and the root bundle of the end-to-end folder.
set(autoridad ${CMAKE_BINARY_DIR}/prueba/autoridad_e2e_instalacion)
add_custom_command(OUTPUT ${autoridad}/ca.pem ${autoridad}/ca.key
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${autoridad}
    COMMAND $<TARGET_FILE:servidor-https-prueba> --crear-ca ${autoridad}
    DEPENDS servidor-https-prueba
    COMMENT "Creando la autoridad de pruebas de la instalación"
    VERBATIM)
add_custom_command(OUTPUT ${VENDRASIL_E2E_INSTALACION}/cacert.pem
    COMMAND ${CMAKE_COMMAND} -E copy ${autoridad}/ca.pem ${VENDRASIL_E2E_INSTALACION}/cacert.pem
    DEPENDS ${autoridad}/ca.pem
    VERBATIM)
set(activos_e2e ${VENDRASIL_E2E_INSTALACION}/vendrasil_marca/activos)
add_custom_command(OUTPUT ${activos_e2e}/vendrasil.ico
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/vendrasil_marca/activos/vendrasil.ico
            ${activos_e2e}/vendrasil.ico
    DEPENDS ${CMAKE_SOURCE_DIR}/vendrasil_marca/activos/vendrasil.ico
    VERBATIM)
add_custom_target(entorno_e2e_instalacion
    DEPENDS ${VENDRASIL_E2E_INSTALACION}/cacert.pem ${activos_e2e}/vendrasil.ico)

# The hub that updates itself and ends at once: the parent a detached installer must outlive.
add_executable(actualizar-y-salir ${CMAKE_SOURCE_DIR}/pruebas/e2e/actualizar_y_salir.cpp)
target_compile_options(actualizar-y-salir PRIVATE ${VENDRASIL_AVISOS})
target_link_libraries(actualizar-y-salir PRIVATE hub_nucleo)
set_target_properties(actualizar-y-salir PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VENDRASIL_E2E_INSTALACION})

add_executable(pruebas_instalacion_e2e ${CMAKE_SOURCE_DIR}/pruebas/e2e/instalacion_prueba.cpp
                                       ${CMAKE_SOURCE_DIR}/pruebas/apoyo/main_nucleo.cpp)
target_compile_options(pruebas_instalacion_e2e PRIVATE ${VENDRASIL_AVISOS})
target_link_libraries(pruebas_instalacion_e2e PRIVATE hub_nucleo pruebas_apoyo
                                                      servidor_https_prueba firmante)
set_target_properties(pruebas_instalacion_e2e PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VENDRASIL_E2E_INSTALACION})
add_dependencies(pruebas_instalacion_e2e instaladores_de_prueba entorno_e2e_instalacion fixturas_pe
                 inno-simulado actualizar-y-salir claves_de_prueba)
target_compile_definitions(pruebas_instalacion_e2e PRIVATE
    VENDRASIL_INSTALADORES_DE_PRUEBA="${VENDRASIL_INSTALADORES_DE_PRUEBA}"
    VENDRASIL_AUTORIDAD_DE_PRUEBA="${autoridad}"
    VENDRASIL_PRUEBA_CLAVES="${VENDRASIL_PRUEBA_CLAVES}"
    VENDRASIL_FIXTURES="${CMAKE_SOURCE_DIR}/pruebas/fixtures"
    VENDRASIL_FIXTURAS_PE="${VENDRASIL_FIXTURAS_PE}"
    VENDRASIL_INNO_SIMULADO="$<TARGET_FILE:inno-simulado>"
    VENDRASIL_ACTUALIZAR_Y_SALIR="$<TARGET_FILE:actualizar-y-salir>")
en_red_privada(pruebas_instalacion_e2e)
gtest_discover_tests(pruebas_instalacion_e2e
    WORKING_DIRECTORY ${VENDRASIL_E2E_INSTALACION}
    PROPERTIES LABELS e2e TIMEOUT 120
    DISCOVERY_TIMEOUT 60)
