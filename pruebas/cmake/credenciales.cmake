# The credential store against a real Secret Service: every case in a D-Bus session of its own,
# with a temporary home (pruebas/e2e/con_llavero.sh), so no case reaches the user's keyring.
add_executable(pruebas_credenciales_sistema
    ${CMAKE_SOURCE_DIR}/pruebas/e2e/credenciales_prueba.cpp
    ${CMAKE_SOURCE_DIR}/pruebas/apoyo/main_nucleo.cpp)
target_compile_options(pruebas_credenciales_sistema PRIVATE ${VENDRASIL_AVISOS})
target_link_libraries(pruebas_credenciales_sistema PRIVATE hub_nucleo pruebas_apoyo PkgConfig::LIBSECRET)

set(envoltorio ${CMAKE_SOURCE_DIR}/pruebas/e2e/con_llavero.sh)
foreach(caso IN ITEMS
        "LlaveroReal.IdaYVueltaDeUnaClaveConSuCopiaYSuBorrado"
        "LlaveroReal.UnDestinoGuardaUnaSolaEntradaAunqueCambieElUsuario"
        "LlaveroReal.LaClaveSoloLlegaAlEntornoDelProgramaLanzado"
        "LlaveroReal.CerradoNoEntregaNiGuardaClaves"
        "--sin-llavero;SinServicio.CadaLlamadaTerminaSinClaveYSinEscribir"
        "--sin-llavero;ServicioMudo.SeRindeTrasUnPlazoYNoVuelveAEsperar")
    list(GET caso -1 nombre)
    list(REMOVE_AT caso -1)
    add_test(NAME credenciales_sistema.${nombre}
             COMMAND ${envoltorio} ${caso} $<TARGET_FILE:pruebas_credenciales_sistema>
                     --gtest_filter=${nombre})
    # A silent keyring must cost seconds, not the bus's 25-second wait per call.
    set_tests_properties(credenciales_sistema.${nombre} PROPERTIES LABELS e2e TIMEOUT 20)
endforeach()
