# The window's tests install tools from the fixture installers, which the installer simulator
# plays.
if(TARGET pruebas_hub_ui AND TARGET instaladores_de_prueba)
    add_dependencies(pruebas_hub_ui instaladores_de_prueba inno-simulado)
    target_compile_definitions(pruebas_hub_ui PRIVATE
        VENDRASIL_INSTALADORES_DE_PRUEBA="${VENDRASIL_INSTALADORES_DE_PRUEBA}"
        VENDRASIL_INNO_SIMULADO="$<TARGET_FILE:inno-simulado>")
endif()
