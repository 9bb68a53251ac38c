# The interface kit before any Qt application exists, and without the brand's files beside the
# program: built into a folder of its own that holds no vendrasil_marca/activos.
file(GLOB fuentes_sin_aplicacion CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/vendrasil_ui/sin_aplicacion/*.cpp)
add_executable(pruebas_vendrasil_ui_sin_aplicacion
    ${fuentes_sin_aplicacion} ${CMAKE_CURRENT_SOURCE_DIR}/apoyo/main_nucleo.cpp)
target_compile_options(pruebas_vendrasil_ui_sin_aplicacion PRIVATE ${VENDRASIL_AVISOS})
target_link_libraries(pruebas_vendrasil_ui_sin_aplicacion
    PRIVATE vendrasil_ui pruebas_apoyo Qt6::Widgets)
set_target_properties(pruebas_vendrasil_ui_sin_aplicacion PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/sin_activos)
gtest_discover_tests(pruebas_vendrasil_ui_sin_aplicacion
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/sin_activos
    PROPERTIES LABELS unidad TIMEOUT 120 ENVIRONMENT QT_QPA_PLATFORM=offscreen
    DISCOVERY_TIMEOUT 60)
