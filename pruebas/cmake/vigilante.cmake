# The checker's tests read its fixture portfolio, this repository (the self-run) and the built
# command (the run with real streams).
target_compile_definitions(pruebas_vendrasil_marca PRIVATE
    VIGILANTE_FIXTURAS="${CMAKE_SOURCE_DIR}/pruebas/fixtures/vigilante"
    VIGILANTE_REPOSITORIO="${CMAKE_SOURCE_DIR}"
    RUTA_VIGILANTE="$<TARGET_FILE:vendrasil-vigilante>")
add_dependencies(pruebas_vendrasil_marca vendrasil-vigilante)
