// Test entry point for code without widgets.
#include "testhome.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    setUpTestHome();
    testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    tearDownTestHome();
    return rc;
}
