#!/usr/bin/env bash
# First-paint benchmark: process start to the first painted window of the hub, against a bare Qt
# Widgets window that opens and paints once, both timed by hyperfine on one Xvfb display. Each
# start waits PAUSA seconds (default 0.3) after the previous one has ended, as a user's start
# finds the machine: started back to back, the bare window's time swings far more than the
# hub's (53 to 86 ms on one machine at the same load), which narrows the gap and hides it. The
# two programs take turns over several rounds, so that a machine whose speed drifts during the
# run weighs on both alike; the ratio is that of the medians (the means' ratio is printed too).
# Target: the hub at most 1.5 times the bare window.
#
#   pruebas/bench/ventana.sh [CARPETA_DE_COMPILACION]   (default: build/normal)
#   RONDAS (default 10) rounds of CORRIDAS (default 5) runs of each program; PAUSA=0 starts them
#   back to back.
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
export BIN="$bin" TRABAJO="$trabajo" RONDAS="${RONDAS:-10}" CORRIDAS="${CORRIDAS:-5}"
export PAUSA="${PAUSA:-0.3}"
unset QT_QPA_PLATFORM

# The machine's load beside the ratio: a busy machine narrows the gap and hides a slow start.
carga_antes=$(cut -d' ' -f1 /proc/loadavg)
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    for ronda in $(seq "$RONDAS"); do
        hyperfine -N --warmup 1 --runs "$CORRIDAS" --prepare "sleep $PAUSA" \
            --export-json "$TRABAJO/ronda-$ronda.json" \
            -n "ventana desnuda de Qt" "$BIN/primera-pintura-qt" \
            -n "hub" "$BIN/primera-pintura-hub" > /dev/null
    done'
carga_despues=$(cut -d' ' -f1 /proc/loadavg)
python3 - "$trabajo" "$carga_antes" "$carga_despues" "$(nproc)" <<'PY'
import glob, json, statistics, sys
tiempos = {}
for ronda in glob.glob(sys.argv[1] + "/ronda-*.json"):
    for resultado in json.load(open(ronda))["results"]:
        tiempos.setdefault(resultado["command"], []).extend(resultado["times"])
desnuda, hub = tiempos["ventana desnuda de Qt"], tiempos["hub"]
for nombre, muestras in (("ventana desnuda de Qt", desnuda), ("hub", hub)):
    print(f"{nombre}: mediana {statistics.median(muestras) * 1e3:.1f} ms, "
          f"media {statistics.mean(muestras) * 1e3:.1f} ms, {len(muestras)} corridas")
razon = statistics.median(hub) / statistics.median(desnuda)
print(f"hub / ventana desnuda: {razon:.2f} (objetivo: como mucho 1.50; con las medias "
      f"{statistics.mean(hub) / statistics.mean(desnuda):.2f}) · carga del equipo: "
      f"{sys.argv[2]} antes, {sys.argv[3]} después, con {sys.argv[4]} núcleos")
PY
