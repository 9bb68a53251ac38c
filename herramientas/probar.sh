#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test: the normal build, the format
# check, the signing tests again with Debian 12's own osslsigncode 2.5, the core libraries again
# under AddressSanitizer and UndefinedBehaviorSanitizer, and a short bounded run of each libFuzzer
# target, side by side. Every stage runs even when an earlier one failed; the summary lists each
# stage's result and every test stage's count, and the script fails when any stage did. A test
# stage that runs no test fails.
set -uo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
compilacion="$raiz/build"
# shellcheck source=herramientas/etapas.sh
source "$raiz/herramientas/etapas.sh"
# shellcheck source=herramientas/opciones-normal.sh
source "$raiz/herramientas/opciones-normal.sh"
export QT_QPA_PLATFORM=offscreen
nucleos=${VENDRASIL_NUCLEOS:-$(nproc)}
segundos_fuzz=${VENDRASIL_SEGUNDOS_FUZZ:-30}
# The osslsigncode of Debian 12's own sources, which lacks much that later builds offer.
OSSLSIGNCODE_DEBIAN=2.5-4
PRUEBAS_DE_FIRMA='Firma|Firmar|Sello'
ETAPA_FIRMA="Pruebas de firma con osslsigncode $OSSLSIGNCODE_DEBIAN"
# Where each test stage keeps ctest's output, for the summary's count.
REGISTRO_NORMAL="$compilacion/pruebas.log"
REGISTRO_FIRMA="$compilacion/pruebas-firma.log"
REGISTRO_SANITIZADAS="$compilacion/pruebas-sanitizadas.log"

como_root=()
[[ $(id -u) -eq 0 ]] || como_root=(sudo)

compilar_normal() {
    "$raiz/herramientas/compilar.sh" "$compilacion/normal" "${OPCIONES_NORMAL[@]}"
}

pruebas_normales() {
    pruebas_ctest "$REGISTRO_NORMAL" --test-dir "$compilacion/normal" --output-on-failure \
        --parallel "$nucleos"
}

# Every C++ source of the repository against its .clang-format.
formato() {
    local fuentes=()
    # Fuzz seeds and the checker's portfolio are inputs whose exact text matters, not our code.
    mapfile -t fuentes < <(find "$raiz" \( -path "$raiz/build*" -o -path "$raiz/.git" \
        -o -path "$raiz/pruebas/fuzz/semillas" -o -path "$raiz/pruebas/fixtures/vigilante" \) \
        -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
    echo "${#fuentes[@]} fuentes"
    clang-format --dry-run -Werror "${fuentes[@]}"
}

bajar_osslsigncode_debian() {
    local carpeta=$1
    (cd "$compilacion" && apt-get download -q "osslsigncode=$OSSLSIGNCODE_DEBIAN") ||
        { "${como_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q &&
            (cd "$compilacion" && apt-get download -q "osslsigncode=$OSSLSIGNCODE_DEBIAN"); } ||
        return
    dpkg-deb -x "$compilacion/osslsigncode_${OSSLSIGNCODE_DEBIAN}_$(dpkg --print-architecture).deb" \
        "$carpeta"
}

# The signing tests once more, with osslsigncode 2.5 first on PATH.
firma_con_osslsigncode_debian() {
    local carpeta="$compilacion/osslsigncode-$OSSLSIGNCODE_DEBIAN"
    if [[ ! -x "$carpeta/usr/bin/osslsigncode" ]]; then
        bajar_osslsigncode_debian "$carpeta" || return
    fi
    PATH="$carpeta/usr/bin:$PATH" osslsigncode --version 2>&1 | head -n 1
    PATH="$carpeta/usr/bin:$PATH" pruebas_ctest "$REGISTRO_FIRMA" --test-dir "$compilacion/normal" \
        --output-on-failure --parallel "$nucleos" -R "$PRUEBAS_DE_FIRMA"
}

compilar_sanitizada() {
    "$raiz/herramientas/compilar.sh" "$compilacion/sanitizada" -DVENDRASIL_ESTRICTO=ON \
        -DVENDRASIL_SANITIZAR=ON -DVENDRASIL_FUZZ=OFF -DVENDRASIL_PRUEBAS=ON -DVENDRASIL_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=Debug
}

pruebas_sanitizadas() {
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    LSAN_OPTIONS="suppressions=$raiz/pruebas/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        pruebas_ctest "$REGISTRO_SANITIZADAS" --test-dir "$compilacion/sanitizada" \
        --output-on-failure --parallel "$nucleos" -L unidad
}

compilar_fuzz() {
    "$raiz/herramientas/compilar.sh" "$compilacion/fuzz" -DVENDRASIL_FUZZ=ON \
        -DVENDRASIL_SANITIZAR=OFF -DVENDRASIL_ESTRICTO=OFF -DCMAKE_C_COMPILER=clang-14 \
        -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo
}

# Starts one fuzz target in the background; its output goes to its own log.
lanzar_fuzz() {
    local objetivo=$1 nombre=${1##*/fuzz_}
    local corpus="$compilacion/fuzz/corpus/$nombre"
    mkdir -p "$corpus"
    local semillas=()
    [[ -d "$raiz/pruebas/fuzz/semillas/$nombre" ]] &&
        semillas=("$raiz/pruebas/fuzz/semillas/$nombre")
    "$objetivo" -max_total_time="$segundos_fuzz" -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=1 "$corpus" "${semillas[@]}" > "$compilacion/fuzz/$nombre.log" 2>&1 &
}

esperar_fuzz() {
    local pid=$1 nombre=$2 codigo=0
    wait "$pid" || codigo=$?
    tail -n 12 "$compilacion/fuzz/$nombre.log"
    return "$codigo"
}

fuzzing() {
    local objetivo pids=() nombres=() i
    for objetivo in "$compilacion"/fuzz/bin/fuzz_*; do
        lanzar_fuzz "$objetivo"
        pids+=($!)
        nombres+=("${objetivo##*/fuzz_}")
    done
    for i in "${!pids[@]}"; do
        etapa "Fuzzing ${nombres[$i]}" esperar_fuzz "${pids[$i]}" "${nombres[$i]}"
    done
}

mkdir -p "$compilacion"
rm -f "$REGISTRO_NORMAL" "$REGISTRO_FIRMA" "$REGISTRO_SANITIZADAS"
etapa "Dependencias" "$raiz/herramientas/dependencias.sh"
etapa "Compilación normal" compilar_normal
if etapa_bien "Compilación normal"; then
    etapa "Pruebas" pruebas_normales
    etapa "$ETAPA_FIRMA" firma_con_osslsigncode_debian
else
    etapa_omitida "Pruebas" "falló la compilación normal"
    etapa_omitida "$ETAPA_FIRMA" "falló la compilación normal"
fi
etapa "Formato" formato
etapa "Compilación con sanitizadores" compilar_sanitizada
if etapa_bien "Compilación con sanitizadores"; then
    etapa "Pruebas con sanitizadores" pruebas_sanitizadas
else
    etapa_omitida "Pruebas con sanitizadores" "falló su compilación"
fi
etapa "Compilación para fuzzing" compilar_fuzz
if etapa_bien "Compilación para fuzzing"; then
    fuzzing
else
    etapa_omitida "Fuzzing" "falló su compilación"
fi

echo "== Resumen"
codigo=0
etapas_resumen || codigo=1
resumen_de_pruebas "Pruebas" "$REGISTRO_NORMAL" "$ETAPA_FIRMA" "$REGISTRO_FIRMA" \
    "Pruebas con sanitizadores" "$REGISTRO_SANITIZADAS"
exit "$codigo"
