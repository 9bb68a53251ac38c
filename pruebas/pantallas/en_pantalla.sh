#!/usr/bin/env bash
# Runs the on-screen test program on an X display of each size, with openbox managing the
# windows, as a user's desktop would.
#
#   en_pantalla.sh PROGRAMA [ARGUMENTOS…]
# VENDRASIL_FOTOS=CARPETA also keeps a picture of the screen in each state.
set -euo pipefail
programa=$1
shift
for orden in Xvfb openbox; do
    command -v "$orden" > /dev/null || { echo "Falta $orden: instale xvfb y openbox." >&2; exit 2; }
done

trabajo=$(mktemp -d)
servidor=""
gestor=""
terminar() {
    [[ -n "$gestor" ]] && kill "$gestor" 2> /dev/null || true
    [[ -n "$servidor" ]] && kill "$servidor" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$trabajo"
}
trap terminar EXIT

fallo=0
for pantalla in 1366x768 1920x1080; do
    # -displayfd: the server picks a free display number and says which once it is ready.
    Xvfb -displayfd 3 -screen 0 "${pantalla}x24" -nolisten tcp 3> "$trabajo/numero" &
    servidor=$!
    for _ in $(seq 100); do
        [[ -s "$trabajo/numero" ]] && break
        sleep 0.1
    done
    [[ -s "$trabajo/numero" ]] || { echo "Xvfb no arrancó para $pantalla" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$trabajo/numero")"
    openbox --sm-disable --config-file /dev/null > "$trabajo/openbox.log" 2>&1 &
    gestor=$!
    # The window manager is ready once it has claimed the screen.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    echo "== pantalla $pantalla ($DISPLAY) con openbox"
    QT_QPA_PLATFORM=xcb "$programa" "$@" || fallo=1
    kill "$gestor" "$servidor"
    wait "$gestor" "$servidor" 2> /dev/null || true
    gestor=""
    servidor=""
    : > "$trabajo/numero"
done
exit "$fallo"
