# etapas.sh: sourced by the test scripts. Each stage runs whatever happened before it, its result
# is kept, and the summary lists every stage and fails when any stage failed, so one broken stage
# never hides what the others would have said.

etapas_nombres=()
etapas_resultados=()

# etapa NOMBRE COMANDO [ARGUMENTOS...]: runs the command as one stage and records how it ended.
etapa() {
    local nombre=$1
    shift
    echo "== $nombre"
    local codigo=0
    "$@" || codigo=$?
    etapas_nombres+=("$nombre")
    if [[ $codigo -eq 0 ]]; then
        etapas_resultados+=("bien")
    else
        etapas_resultados+=("falló (código $codigo)")
    fi
    return 0
}

# etapa_omitida NOMBRE MOTIVO: a stage that could not run counts as failed.
etapa_omitida() {
    echo "== $1: no se corre, $2"
    etapas_nombres+=("$1")
    etapas_resultados+=("no se corrió: $2")
}

# etapa_bien NOMBRE: true when the stage NOMBRE ran and ended well.
etapa_bien() {
    local i
    for i in "${!etapas_nombres[@]}"; do
        if [[ ${etapas_nombres[$i]} == "$1" ]]; then
            [[ ${etapas_resultados[$i]} == bien ]]
            return
        fi
    done
    return 1
}

# etapas_resumen: one line per stage; fails when any stage did not end well.
etapas_resumen() {
    local i fallidas=0
    for i in "${!etapas_nombres[@]}"; do
        printf '%s: %s\n' "${etapas_nombres[$i]}" "${etapas_resultados[$i]}"
        [[ ${etapas_resultados[$i]} == bien ]] || fallidas=$((fallidas + 1))
    done
    echo "Etapas: $((${#etapas_nombres[@]} - fallidas)) bien, $fallidas con fallos"
    [[ $fallidas -eq 0 ]]
}
