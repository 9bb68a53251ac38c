#!/usr/bin/env bash
# First-paint benchmark: process start to the first painted window of the hub, against a bare Qt
# Widgets window that opens and paints once, both timed by hyperfine in one run on one Xvfb
# display. Target: the hub at most 1.5 times the bare window.
#
#   pruebas/bench/ventana.sh [CARPETA_DE_COMPILACION]   (default: build/normal)
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin=${1:-$raiz/build/normal}/bin
for programa in primera-pintura-hub primera-pintura-qt; do
    [[ -x "$bin/$programa" ]] || { echo "Falta $bin/$programa: compile primero." >&2; exit 2; }
done

trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT
# Two tools installed, in a registry and data folder of this run's own.
for herramienta in brelo:Brelo:2.1.0 quima:Quima:3.0.2; do
    IFS=: read -r clave nombre version <<< "$herramienta"
    entrada="$trabajo/registro/HKEY_CURRENT_USER/Software/Microsoft/Windows/CurrentVersion/Uninstall/${nombre}_is1"
    mkdir -p "$entrada"
    printf '{"DisplayName": {"tipo": "REG_SZ", "dato": "%s (Vendrasil)"}, "DisplayVersion": {"tipo": "REG_SZ", "dato": "%s"}, "VendrasilProducto": {"tipo": "REG_SZ", "dato": "%s"}}\n' \
        "$nombre" "$version" "$clave" > "$entrada/valores.json"
done
export VENDRASIL_REGISTRO="$trabajo/registro" APPDATA="$trabajo/datos" VENDRASIL_HOME="$trabajo/casa"
unset QT_QPA_PLATFORM

# The machine's load beside the ratio: a busy machine narrows the gap and hides a slow start.
carga_antes=$(cut -d' ' -f1 /proc/loadavg)
xvfb-run -a -s "-screen 0 1600x1000x24" \
    hyperfine --warmup 3 --runs "${CORRIDAS:-20}" --export-json "$trabajo/tiempos.json" \
    -n "ventana desnuda de Qt" "$bin/primera-pintura-qt" \
    -n "hub" "$bin/primera-pintura-hub"
carga_despues=$(cut -d' ' -f1 /proc/loadavg)
python3 - "$trabajo/tiempos.json" "$carga_antes" "$carga_despues" "$(nproc)" <<'PY'
import json, sys
tiempos = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
razon = tiempos["hub"] / tiempos["ventana desnuda de Qt"]
print(f"hub / ventana desnuda: {razon:.2f} (objetivo: como mucho 1.50) · "
      f"carga del equipo: {sys.argv[2]} antes, {sys.argv[3]} después, con {sys.argv[4]} núcleos")
PY
