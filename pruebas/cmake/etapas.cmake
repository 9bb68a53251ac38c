# The stage runner that the test scripts share, and the package installer they start with.
add_test(NAME etapas_de_las_pruebas
         COMMAND bash ${CMAKE_SOURCE_DIR}/pruebas/herramientas/etapas_prueba.sh
                 ${CMAKE_SOURCE_DIR}/herramientas/etapas.sh)
add_test(NAME dependencias_esperan_el_bloqueo
         COMMAND bash ${CMAKE_SOURCE_DIR}/pruebas/herramientas/dependencias_prueba.sh
                 ${CMAKE_SOURCE_DIR}/herramientas/dependencias.sh)
set_tests_properties(etapas_de_las_pruebas dependencias_esperan_el_bloqueo
                     PROPERTIES LABELS unidad TIMEOUT 60)

# The README's start and test commands in either order on a small stand-in project.
add_test(NAME iniciar_y_probar_en_cualquier_orden
         COMMAND bash ${CMAKE_SOURCE_DIR}/pruebas/herramientas/iniciar_y_probar_prueba.sh
                 ${CMAKE_SOURCE_DIR})
set_tests_properties(iniciar_y_probar_en_cualquier_orden PROPERTIES LABELS e2e TIMEOUT 300)
