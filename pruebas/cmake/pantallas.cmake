# The window and the settings dialog on real X displays of two sizes, under a window manager.
if(TARGET hub_ui)
    add_executable(pruebas_pantallas ${CMAKE_CURRENT_SOURCE_DIR}/pantallas/pantallas_prueba.cpp
                                     ${CMAKE_CURRENT_SOURCE_DIR}/apoyo/main_ui.cpp)
    target_compile_options(pruebas_pantallas PRIVATE ${VENDRASIL_AVISOS})
    target_link_libraries(pruebas_pantallas PRIVATE hub_ui pruebas_apoyo Qt6::Widgets)
    add_test(NAME ventana_en_pantallas
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/pantallas/en_pantalla.sh
                     $<TARGET_FILE:pruebas_pantallas>)
    set_tests_properties(ventana_en_pantallas PROPERTIES
        LABELS e2e TIMEOUT 600 WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endif()
