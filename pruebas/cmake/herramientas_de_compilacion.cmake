# Tests of the build tools' command lines: the in-process functions, and one run of each real
# program for its streams.
if(NOT TARGET vendrasil-cerrojo)
    return()
endif()
add_executable(pruebas_herramientas_de_compilacion
               ${CMAKE_CURRENT_SOURCE_DIR}/herramientas/vendrasil_cerrojo_prueba.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/herramientas/vendrasil_compilacion_prueba.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/herramientas/vendrasil_version_info_prueba.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/herramientas/informe_deps_prueba.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/apoyo/main_nucleo.cpp)
target_compile_options(pruebas_herramientas_de_compilacion PRIVATE ${VENDRASIL_AVISOS})
target_link_libraries(pruebas_herramientas_de_compilacion PRIVATE
    vendrasil_cerrojo_orden vendrasil_compilacion_orden vendrasil_version_info_orden
    informe_deps_orden pruebas_apoyo)
add_dependencies(pruebas_herramientas_de_compilacion vendrasil-cerrojo vendrasil-compilacion)
target_compile_definitions(pruebas_herramientas_de_compilacion PRIVATE
    VENDRASIL_CERROJO="$<TARGET_FILE:vendrasil-cerrojo>"
    VENDRASIL_COMPILACION="$<TARGET_FILE:vendrasil-compilacion>")
gtest_discover_tests(pruebas_herramientas_de_compilacion
    WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    PROPERTIES LABELS unidad TIMEOUT 120
    DISCOVERY_TIMEOUT 60)
