# The dialogs' growth at large letter sizes, once more on an offscreen screen of 1920 by 1080
# (the default one is 800 by 800, too small for a dialog at the largest letter size).
if(TARGET pruebas_vendrasil_ui)
    set(pantalla ${CMAKE_CURRENT_BINARY_DIR}/pantalla_grande.json)
    file(GENERATE OUTPUT ${pantalla} CONTENT [[{"screens": [{"name": "grande", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
]])
    add_test(NAME dialogo_en_pantalla_grande
             COMMAND pruebas_vendrasil_ui --gtest_filter=DialogoCrece.*)
    set_tests_properties(dialogo_en_pantalla_grande PROPERTIES
        LABELS unidad TIMEOUT 120 WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${pantalla}")
endif()
