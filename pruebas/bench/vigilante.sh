#!/usr/bin/env bash
# Brand checker benchmark: vendrasil-vigilante over a generated portfolio of at least 200 MB of
# sources (C++ with style sheets in raw strings, style sheets, scripts, pages, and one minified
# script of several megabytes on a single line), against `grep -rE` with the colour pattern over
# the same tree, both timed by hyperfine in one run. Goal: at least half of grep's throughput.
# grep prints every matching line, as a build script reading it would get them; `grep -rEc`, which
# only counts them, is timed too, for what the reading and matching alone cost.
# The portfolio lives in a temporary folder and is removed at the end.
#
#   pruebas/bench/vigilante.sh [CARPETA_DE_COMPILACION]   (default: build/normal)
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin=${1:-$raiz/build/normal}/bin
[[ -x "$bin/vendrasil-vigilante" ]] || { echo "Falta $bin/vendrasil-vigilante: compile primero." >&2; exit 2; }

trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT
cartera="$trabajo/cartera"
modelos="$trabajo/modelos"
mkdir -p "$cartera" "$modelos"
export LC_ALL=C.UTF-8

# One model file per kind, about 200 kB each; a foreign colour now and then, so there is
# something to report.
awk -v n=900 'BEGIN {
    for (i = 0; i < n; i++) {
        printf "// Panel %d: antes se pintaba con #FF0000, ya retirado.\n", i
        printf "const QString HOJA_%d = R\"(\nQPushButton#boton%d { background: #006666; color: #FFFFFF; }\n", i, i
        printf "QLabel#nota%d { color: %s; font-family: \"Segoe UI\"; }\n)\";\n", i, (i % 97 ? "#1A1A1A" : "#12AB34")
        printf "/* Soporte: 809-555-0100, soporte@vendrasil.example */\n"
        printf "int calcular_%d(int a, int b) { return a * 1'"'"'000 + b; }  // sin colores\n", i
        printf "const char* ayuda_%d = \"Escriba a soporte@vendrasil.example o llame al +1 (809) 555-0100\";\n", i
    }
}' > "$modelos/vista.cpp"
awk -v n=2600 'BEGIN {
    for (i = 0; i < n; i++) {
        printf "/* bloque %d */\n.tarjeta-%d { background: #F5F9F9; border: 1px solid #D9E8E8; }\n", i, i
        printf ".nota-%d { color: %s; font-family: \"Segoe UI\", \"Calibri\", sans-serif; }\n", i, (i % 101 ? "#595959" : "#ABCDEF")
    }
}' > "$modelos/estilo.css"
awk -v n=2600 'BEGIN {
    for (i = 0; i < n; i++) {
        printf "// capa %d\nconst capa%d = { color: \"#006666\", borde: \"#B2D1D1\", url: \"https://vendrasil.example/%d\" };\n", i, i, i
        printf "function pinta%d(c) { return c.fill = \"#E6F0F0\", c.id + %d; }\n", i, i
    }
}' > "$modelos/mapa.js"
cp "$modelos/estilo.css" "$modelos/tema.qss"
awk -v n=2000 'BEGIN {
    print "<html><head><style>"
    for (i = 0; i < n; i++) {
        printf "/* %d */ .f%d { color: #1A1A1A; }\n<!-- fila %d -->\n<p class=\"f%d\">Fila %d de la tabla de resultados</p>\n", i, i, i, i, i
    }
    print "</style></head></html>"
}' > "$modelos/informe.html"

# Twenty applications of many files each, then one script minified onto a single line.
for a in $(seq -w 1 20); do
    app="$cartera/app$a"
    mkdir -p "$app/src/vistas" "$app/estilos" "$app/web"
    for f in $(seq 1 6); do
        cp "$modelos/vista.cpp" "$app/src/vistas/vista$f.cpp"
        cp "$modelos/vista.cpp" "$app/src/vista$f.h"
        cp "$modelos/estilo.css" "$app/estilos/estilo$f.css"
        cp "$modelos/tema.qss" "$app/estilos/tema$f.qss"
        cp "$modelos/mapa.js" "$app/web/mapa$f.js"
        cp "$modelos/informe.html" "$app/web/informe$f.html"
    done
done
awk -v n=90000 'BEGIN {
    for (i = 0; i < n; i++) {
        printf "function f%d(a){return a.color=\"#006666\",a.borde=\"#B2D1D1\",a.n+%d}var s%d=\"https://x/%d\";", i, i, i, i
    }
    print ""
}' > "$cartera/app01/web/todo.min.js"

bytes=$(du -sb "$cartera" | cut -f1)
(( bytes >= 200 * 1000 * 1000 )) || { echo "La cartera generada tiene solo $bytes bytes." >&2; exit 1; }
echo "cartera: $((bytes / 1048576)) MiB, $(find "$cartera" -type f | wc -l) archivos, la mayor línea de $(wc -c < "$cartera/app01/web/todo.min.js") bytes"

# The output goes to a pipe: sent to /dev/null, grep would stop at its first match.
hyperfine --style basic --warmup 1 --runs "${VENDRASIL_RONDAS:-5}" --output=pipe --ignore-failure \
    --export-json "$trabajo/medidas.json" \
    -n grep "grep -rE '#[0-9a-fA-F]{6}\\b' $cartera" \
    -n grep-c "grep -rEc '#[0-9a-fA-F]{6}\\b' $cartera" \
    -n vendrasil-vigilante "$bin/vendrasil-vigilante $cartera"

jq -r --argjson bytes "$bytes" '
    (.results[] | select(.command == "grep") | .mean) as $ref |
    (.results[] | select(.command == "grep-c") | .mean) as $cuenta |
    (.results[] | select(.command == "vendrasil-vigilante") | .mean) as $nos |
    "grep -rE:            \($bytes / $ref / 1048576 | floor) MiB/s\n" +
    "grep -rEc:           \($bytes / $cuenta / 1048576 | floor) MiB/s (solo cuenta)\n" +
    "vendrasil-vigilante: \($bytes / $nos / 1048576 | floor) MiB/s\n" +
    "proporción:          \($ref / $nos * 100 | floor) % (meta: al menos 50 %)"' \
    "$trabajo/medidas.json"
jq -e '
    (.results[] | select(.command == "grep") | .mean) as $ref |
    (.results[] | select(.command == "vendrasil-vigilante") | .mean) as $nos |
    ($ref / $nos >= 0.5)' "$trabajo/medidas.json" > /dev/null
