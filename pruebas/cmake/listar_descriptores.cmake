# A program that writes down the descriptors it holds once it runs; the process tests start it
# to learn what a started program inherited.
add_executable(listar-descriptores
               ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/descriptores/listar_descriptores.cpp)
target_compile_options(listar-descriptores PRIVATE ${VENDRASIL_AVISOS})
if(TARGET pruebas_plataforma)
    add_dependencies(pruebas_plataforma listar-descriptores)
    target_compile_definitions(pruebas_plataforma PRIVATE
        VENDRASIL_LISTAR_DESCRIPTORES="$<TARGET_FILE:listar-descriptores>")
endif()
