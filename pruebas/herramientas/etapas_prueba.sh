#!/usr/bin/env bash
# The stage runner of the test scripts: a failing stage does not stop the ones after it, every
# stage appears in the summary with its result, and the summary fails when any stage failed.
#   etapas_prueba.sh RUTA_DE_ETAPAS_SH
set -uo pipefail
source "$1"
falla() { echo "FALLA: $*" >&2; exit 1; }

despues=no
etapa "primera" false
etapa "segunda" bash -c 'exit 3'
marcar() { despues=si; }
etapa "tercera" marcar
etapa_omitida "cuarta" "falló la primera"
[[ $despues == si ]] || falla "una etapa fallida detuvo las siguientes"
etapa_bien "tercera" || falla "etapa_bien no reconoce una etapa que terminó bien"
etapa_bien "primera" && falla "etapa_bien da por buena una etapa fallida"
etapa_bien "no existe" && falla "etapa_bien da por buena una etapa que no corrió"

resumen=$(etapas_resumen) && falla "el resumen no falla con etapas fallidas"
for esperado in "primera: falló \(código 1\)" "segunda: falló \(código 3\)" "tercera: bien" \
    "cuarta: no se corrió: falló la primera" "Etapas: 1 bien, 3 con fallos"; do
    grep -Eq "^$esperado\$" <<< "$resumen" || falla "falta «$esperado» en:
$resumen"
done

etapas_nombres=()
etapas_resultados=()
etapa "sola" true
etapas_resumen > /dev/null || falla "el resumen falla sin etapas fallidas"
# A test stage that finds no test fails and says so; the summary counts every test stage and ends
# with their sum. The trees are bare CTest files, so no build is needed.
arboles=$(mktemp -d)
trap 'rm -rf "$arboles"' EXIT
mkdir -p "$arboles/vacio" "$arboles/dos"
: > "$arboles/vacio/CTestTestfile.cmake"
printf 'add_test(pasa "true")\nadd_test(falla "false")\n' > "$arboles/dos/CTestTestfile.cmake"
salida=$(pruebas_ctest "$arboles/vacio.log" --test-dir "$arboles/vacio") &&
    falla "una etapa sin pruebas termina bien"
grep -q "^No se corrió ninguna prueba en esta etapa" <<< "$salida" || falla "sin aviso:
$salida"
pruebas_ctest "$arboles/filtrado.log" --test-dir "$arboles/dos" -R nada > /dev/null &&
    falla "una etapa cuyo filtro no elige ninguna prueba termina bien"
pruebas_ctest "$arboles/pasa.log" --test-dir "$arboles/dos" -R pasa > /dev/null ||
    falla "una etapa con pruebas que pasan falla"
pruebas_ctest "$arboles/dos.log" --test-dir "$arboles/dos" > /dev/null &&
    falla "una etapa con una prueba fallida termina bien"
cuenta=$(cuenta_de_pruebas "$arboles/dos.log")
[[ $cuenta == "1 1" ]] || falla "cuenta: $cuenta"
resumen=$(resumen_de_pruebas "Una" "$arboles/dos.log" "Otra" "$arboles/pasa.log" \
    "Vacía" "$arboles/vacio.log" "Omitida" "$arboles/no-existe.log")
esperado="  Una: 1 passed, 1 failed
  Otra: 1 passed, 0 failed
  Vacía: ninguna prueba contada
  Omitida: ninguna prueba contada
Pruebas: 2 passed, 1 failed"
[[ $resumen == "$esperado" ]] || falla "resumen:
$resumen"
echo "bien"
