#!/usr/bin/env bash
# Brand checker benchmark: vendrasil-vigilante over two generated portfolios of at least 200 MB of
# sources each, against `grep -rE` with the colour pattern over the same tree, both timed by
# hyperfine in one run, and the checker's peak memory taken by /usr/bin/time -v. The realistic one
# holds C++ with style sheets in raw strings, style sheets, scripts, pages, and one minified script
# of several megabytes on a single line; the dense one a finding on nearly every line, millions in
# all. Goals on both: at least grep's throughput, and a peak under 128 MB.
# grep prints every matching line, as a build script reading it would get them; `grep -rEc`, which
# only counts them, is timed too, for what the reading and matching alone cost.
# The portfolios live in a temporary folder and are removed at the end.
#
#   pruebas/bench/vigilante.sh [CARPETA_DE_COMPILACION]   (default: build/normal)
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin=${1:-$raiz/build/normal}/bin
[[ -x "$bin/vendrasil-vigilante" ]] || { echo "Falta $bin/vendrasil-vigilante: compile primero." >&2; exit 2; }

trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT
modelos="$trabajo/modelos"
mkdir -p "$modelos"
export LC_ALL=C.UTF-8

# The realistic portfolio: one model file per kind, about 200 kB each, with a foreign colour now
# and then, so there is something to report.
realista() {
local cartera=$1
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
}

# The dense portfolio: the same size, nearly every line a finding (a foreign colour, and now and
# then a foreign telephone or font), about ten thousand findings a file, spread over applications
# of many files: what the report keeps must not grow with them.
densa() {
local cartera=$1
awk -v n=2200 'BEGIN {
    for (i = 0; i < n; i++) {
        printf ".c%d { color: #%06X; background: #%06X; }\n", i, (i * 7919) % 16777216, (i * 104729) % 16777216
        if (i % 10 == 0) printf ".t%d::after { content: \"809-234-%04d\"; font-family: \"Tahoma\"; }\n", i, i % 10000
    }
}' > "$modelos/densa.css"
awk -v n=1500 'BEGIN {
    for (i = 0; i < n; i++) {
        printf "const char* c%d = \"#%06X\"; const char* d%d = \"#%06X\"; // %d\n", i, (i * 31337) % 16777216, i, (i * 7717) % 16777216, i
    }
}' > "$modelos/densa.cpp"
for a in $(seq -w 1 20); do
    app="$cartera/densa$a"
    mkdir -p "$app/estilos" "$app/src"
    for f in $(seq 1 48); do
        cp "$modelos/densa.css" "$app/estilos/d$f.css"
        cp "$modelos/densa.cpp" "$app/src/d$f.cpp"
    done
done
}

# Times one portfolio against grep and takes the checker's peak memory; fails below the goals:
# at least grep's throughput, and under 128 MB.
medir() {
    local nombre=$1 cartera=$2
    local bytes
    bytes=$(du -sb "$cartera" | cut -f1)
    (( bytes >= 200 * 1000 * 1000 )) || { echo "La cartera $nombre tiene solo $bytes bytes." >&2; exit 1; }
    echo "== cartera $nombre: $((bytes / 1048576)) MiB, $(find "$cartera" -type f | wc -l) archivos, $(grep -rEoh '#[0-9a-fA-F]{6}\b' "$cartera" | wc -l) colores escritos"
    # The output goes to a pipe: sent to /dev/null, grep would stop at its first match.
    hyperfine --style basic --warmup 1 --runs "${VENDRASIL_RONDAS:-5}" --output=pipe --ignore-failure \
        --export-json "$trabajo/$nombre.json" \
        -n grep "grep -rE '#[0-9a-fA-F]{6}\\b' $cartera" \
        -n grep-c "grep -rEc '#[0-9a-fA-F]{6}\\b' $cartera" \
        -n vendrasil-vigilante "$bin/vendrasil-vigilante $cartera"
    /usr/bin/time -v "$bin/vendrasil-vigilante" "$cartera" > /dev/null 2> "$trabajo/$nombre.time" || true
    local pico
    pico=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$trabajo/$nombre.time")
    local cpu
    cpu=$(awk -F': ' '/Percent of CPU this job got/ {print $2}' "$trabajo/$nombre.time")
    jq -r --argjson bytes "$bytes" --argjson pico "$pico" --arg cpu "$cpu" '
        (.results[] | select(.command == "grep") | .mean) as $ref |
        (.results[] | select(.command == "grep-c") | .mean) as $cuenta |
        (.results[] | select(.command == "vendrasil-vigilante") | .mean) as $nos |
        "grep -rE:            \($bytes / $ref / 1048576 | floor) MiB/s\n" +
        "grep -rEc:           \($bytes / $cuenta / 1048576 | floor) MiB/s (solo cuenta)\n" +
        "vendrasil-vigilante: \($bytes / $nos / 1048576 | floor) MiB/s, \($cpu) de CPU\n" +
        "proporción:          \($ref / $nos * 100 | floor) % (meta: al menos 100 %)\n" +
        "memoria máxima:      \($pico / 1024 | floor) MiB (meta: menos de 128 MiB)"' \
        "$trabajo/$nombre.json"
    jq -e --argjson pico "$pico" '
        (.results[] | select(.command == "grep") | .mean) as $ref |
        (.results[] | select(.command == "vendrasil-vigilante") | .mean) as $nos |
        ($ref / $nos >= 1) and ($pico < 128 * 1024)' "$trabajo/$nombre.json" > /dev/null
}

# Each portfolio is made, measured and removed in turn, so the disk holds one at a time.
resultado=0
for nombre in realista densa; do
    cartera="$trabajo/$nombre"
    mkdir -p "$cartera"
    "$nombre" "$cartera"
    medir "$nombre" "$cartera" || resultado=1
    rm -rf "$cartera"
done
exit $resultado
