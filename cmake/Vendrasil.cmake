# Shared build rules: one static library per package, its sources globbed from the package folder.

set(VENDRASIL_AVISOS -Wall -Wextra -Wpedantic)
if(VENDRASIL_ESTRICTO)
    list(APPEND VENDRASIL_AVISOS -Werror)
endif()

# Colour arithmetic and every other computation round the same on every build: no fused
# multiply-add contractions.
add_compile_options(-ffp-contract=off)

if(VENDRASIL_SANITIZAR)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(VENDRASIL_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Generated headers (build settings) live here: #include "vendrasil/ajustes_compilacion.h".
set(VENDRASIL_GENERADO ${CMAKE_BINARY_DIR}/generado)

# vendrasil_paquete(NOMBRE [DEPENDE dep...])
# Builds the library NOMBRE from every .cpp/.h in the calling folder. Includes are written from
# the repository root: #include "vendrasil_comun/rutas.h".
function(vendrasil_paquete nombre)
    cmake_parse_arguments(ARG "" "" "DEPENDE" ${ARGN})
    file(GLOB fuentes CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER fuentes INCLUDE REGEX "\\.cpp$")
    if(NOT fuentes)
        # A package whose first module has not landed yet.
        add_library(${nombre} INTERFACE)
        target_include_directories(${nombre} INTERFACE ${CMAKE_SOURCE_DIR} ${VENDRASIL_GENERADO})
        target_link_libraries(${nombre} INTERFACE ${ARG_DEPENDE})
        return()
    endif()
    file(GLOB cabeceras CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${nombre} STATIC ${fuentes} ${cabeceras})
    target_include_directories(${nombre} PUBLIC ${CMAKE_SOURCE_DIR} ${VENDRASIL_GENERADO})
    target_compile_options(${nombre} PRIVATE ${VENDRASIL_AVISOS})
    target_link_libraries(${nombre} PUBLIC ${ARG_DEPENDE})
endfunction()

# vendrasil_ejecutable(NOMBRE FUENTES... [DEPENDE dep...])
function(vendrasil_ejecutable nombre)
    cmake_parse_arguments(ARG "" "" "DEPENDE" ${ARGN})
    add_executable(${nombre} ${ARG_UNPARSED_ARGUMENTS})
    target_include_directories(${nombre} PRIVATE ${CMAKE_SOURCE_DIR} ${VENDRASIL_GENERADO})
    target_compile_options(${nombre} PRIVATE ${VENDRASIL_AVISOS})
    target_link_libraries(${nombre} PRIVATE ${ARG_DEPENDE})
endfunction()

# Every executable lands in bin/; the data files the programs look for beside themselves go there
# once: the root bundle cacert.pem and the brand assets under vendrasil_marca/activos.
function(vendrasil_datos_junto_a_ejecutables)
    set(bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    file(MAKE_DIRECTORY ${bin})
    set(bundle_sistema /etc/ssl/certs/ca-certificates.crt)
    if(NOT EXISTS ${bundle_sistema})
        message(FATAL_ERROR "Falta ${bundle_sistema}: instale el paquete ca-certificates.")
    endif()
    if(VENDRASIL_RAICES_ADICIONALES)
        if(NOT EXISTS ${VENDRASIL_RAICES_ADICIONALES})
            message(FATAL_ERROR "Falta ${VENDRASIL_RAICES_ADICIONALES} (VENDRASIL_RAICES_ADICIONALES).")
        endif()
        file(READ ${bundle_sistema} raices)
        file(READ ${VENDRASIL_RAICES_ADICIONALES} adicionales)
        file(WRITE ${CMAKE_BINARY_DIR}/cacert.pem "${raices}\n${adicionales}")
        configure_file(${CMAKE_BINARY_DIR}/cacert.pem ${bin}/cacert.pem COPYONLY)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VENDRASIL_RAICES_ADICIONALES})
    else()
        configure_file(${bundle_sistema} ${bin}/cacert.pem COPYONLY)
    endif()
    if(EXISTS ${CMAKE_SOURCE_DIR}/vendrasil_marca/activos)
        file(GLOB activos CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/vendrasil_marca/activos/*)
        foreach(activo IN LISTS activos)
            get_filename_component(nombre ${activo} NAME)
            configure_file(${activo} ${bin}/vendrasil_marca/activos/${nombre} COPYONLY)
        endforeach()
    endif()
endfunction()
