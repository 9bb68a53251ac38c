/*
 * Isolates the environment before GoogleTest starts and until the tests end.
 */
#include <gtest/gtest.h>

#include "pruebas/apoyo/apoyo.h"

int main(int argc, char** argv) {
    const pruebas::EntornoAislado aislado;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
