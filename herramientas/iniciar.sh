#!/usr/bin/env bash
# Installs what the hub needs, builds it and starts it. It builds only the hub, in the test
# script's tree and with its options, so the two scripts run in either order without undoing
# each other's work.
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=herramientas/opciones-normal.sh
source "$raiz/herramientas/opciones-normal.sh"
"$raiz/herramientas/dependencias.sh"
"$raiz/herramientas/compilar.sh" "$raiz/build/normal" --objetivo Vendrasil_APP \
    "${OPCIONES_NORMAL[@]}"
exec "$raiz/build/normal/bin/Vendrasil_APP" "$@"
