#!/usr/bin/env bash
# Installs the Debian packages listed in paquetes-debian.txt that are not installed yet.
set -euo pipefail
aqui=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mapfile -t paquetes < <(grep -v '^#' "$aqui/paquetes-debian.txt" | tr ' ' '\n' | sed '/^$/d')

faltan=()
for paquete in "${paquetes[@]}"; do
    estado=$(dpkg-query -W -f='${Status}' "$paquete" 2>/dev/null || true)
    [[ "$estado" == "install ok installed" ]] || faltan+=("$paquete")
done
[[ ${#faltan[@]} -eq 0 ]] && exit 0

como_root=()
[[ $(id -u) -eq 0 ]] || como_root=(sudo)
echo "Instalando paquetes de Debian: ${faltan[*]}"
"${como_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${como_root[@]}" apt-get install -y -q --no-install-recommends "${faltan[@]}"
