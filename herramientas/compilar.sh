#!/usr/bin/env bash
# compilar.sh CARPETA [--objetivo OBJETIVO] [opciones de cmake...]: configures and builds one
# build tree; with --objetivo, only that target and what it needs.
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
carpeta=$1
shift
objetivo=()
opciones=()
while [[ $# -gt 0 ]]; do
    if [[ $1 == --objetivo ]]; then
        objetivo=(--target "$2")
        shift 2
    else
        opciones+=("$1")
        shift
    fi
done
mkdir -p "$(dirname "$carpeta")"
cmake -S "$raiz" -B "$carpeta" -G Ninja "${opciones[@]}" > "$carpeta.cmake.log" 2>&1 || {
    cat "$carpeta.cmake.log"
    exit 1
}
cmake --build "$carpeta" --parallel "${VENDRASIL_NUCLEOS:-$(nproc)}" "${objetivo[@]}"
