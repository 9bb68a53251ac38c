# opciones-normal.sh: sourced by the start script and the test script, which share build/normal.
# Every option that sets one build tree apart from another is named on each configure, because
# CMake keeps in its cache whatever the last configure said: so the start script never takes the
# tests away from the test script, and neither makes the other rebuild what it built.
# shellcheck disable=SC2034
OPCIONES_NORMAL=(-DVENDRASIL_ESTRICTO=ON -DVENDRASIL_SANITIZAR=OFF -DVENDRASIL_FUZZ=OFF
    -DVENDRASIL_PRUEBAS=ON -DVENDRASIL_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
