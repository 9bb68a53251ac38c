#!/usr/bin/env bash
# The test HTTPS server as a command: it makes an authority, serves files and the manifest to a
# client that trusts that authority, refuses verification on its foreign port, and ends by itself
# when its lifetime is over or on SIGTERM.
#   servidor_https_prueba.sh RUTA_DEL_SERVIDOR
set -euo pipefail
# The loopback server is reached directly, whatever proxy the user's environment names.
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY
servidor_bin=$1
trabajo=$(mktemp -d)
pid=""
terminar() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
    rm -rf "$trabajo"
}
trap terminar EXIT
falla() { echo "FALLA: $*" >&2; exit 1; }

esperar_puerto() {
    for _ in $(seq 100); do
        [[ -s "$1" ]] && return 0
        sleep 0.1
    done
    falla "el servidor no escribió su puerto"
}

# Ends within `segundos`, or the test fails.
esperar_fin() {
    local segundos=$1
    for _ in $(seq $((segundos * 10))); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid" || true; pid=""; return 0; }
        sleep 0.1
    done
    falla "el servidor no terminó en $segundos s"
}

"$servidor_bin" --crear-ca "$trabajo/ca"
[[ -s "$trabajo/ca/ca.pem" && -s "$trabajo/ca/ca.key" ]] || falla "no creó la autoridad"
[[ $(stat -c %a "$trabajo/ca/ca.key") == 600 ]] || falla "la clave de la autoridad es legible por otros"

mkdir "$trabajo/archivos"
head -c 300000 /dev/urandom > "$trabajo/archivos/instalador.exe"
echo '{"contenido": {}, "firma": ""}' > "$trabajo/manifiesto.json"
"$servidor_bin" --ca "$trabajo/ca" --archivos "$trabajo/archivos" \
    --manifiesto "$trabajo/manifiesto.json" --puerto-en "$trabajo/puerto" --vida 60 \
    > "$trabajo/salida.txt" &
pid=$!
esperar_puerto "$trabajo/puerto"
puerto=$(cat "$trabajo/puerto")
grep -qx "valido $puerto" "$trabajo/salida.txt" || falla "no anunció su puerto válido"
ajeno=$(awk '$1 == "ca_ajena" {print $2}' "$trabajo/salida.txt")
base="https://127.0.0.1:$puerto"
cliente=(curl -sS --max-time 10 --cacert "$trabajo/ca/ca.pem")

"${cliente[@]}" -o "$trabajo/bajado.exe" "$base/archivos/instalador.exe"
cmp -s "$trabajo/bajado.exe" "$trabajo/archivos/instalador.exe" || falla "el archivo llegó distinto"
[[ $("${cliente[@]}" "$base/manifiesto") == $(cat "$trabajo/manifiesto.json") ]] ||
    falla "el manifiesto llegó distinto"
# The manifest is read at each request: a test may change it while the server runs.
echo '{"contenido": {"nuevo": 1}, "firma": ""}' > "$trabajo/manifiesto.json"
[[ $("${cliente[@]}" "$base/manifiesto") == *nuevo* ]] || falla "el manifiesto no se releyó"
[[ $("${cliente[@]}" -o /dev/null -w '%{http_code}' "$base/estado/500") == 500 ]] ||
    falla "la ruta de estado no respondió 500"
[[ $("${cliente[@]}" -o /dev/null -w '%{http_code}' --path-as-is "$base/archivos/../manifiesto.json") == 404 ]] ||
    falla "sirvió algo fuera de su carpeta"
codigo=0
"${cliente[@]}" -o /dev/null "https://127.0.0.1:$ajeno/manifiesto" 2>/dev/null || codigo=$?
[[ $codigo == 60 ]] || falla "el puerto de otra autoridad no falló la verificación ($codigo)"

kill -TERM "$pid"
esperar_fin 5

# A fixed port, as a build configured for one uses; the freed port of the first run serves.
rm "$trabajo/puerto"
"$servidor_bin" --ca "$trabajo/ca" --puerto "$puerto" --puerto-en "$trabajo/puerto" --vida 1 \
    > /dev/null &
pid=$!
esperar_puerto "$trabajo/puerto"
[[ $(cat "$trabajo/puerto") == "$puerto" ]] || falla "no escuchó en el puerto pedido"
esperar_fin 10

for malas in "--desconocida 1" "--puerto 70000" "--vida 0" "--vida x"; do
    # shellcheck disable=SC2086
    [[ $("$servidor_bin" --ca "$trabajo/ca" $malas 2>&1; echo "codigo $?") == *"codigo 2" ]] ||
        falla "aceptó $malas"
done
echo "servidor-https-prueba: bien"
