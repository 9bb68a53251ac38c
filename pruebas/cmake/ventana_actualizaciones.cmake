# Installers of the window's update tests: a tool whose installer takes two seconds, and a hub
# whose program leaves a mark when its installer opens it again.
if(NOT COMMAND instalador_de_prueba)
    return()
endif()
instalador_de_prueba(brelo-lento PRODUCTO Brelo VERSION 2.1.0 GUION brelo-lento)
instalador_de_prueba(hub-reabre PRODUCTO Vendrasil VERSION 9.0.0 GUION hub-reabre)
