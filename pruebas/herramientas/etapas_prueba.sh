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
echo "bien"
