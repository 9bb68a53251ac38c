# A program that contends for the build lock, so the lock tests can run real processes against
# each other.
add_executable(cerrojo-contendiente ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/cerrojo/contendiente.cpp)
target_compile_options(cerrojo-contendiente PRIVATE ${VENDRASIL_AVISOS})
target_link_libraries(cerrojo-contendiente PRIVATE vendrasil_comun)
if(TARGET pruebas_vendrasil_comun)
    add_dependencies(pruebas_vendrasil_comun cerrojo-contendiente)
    target_compile_definitions(pruebas_vendrasil_comun PRIVATE
        VENDRASIL_CONTENDIENTE="$<TARGET_FILE:cerrojo-contendiente>")
endif()
