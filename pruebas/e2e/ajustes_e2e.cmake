# Writes the build settings of the end-to-end hub: run with cmake -P, given ENTRADA (the template),
# SALIDA, CLAVE (a file holding the test public key in base64), HOST, PUERTO and VERSION. The
# institutional data stay those of the build, passed through unchanged.
file(READ ${CLAVE} VENDRASIL_CLAVE_PUBLICA_B64)
string(STRIP "${VENDRASIL_CLAVE_PUBLICA_B64}" VENDRASIL_CLAVE_PUBLICA_B64)
set(VENDRASIL_HOST_ACTUALIZACIONES ${HOST})
set(VENDRASIL_PUERTO_ACTUALIZACIONES ${PUERTO})
set(PROJECT_VERSION ${VERSION})
configure_file(${ENTRADA} ${SALIDA}.nuevo @ONLY)
# Rewritten only when it changed, so that a rebuild does not recompile the whole variant.
file(COPY_FILE ${SALIDA}.nuevo ${SALIDA} ONLY_IF_DIFFERENT)
