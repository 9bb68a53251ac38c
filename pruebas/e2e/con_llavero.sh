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
casa=$(mktemp -d)
trap 'rm -rf "$casa"' EXIT
mkdir -p "$casa/home" "$casa/run" "$casa/tmp"
chmod 700 "$casa/run"
export HOME="$casa/home" XDG_RUNTIME_DIR="$casa/run" TMPDIR="$casa/tmp" TEMP="$casa/tmp" TMP="$casa/tmp"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME DISPLAY WAYLAND_DISPLAY
dbus-run-session -- bash -c '
    if [[ $1 == 1 ]]; then
        echo -n x | gnome-keyring-daemon --unlock --components=secrets --daemonize > /dev/null
        # The program starts once the keyring answers on the bus, so that no call of its own
        # has D-Bus start a second, locked daemon.
        for _ in $(seq 50); do
            dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2> /dev/null |
                grep -q "boolean true" && break
            sleep 0.1
        done
    fi
    shift
    exec "$@"
' con_llavero "$llavero" "$@"
