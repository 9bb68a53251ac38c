# The executables the review tests read: each .rc of pruebas/fixtures/pe as PE32+ (-64) and as
# PE32 (-32), the icons they are built from, and a test CA with signing and time-stamping
# certificates.
include(FixturasPE)

set(fuentes_pe ${CMAKE_SOURCE_DIR}/pruebas/fixtures/pe)
set(iconos_de_prueba ${VENDRASIL_FIXTURAS_PE_OBJ}/iconos)
file(MAKE_DIRECTORY ${iconos_de_prueba})
# The generator is a Qt program: it must not fail the build over the sanitizers' leak report.
set(generar ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:generar-activos>)
add_custom_command(OUTPUT ${iconos_de_prueba}/ajeno.ico
    COMMAND ${generar} ajeno ${iconos_de_prueba}/ajeno.ico
    DEPENDS generar-activos
    VERBATIM)
add_custom_command(OUTPUT ${iconos_de_prueba}/recodificado.ico
    COMMAND ${generar} recodificado ${CMAKE_SOURCE_DIR}/vendrasil_marca/activos/vendrasil.ico
            ${iconos_de_prueba}/recodificado.ico
    DEPENDS generar-activos ${CMAKE_SOURCE_DIR}/vendrasil_marca/activos/vendrasil.ico
    VERBATIM)

file(GLOB fijos_rc CONFIGURE_DEPENDS ${fuentes_pe}/*.rc)
foreach(rc IN LISTS fijos_rc)
    get_filename_component(nombre ${rc} NAME_WE)
    vendrasil_pe_fixture(${nombre}-64 RC ${rc} INCLUYE ${iconos_de_prueba}
        DEPENDE ${iconos_de_prueba}/ajeno.ico ${iconos_de_prueba}/recodificado.ico)
    vendrasil_pe_fixture(${nombre}-32 RC ${rc} PE32 INCLUYE ${iconos_de_prueba}
        DEPENDE ${iconos_de_prueba}/ajeno.ico ${iconos_de_prueba}/recodificado.ico)
endforeach()

# Two thousand resources of one type, for readers whose work must grow with the file alone.
set(contenido "")
foreach(i RANGE 1 2000)
    string(APPEND contenido "${i} 16 { \"x\" }\n")
endforeach()
file(GENERATE OUTPUT ${VENDRASIL_FIXTURAS_PE_OBJ}/muchos_nombres.rc CONTENT "${contenido}")
vendrasil_pe_fixture(muchos_nombres-64 RC ${VENDRASIL_FIXTURAS_PE_OBJ}/muchos_nombres.rc)

set(certificados ${VENDRASIL_FIXTURAS_PE}/certificados)
add_custom_command(OUTPUT ${certificados}/firmante.pfx ${certificados}/sello-cadena.pem
                          ${certificados}/sello.key ${certificados}/ca.pem
    COMMAND ${fuentes_pe}/certificados.sh ${certificados}
    DEPENDS ${fuentes_pe}/certificados.sh
    VERBATIM)
add_custom_target(fixturas_pe_certificados DEPENDS ${certificados}/firmante.pfx)
add_dependencies(fixturas_pe fixturas_pe_certificados)

if(TARGET pruebas_vendrasil_comun)
    add_dependencies(pruebas_vendrasil_comun fixturas_pe)
    target_compile_definitions(pruebas_vendrasil_comun PRIVATE
        VENDRASIL_FIXTURAS_PE="${VENDRASIL_FIXTURAS_PE}"
        VENDRASIL_ICONOS_DE_PRUEBA="${iconos_de_prueba}")
endif()
