// Entry point of the hub: the catalogue window, or one of the command-line modes.
#include <iostream>

#include "hub/ui/arranque.h"

int main(int argc, char** argv) {
    return hub::ui::arranque::ejecutar(argc, argv, std::cout, std::cerr);
}
