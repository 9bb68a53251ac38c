#!/usr/bin/env bash
# certificados.sh CARPETA: a test certificate authority, a code-signing certificate issued by it
# (firmante.pfx, password in clave.txt) and a time-stamping certificate with its key, so that
# signing and its time stamp work offline.
set -euo pipefail
carpeta=$1
mkdir -p "$carpeta"
cd "$carpeta"
dias=3650
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days $dias \
    -subj "/CN=Vendrasil CA de pruebas" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    2>/dev/null
emitir() { # nombre sujeto uso
    openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$2" 2>/dev/null
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' \
        "$3" > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days $dias \
        -extfile "$1.ext" -out "$1.pem" 2>/dev/null
}
emitir firmante "Vendrasil firmante de pruebas" codeSigning
emitir sello "Vendrasil sellado de pruebas" "critical,timeStamping"
printf 'clave de pruebas' > clave.txt
openssl pkcs12 -export -inkey firmante.key -in firmante.pem -certfile ca.pem \
    -passout file:clave.txt -out firmante.pfx
cat sello.pem ca.pem > sello-cadena.pem
