#!/usr/bin/env bash
# Installs what the hub needs, builds it and starts it.
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$raiz/herramientas/dependencias.sh"
mkdir -p "$raiz/build"
"$raiz/herramientas/compilar.sh" "$raiz/build/normal" -DVENDRASIL_PRUEBAS=OFF -DVENDRASIL_BENCH=OFF
exec "$raiz/build/normal/bin/Vendrasil_APP" "$@"
