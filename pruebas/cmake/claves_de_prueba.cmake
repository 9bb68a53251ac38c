# An Ed25519 key pair for tests, generated when the tests are built: no private key is ever
# committed, and production builds carry only the maker's public key.
#
# What other fragments and tests use:
#   target claves_de_prueba          build it first: add_dependencies(<target> claves_de_prueba)
#   VENDRASIL_PRUEBA_CLAVE_PRIVADA   the private key, a PEM file, for firmar-manifiesto --clave
#   VENDRASIL_PRUEBA_CLAVE_PUBLICA   a file holding the public key in base64 (44 characters), to
#                                    pass to the readers that take a key, or to configure a build
#                                    tree of its own with -DVENDRASIL_CLAVE_PUBLICA_B64=...
# The two paths are also the properties CLAVE_PRIVADA and CLAVE_PUBLICA of the target, for
# fragments that sort before this one: $<TARGET_PROPERTY:claves_de_prueba,CLAVE_PRIVADA>.
# The test programs of vendrasil_comun and hub_nucleo get the folder as VENDRASIL_PRUEBA_CLAVES
# and link the signing library (firmante).
set(VENDRASIL_PRUEBA_CLAVES ${CMAKE_BINARY_DIR}/prueba/claves)
set(VENDRASIL_PRUEBA_CLAVE_PRIVADA ${VENDRASIL_PRUEBA_CLAVES}/ed25519.pem)
set(VENDRASIL_PRUEBA_CLAVE_PUBLICA ${VENDRASIL_PRUEBA_CLAVES}/ed25519.pub.b64)
find_program(OPENSSL_PROGRAMA openssl REQUIRED)

add_custom_command(
    OUTPUT ${VENDRASIL_PRUEBA_CLAVE_PRIVADA} ${VENDRASIL_PRUEBA_CLAVE_PUBLICA}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VENDRASIL_PRUEBA_CLAVES}
    COMMAND ${OPENSSL_PROGRAMA} genpkey -algorithm ed25519 -out ${VENDRASIL_PRUEBA_CLAVE_PRIVADA}
    # The raw public key is the last 32 bytes of its DER form.
    COMMAND sh -c "'${OPENSSL_PROGRAMA}' pkey -in '${VENDRASIL_PRUEBA_CLAVE_PRIVADA}' -pubout -outform DER | tail -c 32 | base64 -w0 > '${VENDRASIL_PRUEBA_CLAVE_PUBLICA}'"
    COMMENT "Generando el par de claves Ed25519 de prueba"
    VERBATIM)

# One signature made by OpenSSL alone over canonical bytes written by hand, so that the signing
# side and the verifier cannot share a fault unseen.
set(canonico ${CMAKE_SOURCE_DIR}/pruebas/fixtures/sobre/contenido_canonico.json)
add_custom_command(
    OUTPUT ${VENDRASIL_PRUEBA_CLAVES}/firma_openssl.bin
    COMMAND ${OPENSSL_PROGRAMA} pkeyutl -sign -rawin -inkey ${VENDRASIL_PRUEBA_CLAVE_PRIVADA}
            -in ${canonico} -out ${VENDRASIL_PRUEBA_CLAVES}/firma_openssl.bin
    DEPENDS ${VENDRASIL_PRUEBA_CLAVE_PRIVADA} ${canonico}
    COMMENT "Firmando el vector independiente con openssl pkeyutl"
    VERBATIM)

add_custom_target(claves_de_prueba
    DEPENDS ${VENDRASIL_PRUEBA_CLAVE_PRIVADA} ${VENDRASIL_PRUEBA_CLAVE_PUBLICA}
            ${VENDRASIL_PRUEBA_CLAVES}/firma_openssl.bin)
set_target_properties(claves_de_prueba PROPERTIES
    CLAVE_PRIVADA ${VENDRASIL_PRUEBA_CLAVE_PRIVADA}
    CLAVE_PUBLICA ${VENDRASIL_PRUEBA_CLAVE_PUBLICA})

foreach(programa pruebas_vendrasil_comun pruebas_hub_nucleo)
    if(TARGET ${programa})
        add_dependencies(${programa} claves_de_prueba)
        target_compile_definitions(${programa} PRIVATE
            VENDRASIL_PRUEBA_CLAVES="${VENDRASIL_PRUEBA_CLAVES}"
            VENDRASIL_FIXTURES="${CMAKE_SOURCE_DIR}/pruebas/fixtures")
        target_link_libraries(${programa} PRIVATE firmante)
    endif()
endforeach()

# The signing tool is checked as its users run it.
if(TARGET pruebas_hub_nucleo)
    add_dependencies(pruebas_hub_nucleo firmar-manifiesto)
    target_compile_definitions(pruebas_hub_nucleo PRIVATE
        VENDRASIL_FIRMAR_MANIFIESTO="$<TARGET_FILE:firmar-manifiesto>")
endif()
