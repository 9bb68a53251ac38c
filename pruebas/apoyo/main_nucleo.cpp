#include <gtest/gtest.h>

#include "pruebas/apoyo/apoyo.h"

int main(int argc, char** argv) {
    pruebas::sin_proxies();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
