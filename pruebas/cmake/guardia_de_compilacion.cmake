# End to end: a real CMake/Ninja build of a small tool against a portfolio of shared packages
# made at test time, guarded by the snapshot before and the check after, with the report that
# informe-deps makes from Ninja's dependency log.
if(NOT TARGET vendrasil-compilacion OR NOT TARGET informe-deps)
    return()
endif()
find_program(VENDRASIL_NINJA ninja REQUIRED)
add_executable(pruebas_guardia_de_compilacion
               ${CMAKE_CURRENT_SOURCE_DIR}/e2e/guardia_de_compilacion_prueba.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/apoyo/main_nucleo.cpp)
target_compile_options(pruebas_guardia_de_compilacion PRIVATE ${VENDRASIL_AVISOS})
target_link_libraries(pruebas_guardia_de_compilacion PRIVATE pruebas_apoyo vendrasil_comun)
add_dependencies(pruebas_guardia_de_compilacion vendrasil-compilacion informe-deps)
target_compile_definitions(pruebas_guardia_de_compilacion PRIVATE
    VENDRASIL_COMPILACION="$<TARGET_FILE:vendrasil-compilacion>"
    VENDRASIL_INFORME_DEPS="$<TARGET_FILE:informe-deps>"
    VENDRASIL_CMAKE="${CMAKE_COMMAND}"
    VENDRASIL_COMPILADOR="${CMAKE_CXX_COMPILER}")
gtest_discover_tests(pruebas_guardia_de_compilacion
    WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    PROPERTIES LABELS e2e TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
