# The stage runner that the test scripts share.
add_test(NAME etapas_de_las_pruebas
         COMMAND bash ${CMAKE_SOURCE_DIR}/pruebas/herramientas/etapas_prueba.sh
                 ${CMAKE_SOURCE_DIR}/herramientas/etapas.sh)
set_tests_properties(etapas_de_las_pruebas PROPERTIES LABELS unidad TIMEOUT 60)
