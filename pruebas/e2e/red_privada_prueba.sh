#!/usr/bin/env bash
# Two test runs on one machine: while another run's server holds the fixed port on this loopback,
# two copies of an end-to-end test that serves that port, started the way the test runner starts
# them, both pass. Started directly, the same test fails, which shows the port was really taken.
#   red_privada_prueba.sh SERVIDOR PUERTO PROGRAMA FILTRO [LANZADOR]
# Without LANZADOR the machine has no private network namespaces and the tests that serve the
# port hold a lock instead: the case is skipped (77).
set -uo pipefail
servidor=$1 puerto=$2 programa=$3 filtro=$4 lanzador=${5:-}
falla() { echo "FALLA: $*" >&2; exit 1; }
[[ -n $lanzador ]] || { echo "sin espacios de red privados en esta máquina"; exit 77; }
trabajo=$(mktemp -d)
trap 'kill "$retenedor" 2>/dev/null; wait 2>/dev/null; rm -rf "$trabajo"' EXIT

"$servidor" --crear-ca "$trabajo/ca" > /dev/null || falla "no se creó la autoridad"
"$servidor" --ca "$trabajo/ca" --puerto "$puerto" --puerto-en "$trabajo/puerto" --vida 120 \
    > "$trabajo/retenedor.txt" 2>&1 &
retenedor=$!
for _ in $(seq 100); do
    [[ -f $trabajo/puerto ]] && break
    kill -0 "$retenedor" 2>/dev/null || falla "el otro servidor no tomó el puerto $puerto:
$(cat "$trabajo/retenedor.txt")"
    sleep 0.1
done
[[ -f $trabajo/puerto ]] || falla "el otro servidor no escribió su puerto"

copias=()
for copia in 1 2; do
    "$lanzador" "$programa" --gtest_filter="$filtro" > "$trabajo/copia$copia.txt" 2>&1 &
    copias+=($!)
done
for copia in 1 2; do
    wait "${copias[$((copia - 1))]}" || falla "la copia $copia falló con el puerto tomado fuera:
$(cat "$trabajo/copia$copia.txt")"
    grep -q '\[  PASSED  \] 1 test' "$trabajo/copia$copia.txt" ||
        falla "la copia $copia no corrió la prueba:
$(cat "$trabajo/copia$copia.txt")"
done

"$programa" --gtest_filter="$filtro" > "$trabajo/directa.txt" 2>&1 &&
    falla "sin espacio de red propio la prueba no chocó con el puerto tomado"
echo "bien"
