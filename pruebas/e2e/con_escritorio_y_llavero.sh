#!/usr/bin/env bash
# con_escritorio_y_llavero.sh PROGRAMA [ARGUMENTOS...]
# Runs a test program on a desktop of its own: an X display (xvfb-run) with a window manager
# (openbox), a D-Bus session, a temporary home, runtime and temporary folder, and a gnome-keyring
# whose login keyring opens with the password in VENDRASIL_CLAVE_DEL_LLAVERO. When the program
# makes the keyring ask for that password, D-Bus starts gcr's prompter on that display, where the
# program can answer it as a user would. Nothing of the user's own session is reached, and the
# desktop ends with the program.
set -euo pipefail
: "${VENDRASIL_CLAVE_DEL_LLAVERO:?falta la contraseña del llavero de prueba}"
# shellcheck source=pruebas/e2e/llavero_comun.sh
comun="$(dirname "${BASH_SOURCE[0]}")/llavero_comun.sh"
source "$comun"
casa=$(mktemp -d)
trap 'rm -rf "$casa"' EXIT
casa_aislada "$casa"
unset DBUS_SESSION_BUS_ADDRESS
# The prompter needs no accessibility bus of its own.
export NO_AT_BRIDGE=1
xvfb-run -a -s "-screen 0 1366x768x24" dbus-run-session -- bash -c '
    source "$1"
    shift
    printf %s "$VENDRASIL_CLAVE_DEL_LLAVERO" | abrir_llavero
    openbox > /dev/null 2>&1 &
    gestor=$!
    status=0
    "$@" || status=$?
    kill "$gestor" 2> /dev/null || true
    exit "$status"
' con_escritorio_y_llavero "$comun" "$@"
