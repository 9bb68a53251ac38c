# The gallery's pictures: the window built in-process at two letter sizes, and the program run as
# a maker runs it.
if(TARGET galeria)
    add_executable(pruebas_galeria ${CMAKE_CURRENT_SOURCE_DIR}/galeria/galeria_prueba.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/apoyo/main_ui.cpp)
    target_compile_options(pruebas_galeria PRIVATE ${VENDRASIL_AVISOS})
    target_compile_definitions(pruebas_galeria PRIVATE RUTA_GALERIA="$<TARGET_FILE:galeria>")
    target_link_libraries(pruebas_galeria PRIVATE galeria_obra pruebas_apoyo Qt6::Widgets)
    add_dependencies(pruebas_galeria galeria)
    gtest_discover_tests(pruebas_galeria
        WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
        PROPERTIES LABELS e2e TIMEOUT 120
        DISCOVERY_TIMEOUT 60)
endif()
