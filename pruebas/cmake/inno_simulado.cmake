# Unit tests of the installer simulator's script.
if(TARGET inno_simulado_guion)
    add_executable(pruebas_inno_simulado
                   ${CMAKE_CURRENT_SOURCE_DIR}/herramientas/inno_simulado_prueba.cpp
                   ${CMAKE_CURRENT_SOURCE_DIR}/apoyo/main_nucleo.cpp)
    target_compile_options(pruebas_inno_simulado PRIVATE ${VENDRASIL_AVISOS})
    target_link_libraries(pruebas_inno_simulado PRIVATE inno_simulado_guion pruebas_apoyo)
    gtest_discover_tests(pruebas_inno_simulado
        WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
        PROPERTIES LABELS unidad TIMEOUT 120
        DISCOVERY_TIMEOUT 60)
endif()
