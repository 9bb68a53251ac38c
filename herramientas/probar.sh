#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test: the normal build, the core
# libraries again under AddressSanitizer and UndefinedBehaviorSanitizer, and a short bounded run
# of each libFuzzer target.
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
compilacion="$raiz/build"
"$raiz/herramientas/dependencias.sh"
mkdir -p "$compilacion"
export QT_QPA_PLATFORM=offscreen
nucleos=$(nproc)

echo "== Compilación normal"
"$raiz/herramientas/compilar.sh" "$compilacion/normal" -DVENDRASIL_ESTRICTO=ON
echo "== Pruebas"
ctest --test-dir "$compilacion/normal" --output-on-failure --parallel "$nucleos" \
    | tee "$compilacion/pruebas.log"
normal=$(grep -E 'tests passed, [0-9]+ tests? failed out of' "$compilacion/pruebas.log" | tail -n 1)

echo "== Compilación con sanitizadores"
"$raiz/herramientas/compilar.sh" "$compilacion/sanitizada" -DVENDRASIL_ESTRICTO=ON \
    -DVENDRASIL_SANITIZAR=ON -DVENDRASIL_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
echo "== Pruebas con sanitizadores"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS="suppressions=$raiz/pruebas/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$compilacion/sanitizada" --output-on-failure --parallel "$nucleos" -L unidad

echo "== Fuzzing"
"$raiz/herramientas/compilar.sh" "$compilacion/fuzz" -DVENDRASIL_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo
for objetivo in "$compilacion"/fuzz/bin/fuzz_*; do
    nombre=${objetivo##*/fuzz_}
    corpus="$compilacion/fuzz/corpus/$nombre"
    mkdir -p "$corpus"
    semillas=()
    [[ -d "$raiz/pruebas/fuzz/semillas/$nombre" ]] && semillas=("$raiz/pruebas/fuzz/semillas/$nombre")
    echo "-- $nombre"
    "$objetivo" -max_total_time="${VENDRASIL_SEGUNDOS_FUZZ:-30}" -rss_limit_mb=2048 \
        -timeout=10 -print_final_stats=1 "$corpus" "${semillas[@]}" 2>&1 | tail -n 12
done

echo "== Resumen"
echo "$normal"
falladas=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<< "$normal")
total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<< "$normal")
echo "Pruebas: $((total - falladas)) passed, $falladas failed"
