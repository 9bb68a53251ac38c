#!/usr/bin/env bash
# Download benchmark: the shared verified download (HTTPS over loopback, SHA-256 while writing,
# under the installers' minimum rate) of a 200 MiB file, as the hub and as the update kit make it,
# against two references fetching the same file from the same server in the same hyperfine run:
# `curl -o FILE` (the transfer and the write) and `curl | openssl dgst -sha256` (the transfer and
# a hash that uses the CPU's SHA instructions). Every run writes a fresh target, so no run pays
# for truncating the previous file. Then the SHA-256 limit of this machine (`openssl speed -evp
# sha256`), and the peak resident memory of ours with /usr/bin/time -v.
# Targets: both of ours at least 90 % of the throughput of `curl -o`, peak memory under 64 MiB.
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
copia="$trabajo/copia.bin"
escribir="curl -sS --cacert $ca -o $copia $url"
resumir="curl -sS --cacert $ca $url | openssl dgst -sha256"
nuestra="$bin/medir_descarga $ca $url $sha $trabajo/destino"
del_kit="$bin/medir_descarga $ca $url $sha $trabajo/destino kit"
limpiar="rm -f $copia $trabajo/destino/*"

# Each must really fetch the file before its time means anything.
$escribir && [[ $(sha256sum "$copia" | cut -d' ' -f1) == "$sha" ]] ||
    { echo "curl no bajó el archivo" >&2; exit 1; }
[[ $(bash -c "$resumir") == *"$sha" ]] || { echo "curl | openssl no resumió el archivo" >&2; exit 1; }
$limpiar
$nuestra > /dev/null
$limpiar
$del_kit > /dev/null

hyperfine --style basic --warmup 1 --runs "${VENDRASIL_RONDAS:-5}" --prepare "$limpiar" \
    --export-json "$trabajo/medidas.json" \
    -n escribir "$escribir" -n resumir "$resumir" -n vendrasil "$nuestra" -n kit "$del_kit"

$limpiar
/usr/bin/time -v $nuestra > /dev/null 2> "$trabajo/tiempo.txt"
kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$trabajo/tiempo.txt")
# Thousands of bytes per second, hashing pieces as large as the download's.
limite=$(openssl speed -evp sha256 -seconds 1 -bytes 262144 2>/dev/null |
    awk '/^sha256/ {sub(/k$/, "", $2); print $2 * 1000}')

jq -r --argjson bytes "$bytes" --argjson kib "$kib" --argjson limite "$limite" '
    (.results[] | select(.command == "escribir") | .mean) as $esc |
    (.results[] | select(.command == "resumir") | .mean) as $res |
    (.results[] | select(.command == "vendrasil") | .mean) as $nos |
    (.results[] | select(.command == "kit") | .mean) as $kit |
    "curl -o archivo:              \($bytes / $esc / 1048576 | floor) MiB/s\n" +
    "curl | openssl dgst -sha256:  \($bytes / $res / 1048576 | floor) MiB/s\n" +
    "vendrasil (hub):              \($bytes / $nos / 1048576 | floor) MiB/s\n" +
    "vendrasil (kit):              \($bytes / $kit / 1048576 | floor) MiB/s\n" +
    "límite de SHA-256:            \($limite / 1048576 | floor) MiB/s " +
    "(vendrasil al \($bytes / $nos / $limite * 100 | floor) %)\n" +
    "hub frente a curl -o:         \($esc / $nos * 100 | floor) % (mínimo 90 %)\n" +
    "kit frente a curl -o:         \($esc / $kit * 100 | floor) % (mínimo 90 %)\n" +
    "memoria máxima:               \($kib / 1024 | floor) MiB (tope 64 MiB)"' \
    "$trabajo/medidas.json"
jq -e --argjson kib "$kib" '
    (.results[] | select(.command == "escribir") | .mean) as $esc |
    ([.results[] | select(.command == "vendrasil" or .command == "kit") | .mean] | max) as $nos |
    ($esc / $nos >= 0.9) and ($kib < 65536)' "$trabajo/medidas.json" > /dev/null
