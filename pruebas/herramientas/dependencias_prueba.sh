#!/usr/bin/env bash
# The package installer waits for another package manager's lock and, when the wait runs out,
# says why in Spanish; other failures pass through as they are. apt-get, dpkg-query and sudo are
# stand-ins on PATH, so nothing is installed.
#   dependencias_prueba.sh RUTA_DE_DEPENDENCIAS_SH
set -uo pipefail
falla() { echo "FALLA: $*" >&2; exit 1; }
carpeta=$(mktemp -d)
trap 'rm -rf "$carpeta"' EXIT
mkdir -p "$carpeta/herramientas" "$carpeta/falsos"
cp "$1" "$carpeta/herramientas/dependencias.sh"
echo "paquete-que-falta" > "$carpeta/herramientas/paquetes-debian.txt"
printf '#!/bin/sh\nexit 1\n' > "$carpeta/falsos/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' > "$carpeta/falsos/sudo"
# apt-get answers each call with the next line of respuestas.txt, with apt's own words: "bien",
# "lista" (the package lists' lock is held), "dpkg" (dpkg's front-end lock was still held when
# apt's own wait ran out) or "otro" (another failure). It notes its locale too.
cat > "$carpeta/falsos/apt-get" <<'FALSO'
#!/bin/sh
printf '%s %s\n' "$LC_ALL" "$*" >> "$LLAMADAS"
respuesta=$(head -n 1 "$RESPUESTAS")
sed -i 1d "$RESPUESTAS"
case $respuesta in
    lista) echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 7 (apt-get)" >&2
           echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
           exit 100 ;;
    dpkg) echo "Waiting for cache lock: Could not get lock /var/lib/dpkg/lock-frontend..."
          echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend)," \
               "is another process using it?" >&2
          exit 100 ;;
    otro) echo "E: Unable to locate package paquete-que-falta" >&2; exit 100 ;;
esac
FALSO
chmod +x "$carpeta/falsos/"*
# A user's Spanish locale does not change the words apt is recognised by.
unset LC_ALL
export LANGUAGE=es PATH="$carpeta/falsos:$PATH"
export LLAMADAS="$carpeta/llamadas.txt" RESPUESTAS="$carpeta/respuestas.txt"
aviso="otro gestor de paquetes"

# answers | wait in seconds | exit code | apt-get calls | Spanish reason given
casos=(
    "bien bien|0|0|2|no"
    "lista lista bien bien|30|0|4|no"
    "bien dpkg|0|100|2|si"
    "lista lista lista|2|100|2+|si"
    "bien otro|30|100|2|no"
)
for caso in "${casos[@]}"; do
    IFS='|' read -r respuestas espera codigo_esperado llamadas_esperadas con_aviso <<< "$caso"
    tr ' ' '\n' <<< "$respuestas" > "$RESPUESTAS"
    : > "$LLAMADAS"
    codigo=0
    salida=$(VENDRASIL_ESPERA_APT=$espera bash "$carpeta/herramientas/dependencias.sh" 2>&1) ||
        codigo=$?
    [[ $codigo -eq $codigo_esperado ]] || falla "$caso: código $codigo:
$salida"
    llamadas=$(wc -l < "$LLAMADAS")
    # "N+": at least N, as the held lists' lock is tried again once a second until the wait ends.
    if [[ $llamadas_esperadas == *+ ]]; then
        [[ $llamadas -ge ${llamadas_esperadas%+} ]] || falla "$caso: $llamadas llamadas"
    else
        [[ $llamadas -eq $llamadas_esperadas ]] || falla "$caso: $llamadas llamadas"
    fi
    grep -vq -- "^C.UTF-8 -o DPkg::Lock::Timeout=$espera " "$LLAMADAS" &&
        falla "$caso: apt-get sin esperar el bloqueo de dpkg o en otro idioma:
$(cat "$LLAMADAS")"
    if [[ $con_aviso == si ]]; then
        grep -q "$aviso.*tras esperar $espera s" <<< "$salida" || falla "$caso: sin el motivo:
$salida"
    else
        grep -q "$aviso" <<< "$salida" && falla "$caso: motivo de más:
$salida"
    fi
done
echo "bien"
