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
casa=$(mktemp -d)
trap 'rm -rf "$casa"' EXIT
mkdir -p "$casa/home" "$casa/run" "$casa/tmp"
chmod 700 "$casa/run"
export HOME="$casa/home" XDG_RUNTIME_DIR="$casa/run" TMPDIR="$casa/tmp" TEMP="$casa/tmp" TMP="$casa/tmp"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
# The prompter needs no accessibility bus of its own.
export NO_AT_BRIDGE=1
xvfb-run -a -s "-screen 0 1366x768x24" dbus-run-session -- bash -c '
    printf %s "$VENDRASIL_CLAVE_DEL_LLAVERO" |
        gnome-keyring-daemon --unlock --components=secrets --daemonize > /dev/null
    # The program starts once the keyring answers on the bus, so that no call of its own has
    # D-Bus start a second daemon.
    for _ in $(seq 50); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2> /dev/null |
            grep -q "boolean true" && break
        sleep 0.1
    done
    openbox > /dev/null 2>&1 &
    gestor=$!
    status=0
    "$@" || status=$?
    kill "$gestor" 2> /dev/null || true
    exit "$status"
' con_escritorio_y_llavero "$@"
