# Saving a key into a locked keyring on a desktop: the hub's settings dialog against a real
# gnome-keyring whose unlock prompt gcr's prompter shows, answered with xdotool as a user would
# (pruebas/e2e/con_escritorio_y_llavero.sh). Every case runs alone, on a desktop of its own.
if(NOT TARGET hub_ui_e2e)
    return()
endif()
add_executable(pruebas_llavero_cerrado_e2e
    ${CMAKE_SOURCE_DIR}/pruebas/e2e/ajustes/llavero_cerrado_prueba.cpp
    ${CMAKE_SOURCE_DIR}/pruebas/apoyo/main_ui.cpp)
target_compile_options(pruebas_llavero_cerrado_e2e PRIVATE ${VENDRASIL_AVISOS})
target_link_libraries(pruebas_llavero_cerrado_e2e PRIVATE hub_ui_e2e pruebas_apoyo Qt6::Widgets
                                                  PkgConfig::LIBSECRET)
set_target_properties(pruebas_llavero_cerrado_e2e PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VENDRASIL_E2E_HUB})
add_dependencies(pruebas_llavero_cerrado_e2e entorno_hub_e2e)

foreach(nombre IN ITEMS
        QuienDesbloqueaGuardaLaClave
        QuienCancelaElAvisoNoGuardaNadaHastaQueDesbloquea
        CerrarElDialogoConElAvisoAbiertoNoEsperaNiLoCancela)
    add_test(NAME llavero_cerrado_e2e.${nombre}
             COMMAND ${CMAKE_SOURCE_DIR}/pruebas/e2e/con_escritorio_y_llavero.sh
                     $<TARGET_FILE:pruebas_llavero_cerrado_e2e>
                     --gtest_filter=LlaveroCerrado.${nombre}
             WORKING_DIRECTORY ${VENDRASIL_E2E_HUB})
    # The prompt waits for the user without a limit of its own: the test's limit bounds a hang.
    set_tests_properties(llavero_cerrado_e2e.${nombre} PROPERTIES
        LABELS e2e TIMEOUT 90
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;VENDRASIL_CLAVE_DEL_LLAVERO=abre-el-llavero-e2e")
endforeach()
