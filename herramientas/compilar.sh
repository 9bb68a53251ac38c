#!/usr/bin/env bash
# compilar.sh CARPETA [opciones de cmake...]: configures (once) and builds one build tree.
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
carpeta=$1
mkdir -p "$(dirname "$carpeta")"
shift
cmake -S "$raiz" -B "$carpeta" -G Ninja "$@" > "$carpeta.cmake.log" 2>&1 || {
    cat "$carpeta.cmake.log"
    exit 1
}
cmake --build "$carpeta" --parallel "${VENDRASIL_NUCLEOS:-$(nproc)}"
