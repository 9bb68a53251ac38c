# The test HTTPS server as a command, as end-to-end runs and the download benchmark use it.
if(TARGET servidor-https-prueba)
    add_test(NAME e2e_servidor_https_prueba
             COMMAND ${VENDRASIL_EN_RED_PRIVADA} bash
                     ${CMAKE_SOURCE_DIR}/pruebas/e2e/servidor_https_prueba.sh
                     $<TARGET_FILE:servidor-https-prueba>)
    set_tests_properties(e2e_servidor_https_prueba PROPERTIES LABELS e2e TIMEOUT 120)
endif()
