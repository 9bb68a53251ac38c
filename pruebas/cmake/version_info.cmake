# An executable whose version resource comes from the resource script that
# vendrasil-version-info writes, so the tests can read back through the executable review what
# Windows will show in its properties.
if(NOT TARGET vendrasil-version-info OR NOT TARGET pruebas_vendrasil_comun)
    return()
endif()
include(FixturasPE)

set(rc_version_info ${CMAKE_BINARY_DIR}/version_info_rc/version_info.rc)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/version_info_rc)
add_custom_command(OUTPUT ${rc_version_info}
    COMMAND $<TARGET_FILE:vendrasil-version-info> --rc --modulo "Quima, cálculo de áreas"
            --version 1.1.0 --archivo Quima.exe ${rc_version_info}
    DEPENDS vendrasil-version-info
    VERBATIM)
vendrasil_pe_fixture(version_info-64 RC ${rc_version_info} DEPENDE ${rc_version_info})
add_dependencies(pruebas_vendrasil_comun fixturas_pe)
target_compile_definitions(pruebas_vendrasil_comun PRIVATE
    VENDRASIL_PE_VERSION_INFO="${VENDRASIL_FIXTURAS_PE}/version_info-64.exe")
