# The tests of the HTTPS engine, the openers and the download talk to the loopback test server.
foreach(programa pruebas_vendrasil_comun pruebas_hub_nucleo)
    if(TARGET ${programa})
        target_link_libraries(${programa} PRIVATE servidor_https_prueba)
    endif()
endforeach()
# A proxy in the user's environment must not take the tests' loopback traffic.
if(TARGET pruebas_vendrasil_comun)
    set(proxy_muerto http://127.0.0.1:9)
    add_test(NAME red_sin_pasar_por_el_proxy_del_entorno
             COMMAND pruebas_vendrasil_comun
                     --gtest_filter=Https.LeeElManifiestoEnteroTroceadoOTrasRedireccionesHttps)
    set_tests_properties(red_sin_pasar_por_el_proxy_del_entorno PROPERTIES
        LABELS unidad TIMEOUT 120 WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
        ENVIRONMENT "https_proxy=${proxy_muerto};HTTPS_PROXY=${proxy_muerto};ALL_PROXY=${proxy_muerto}")
endif()
# The hub starts without libcurl, libsecret and what lies under them: both are loaded by their
# first use, so that the window paints without mapping them.
if(TARGET Vendrasil_APP)
    add_test(NAME hub_arranca_sin_las_bibliotecas_de_red_ni_del_llavero
             COMMAND sh -c "! ldd \"$1\" | grep -E 'libcurl|libsecret|libgio|libgnutls|libkrb5'"
                     arranque $<TARGET_FILE:Vendrasil_APP>)
    set_tests_properties(hub_arranca_sin_las_bibliotecas_de_red_ni_del_llavero PROPERTIES
        LABELS unidad TIMEOUT 30)
endif()
