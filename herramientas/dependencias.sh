#!/usr/bin/env bash
# Installs the Debian packages listed in paquetes-debian.txt that are not installed yet. When
# another package manager holds its lock (a machine updating itself, say), it waits for it up to
# VENDRASIL_ESPERA_APT seconds (ten minutes by default) before it gives up and says why.
set -euo pipefail
aqui=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
espera=${VENDRASIL_ESPERA_APT:-600}
mapfile -t paquetes < <(grep -v '^#' "$aqui/paquetes-debian.txt" | tr ' ' '\n' | sed '/^$/d')

faltan=()
for paquete in "${paquetes[@]}"; do
    estado=$(dpkg-query -W -f='${Status}' "$paquete" 2>/dev/null || true)
    [[ "$estado" == "install ok installed" ]] || faltan+=("$paquete")
done
[[ ${#faltan[@]} -eq 0 ]] && exit 0

como_root=()
[[ $(id -u) -eq 0 ]] || como_root=(sudo)

# apt-get's errors when another package manager holds a lock: on the package lists, on dpkg's
# administration folder, or on its front end (the one left once apt has waited its time).
BLOQUEO_OCUPADO='Could not get lock|Unable to lock|Unable to acquire the dpkg frontend lock'

# apt_get ARGUMENTOS...: apt-get, which itself waits for dpkg's lock up to the limit; the lock of
# the package lists, which apt-get update does not wait for, is tried again each second until the
# same limit. apt speaks English here, so that its errors can be recognised in any locale.
apt_get() {
    local errores codigo desde=$SECONDS
    errores=$(mktemp)
    while true; do
        codigo=0
        "${como_root[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 \
            apt-get -o "DPkg::Lock::Timeout=$espera" "$@" 2> "$errores" || codigo=$?
        cat "$errores" >&2
        if [[ $codigo -eq 0 ]] || ! grep -Eq "$BLOQUEO_OCUPADO" "$errores"; then
            break
        fi
        if ((SECONDS - desde >= espera)); then
            echo "No se instalaron los paquetes: otro gestor de paquetes (quizá una actualización" \
                "automática del sistema) sigue ocupando el bloqueo de apt tras esperar $espera s." \
                "Espere a que termine y vuelva a intentarlo." >&2
            break
        fi
        sleep 1
    done
    rm -f "$errores"
    return "$codigo"
}

echo "Instalando paquetes de Debian: ${faltan[*]}"
apt_get update -q
apt_get install -y -q --no-install-recommends "${faltan[@]}"
