#!/usr/bin/env bash
# con_llavero.sh [--sin-llavero] PROGRAMA [ARGUMENTOS...]
# Runs a test program in a D-Bus session of its own, with a temporary home, runtime and temporary
# folder, and, unless --sin-llavero, an unlocked gnome-keyring serving the Secret Service. Nothing
# of the user's own session or keyring is reached, and the session ends with the program.
set -euo pipefail
llavero=1
if [[ ${1:-} == --sin-llavero ]]; then
    llavero=0
    shift
fi
# shellcheck source=pruebas/e2e/llavero_comun.sh
comun="$(dirname "${BASH_SOURCE[0]}")/llavero_comun.sh"
source "$comun"
casa=$(mktemp -d)
trap 'rm -rf "$casa"' EXIT
casa_aislada "$casa"
dbus-run-session -- bash -c '
    source "$1"
    if [[ $2 == 1 ]]; then
        echo -n x | abrir_llavero
    fi
    shift 2
    exec "$@"
' con_llavero "$comun" "$llavero" "$@"
