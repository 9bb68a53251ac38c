# The brand manual links Qt Core only; its font query is checked here against a real Qt GUI
# application, in a program of its own because the application is created by the test.
add_executable(pruebas_vendrasil_marca_gui
    ${CMAKE_CURRENT_SOURCE_DIR}/vendrasil_marca/gui/tipografia_gui_prueba.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/apoyo/main_nucleo.cpp)
target_compile_options(pruebas_vendrasil_marca_gui PRIVATE ${VENDRASIL_AVISOS})
target_link_libraries(pruebas_vendrasil_marca_gui PRIVATE vendrasil_marca pruebas_apoyo Qt6::Gui)
gtest_discover_tests(pruebas_vendrasil_marca_gui
    WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    PROPERTIES LABELS unidad TIMEOUT 120
    DISCOVERY_TIMEOUT 60)
