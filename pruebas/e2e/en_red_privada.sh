#!/bin/sh
# en_red_privada.sh PROGRAMA [ARGUMENTOS...]
# Runs a test program in a network namespace of its own whose one interface, loopback, is up: the
# fixed port it serves on is then its own, whatever another test run on this machine serves.
exec unshare --net sh -c 'ip link set lo up && exec "$@"' en_red_privada "$@"
