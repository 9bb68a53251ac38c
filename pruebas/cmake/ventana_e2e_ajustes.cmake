# The settings dialog, opening a tool and installing from a file, end to end: the libraries with
# test settings, on a real display (xvfb-run) and a real keyring (pruebas/e2e/con_llavero.sh).
# Every case runs alone, in a D-Bus session and a display of its own.
if(NOT TARGET hub_ui_e2e)
    return()
endif()
add_executable(pruebas_ajustes_e2e ${CMAKE_SOURCE_DIR}/pruebas/e2e/ajustes/ajustes_e2e_prueba.cpp
                                   ${CMAKE_SOURCE_DIR}/pruebas/apoyo/main_ui.cpp)
target_compile_options(pruebas_ajustes_e2e PRIVATE ${VENDRASIL_AVISOS})
target_link_libraries(pruebas_ajustes_e2e PRIVATE hub_ui_e2e pruebas_apoyo Qt6::Widgets)
set_target_properties(pruebas_ajustes_e2e PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VENDRASIL_E2E_HUB})
add_dependencies(pruebas_ajustes_e2e entorno_hub_e2e instaladores_de_prueba inno-simulado)
target_compile_definitions(pruebas_ajustes_e2e PRIVATE
    VENDRASIL_INSTALADORES_DE_PRUEBA="${VENDRASIL_INSTALADORES_DE_PRUEBA}"
    VENDRASIL_INNO_SIMULADO="$<TARGET_FILE:inno-simulado>")

foreach(nombre IN ITEMS
        ElDialogoEnSusCuatroEstados
        EnterEnElCampoDeLaClaveGuardaEnElLlavero
        MuyGrandeVisteLaVentanaYElDialogoYElProximoArranque
        ImportarDosClavesViejasSinPisarLaGuardada
        LaHerramientaAbiertaRecibeLosAjustesSoloEnSuEntorno
        LaHerramientaAbiertaViveEnSuPropiaSesion
        LasAdvertenciasAlAbrir
        UnAjusteDemasiadoLargoNoImpideAbrir
        InstalarDesdeUnArchivoConLaHerramientaAdivinada)
    add_test(NAME ajustes_e2e.${nombre}
             COMMAND ${CMAKE_SOURCE_DIR}/pruebas/e2e/con_llavero.sh
                     /usr/bin/xvfb-run -a -s "-screen 0 1600x1000x24"
                     $<TARGET_FILE:pruebas_ajustes_e2e> --gtest_filter=AjustesE2e.${nombre}
             WORKING_DIRECTORY ${VENDRASIL_E2E_HUB})
    set_tests_properties(ajustes_e2e.${nombre} PROPERTIES
        LABELS e2e TIMEOUT 60 ENVIRONMENT QT_QPA_PLATFORM=xcb)
endforeach()
