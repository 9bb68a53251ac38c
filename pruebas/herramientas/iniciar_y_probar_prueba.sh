#!/usr/bin/env bash
# The README's two commands in one clone, in either order and again: the test command always runs
# the whole suite and counts every test stage, and neither command rebuilds what the other built.
# The clone is the repository's scripts around a small stand-in project with the same options, a
# hub stand-in that saves its "picture" and exits, and a few tests, so every stage of the test
# command runs in seconds.
#   iniciar_y_probar_prueba.sh RAIZ_DEL_REPOSITORIO
set -uo pipefail
raiz=$1
falla() { echo "FALLA: $*" >&2; exit 1; }
trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT
export VENDRASIL_NUCLEOS=2 VENDRASIL_SEGUNDOS_FUZZ=1

# clon CARPETA: a fresh clone of the stand-in project.
clon() {
    local clon=$1
    mkdir -p "$clon/herramientas" "$clon/build/osslsigncode-2.5-4/usr/bin"
    cp "$raiz"/herramientas/*.sh "$raiz/.clang-format" "$clon/herramientas/"
    mv "$clon/herramientas/.clang-format" "$clon/"
    echo "# nada que instalar" > "$clon/herramientas/paquetes-debian.txt"
    # The signing stage's osslsigncode 2.5, as if fetched by an earlier run.
    printf '#!/bin/sh\necho "osslsigncode 2.5"\n' > "$clon/build/osslsigncode-2.5-4/usr/bin/osslsigncode"
    chmod +x "$clon/build/osslsigncode-2.5-4/usr/bin/osslsigncode"
    # The hub stand-in writes the picture named after --foto.
    cat > "$clon/nada.cpp" <<'CPP'
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--foto") {
        std::ofstream(argv[2]) << "foto\n";
    }
    return 0;
}
CPP
    cat > "$clon/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(Maqueta LANGUAGES CXX)
option(VENDRASIL_ESTRICTO "" OFF)
option(VENDRASIL_SANITIZAR "" OFF)
option(VENDRASIL_FUZZ "" OFF)
option(VENDRASIL_PRUEBAS "" ON)
option(VENDRASIL_BENCH "" ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
if(VENDRASIL_FUZZ)
    add_executable(fuzz_nada nada.cpp)
    return()
endif()
add_executable(Vendrasil_APP nada.cpp)
if(VENDRASIL_PRUEBAS)
    enable_testing()
    add_executable(pruebas_nada nada.cpp)
    foreach(prueba unidad_sola Firma_sola e2e_sola)
        add_test(NAME ${prueba} COMMAND pruebas_nada)
    endforeach()
    set_tests_properties(unidad_sola Firma_sola PROPERTIES LABELS unidad)
endif()
if(VENDRASIL_BENCH)
    add_executable(bench_nada nada.cpp)
endif()
CMAKE
}

# iniciar CLON REGISTRO: the start command in picture mode; it builds the hub and starts it.
iniciar() {
    rm -f "$1/foto.png"
    "$1/herramientas/iniciar.sh" --foto "$1/foto.png" > "$2" 2>&1 ||
        falla "la orden de inicio falló:
$(cat "$2")"
    [[ -f $1/foto.png ]] || falla "la orden de inicio no arrancó el hub"
}

# probar CLON REGISTRO: the test command; every stage ends well, and the count covers the whole
# suite in each test stage: three tests, the signing one and the two core ones.
probar() {
    "$1/herramientas/probar.sh" > "$2" 2>&1 || falla "la orden de pruebas falló:
$(cat "$2")"
    local cuentas
    cuentas=$(sed -n '/^== Resumen$/,$p' "$2" | grep -E 'passed, [0-9]+ failed$')
    [[ $cuentas == "  Pruebas: 3 passed, 0 failed
  Pruebas de firma con osslsigncode 2.5-4: 1 passed, 0 failed
  Pruebas con sanitizadores: 2 passed, 0 failed
Pruebas: 6 passed, 0 failed" ]] || falla "las pruebas no corrieron enteras:
$(cat "$2")"
}

# sin_recompilar REGISTRO: the build that the command ran found nothing to do.
sin_recompilar() {
    grep -q '^ninja: no work to do\.$' "$1" || falla "se recompiló lo ya compilado:
$(cat "$1")"
}

hub() { stat -c %y "$1/build/normal/bin/Vendrasil_APP"; }

# The README's order: start, test, then both again.
primero=$trabajo/inicio-primero
clon "$primero"
iniciar "$primero" "$trabajo/1-iniciar.txt"
antes=$(hub "$primero")
probar "$primero" "$trabajo/1-probar.txt"
[[ $(hub "$primero") == "$antes" ]] || falla "las pruebas recompilaron el hub"
iniciar "$primero" "$trabajo/1-iniciar-otra-vez.txt"
sin_recompilar "$trabajo/1-iniciar-otra-vez.txt"
probar "$primero" "$trabajo/1-probar-otra-vez.txt"
sed -n '/^== Compilación normal$/,/^== Pruebas$/p' "$trabajo/1-probar-otra-vez.txt" \
    > "$trabajo/1-compilacion.txt"
sin_recompilar "$trabajo/1-compilacion.txt"

# The other order, in a fresh clone: test, start, test.
segundo=$trabajo/pruebas-primero
clon "$segundo"
probar "$segundo" "$trabajo/2-probar.txt"
iniciar "$segundo" "$trabajo/2-iniciar.txt"
sin_recompilar "$trabajo/2-iniciar.txt"
probar "$segundo" "$trabajo/2-probar-otra-vez.txt"
echo "bien"
