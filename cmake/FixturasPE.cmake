# Windows executables built from .rc files at build time, for tests: real PE files with icon,
# version and any other resources, and no code beyond a one-instruction entry point.
#
#   include(FixturasPE)
#   vendrasil_pe_fixture(NOMBRE RC archivo.rc [PE32] [SALIDA ruta.exe]
#                        [INCLUYE carpeta...] [DEPENDE archivo-o-objetivo...])
#
# Builds ${VENDRASIL_FIXTURAS_PE}/NOMBRE.exe (or SALIDA): PE32+ (x86-64), or PE32 (i686) with
# PE32. Files the .rc names are looked for in its own folder, in vendrasil_marca/activos (so
# "vendrasil.ico" is the brand icon) and in each INCLUYE folder; list under DEPENDE whatever the
# .rc reads that is generated or should rebuild the fixture. The fixture joins the target
# `fixturas_pe`, which test programs depend on.
include_guard(GLOBAL)

find_program(VENDRASIL_WINDRES_64 x86_64-w64-mingw32-windres REQUIRED)
find_program(VENDRASIL_AS_64 x86_64-w64-mingw32-as REQUIRED)
find_program(VENDRASIL_LD_64 x86_64-w64-mingw32-ld REQUIRED)
find_program(VENDRASIL_WINDRES_32 i686-w64-mingw32-windres REQUIRED)
find_program(VENDRASIL_AS_32 i686-w64-mingw32-as REQUIRED)
find_program(VENDRASIL_LD_32 i686-w64-mingw32-ld REQUIRED)

set(VENDRASIL_FIXTURAS_PE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/fixturas/pe)
set(VENDRASIL_FIXTURAS_PE_OBJ ${CMAKE_BINARY_DIR}/fixturas_pe)
file(MAKE_DIRECTORY ${VENDRASIL_FIXTURAS_PE} ${VENDRASIL_FIXTURAS_PE_OBJ})
# Written only when its text changes, so that a configure again rebuilds none of the fixtures.
file(CONFIGURE OUTPUT ${VENDRASIL_FIXTURAS_PE_OBJ}/inicio.s
     CONTENT ".globl start\nstart:\n\tret\n" @ONLY)
foreach(bits 32 64)
    add_custom_command(OUTPUT ${VENDRASIL_FIXTURAS_PE_OBJ}/inicio-${bits}.o
        COMMAND ${VENDRASIL_AS_${bits}} ${VENDRASIL_FIXTURAS_PE_OBJ}/inicio.s
                -o ${VENDRASIL_FIXTURAS_PE_OBJ}/inicio-${bits}.o
        DEPENDS ${VENDRASIL_FIXTURAS_PE_OBJ}/inicio.s
        VERBATIM)
endforeach()
if(NOT TARGET fixturas_pe)
    add_custom_target(fixturas_pe ALL)
endif()

function(vendrasil_pe_fixture nombre)
    cmake_parse_arguments(ARG "PE32" "RC;SALIDA" "INCLUYE;DEPENDE" ${ARGN})
    if(NOT ARG_RC)
        message(FATAL_ERROR "vendrasil_pe_fixture(${nombre}): falta RC")
    endif()
    get_filename_component(rc ${ARG_RC} ABSOLUTE)
    get_filename_component(carpeta_rc ${rc} DIRECTORY)
    set(salida ${VENDRASIL_FIXTURAS_PE}/${nombre}.exe)
    if(ARG_SALIDA)
        set(salida ${ARG_SALIDA})
    endif()
    set(bits 64)
    if(ARG_PE32)
        set(bits 32)
    endif()
    set(incluye)
    foreach(carpeta IN ITEMS ${carpeta_rc} ${CMAKE_SOURCE_DIR}/vendrasil_marca/activos
                             ${ARG_INCLUYE})
        list(APPEND incluye --include-dir=${carpeta})
    endforeach()
    set(recursos ${VENDRASIL_FIXTURAS_PE_OBJ}/${nombre}.res.o)
    # The preprocessor's dependency list keeps #include'd .rc parts current.
    add_custom_command(OUTPUT ${recursos}
        COMMAND ${VENDRASIL_WINDRES_${bits}} --preprocessor=cpp
                --preprocessor-arg=-MD --preprocessor-arg=-MF${recursos}.d
                --preprocessor-arg=-MT${recursos}
                ${incluye} -O coff -i ${rc} -o ${recursos}
        DEPENDS ${rc} ${ARG_DEPENDE} ${CMAKE_SOURCE_DIR}/vendrasil_marca/activos/vendrasil.ico
        DEPFILE ${recursos}.d
        VERBATIM)
    add_custom_command(OUTPUT ${salida}
        COMMAND ${VENDRASIL_LD_${bits}} -e start -o ${salida}
                ${VENDRASIL_FIXTURAS_PE_OBJ}/inicio-${bits}.o ${recursos}
        DEPENDS ${VENDRASIL_FIXTURAS_PE_OBJ}/inicio-${bits}.o ${recursos}
        VERBATIM)
    add_custom_target(fixtura_pe_${nombre} DEPENDS ${salida})
    add_dependencies(fixturas_pe fixtura_pe_${nombre})
endfunction()
