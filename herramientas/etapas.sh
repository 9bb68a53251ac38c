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

# pruebas_ctest REGISTRO ARGUMENTOS...: ctest with ARGUMENTOS as one test stage, its output also
# kept in REGISTRO for the summary's count. A run that finds no test is a failure, never "bien":
# a build configured without its tests would otherwise pass without having tested anything.
pruebas_ctest() {
    local registro=$1
    shift
    ctest --no-tests=error "$@" 2>&1 | tee "$registro"
    local codigo=${PIPESTATUS[0]}
    if grep -q '^No tests were found' "$registro"; then
        echo "No se corrió ninguna prueba en esta etapa: la etapa falla."
        return 1
    fi
    return "$codigo"
}

# cuenta_de_pruebas REGISTRO: "PASADAS FALLADAS" from ctest's last count line in REGISTRO; fails
# when it holds none.
cuenta_de_pruebas() {
    local linea
    linea=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" 2>/dev/null |
        tail -n 1)
    [[ -n $linea ]] || return 1
    local falladas total
    falladas=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<< "$linea")
    total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<< "$linea")
    echo "$((total - falladas)) $falladas"
}

# resumen_de_pruebas NOMBRE REGISTRO [NOMBRE REGISTRO...]: the count of each test stage, then the
# sum over all of them as the last line, "Pruebas: N passed, N failed", which CI reads.
resumen_de_pruebas() {
    local pasadas=0 falladas=0 cuenta bien mal
    while [[ $# -ge 2 ]]; do
        if cuenta=$(cuenta_de_pruebas "$2"); then
            read -r bien mal <<< "$cuenta"
            printf '  %s: %s passed, %s failed\n' "$1" "$bien" "$mal"
            pasadas=$((pasadas + bien))
            falladas=$((falladas + mal))
        else
            printf '  %s: ninguna prueba contada\n' "$1"
        fi
        shift 2
    done
    echo "Pruebas: $pasadas passed, $falladas failed"
}
