# The tests of the HTTPS engine, the openers and the download talk to the loopback test server.
foreach(programa pruebas_vendrasil_comun pruebas_hub_nucleo)
    if(TARGET ${programa})
        target_link_libraries(${programa} PRIVATE servidor_https_prueba)
    endif()
endforeach()
