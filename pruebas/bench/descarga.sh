#!/usr/bin/env bash
# Download benchmark: the hub's verified download (HTTPS over loopback, SHA-256 while writing) of
# a 200 MiB file, against `curl | sha256sum` of the same file from the same server, both timed
# by hyperfine in one run; then the peak resident memory of ours with /usr/bin/time -v.
# Targets: our throughput at least 80 % of the reference, peak memory under 64 MiB.
#
#   pruebas/bench/descarga.sh [CARPETA_DE_COMPILACION]   (default: build/normal)
set -euo pipefail
# The loopback server is reached directly, whatever proxy the user's environment names.
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin=${1:-$raiz/build/normal}/bin
for programa in servidor-https-prueba medir_descarga; do
    [[ -x "$bin/$programa" ]] || { echo "Falta $bin/$programa: compile primero." >&2; exit 2; }
done

trabajo=$(mktemp -d)
servidor=""
terminar() {
    [[ -n "$servidor" ]] && kill "$servidor" 2>/dev/null && wait "$servidor" 2>/dev/null
    rm -rf "$trabajo"
}
trap terminar EXIT

bytes=$((200 * 1024 * 1024))
mkdir -p "$trabajo/archivos" "$trabajo/destino"
head -c "$bytes" /dev/urandom > "$trabajo/archivos/grande.bin"
sha=$(sha256sum "$trabajo/archivos/grande.bin" | cut -d' ' -f1)
"$bin/servidor-https-prueba" --crear-ca "$trabajo/ca"
"$bin/servidor-https-prueba" --ca "$trabajo/ca" --archivos "$trabajo/archivos" \
    --puerto-en "$trabajo/puerto" --vida 900 > /dev/null &
servidor=$!
for _ in $(seq 100); do
    [[ -s "$trabajo/puerto" ]] && break
    sleep 0.1
done
[[ -s "$trabajo/puerto" ]] || { echo "El servidor de prueba no arrancó." >&2; exit 1; }
url="https://127.0.0.1:$(cat "$trabajo/puerto")/archivos/grande.bin"
ca="$trabajo/ca/ca.pem"
referencia="curl -sS --cacert $ca $url | sha256sum"
nuestra="$bin/medir_descarga $ca $url $sha $trabajo/destino"

# Both must really fetch and hash the file before their times mean anything.
[[ $(bash -c "$referencia" | cut -d' ' -f1) == "$sha" ]] || { echo "curl no bajó el archivo" >&2; exit 1; }
$nuestra > /dev/null

hyperfine --style basic --warmup 1 --runs "${VENDRASIL_RONDAS:-5}" \
    --export-json "$trabajo/medidas.json" \
    -n referencia "$referencia" -n vendrasil "$nuestra"

/usr/bin/time -v $nuestra > /dev/null 2> "$trabajo/tiempo.txt"
kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$trabajo/tiempo.txt")

jq -r --argjson bytes "$bytes" --argjson kib "$kib" '
    (.results[] | select(.command == "referencia") | .mean) as $ref |
    (.results[] | select(.command == "vendrasil") | .mean) as $nos |
    "referencia (curl | sha256sum): \($bytes / $ref / 1048576 | floor) MiB/s\n" +
    "vendrasil (descargar):        \($bytes / $nos / 1048576 | floor) MiB/s\n" +
    "proporción:                   \($ref / $nos * 100 | floor) % (mínimo 80 %)\n" +
    "memoria máxima:               \($kib / 1024 | floor) MiB (tope 64 MiB)"' \
    "$trabajo/medidas.json"
jq -e --argjson kib "$kib" '
    (.results[] | select(.command == "referencia") | .mean) as $ref |
    (.results[] | select(.command == "vendrasil") | .mean) as $nos |
    ($ref / $nos >= 0.8) and ($kib < 65536)' "$trabajo/medidas.json" > /dev/null
