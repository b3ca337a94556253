// Test entry point for widget and OpenGL tests: one QApplication for the run.
// Widget tests draw offscreen; OpenGL tests are built with VIREMO_TEST_GL and
// use the X server that the test script starts.
#include "testhome.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    setUpTestHome();
#ifndef VIREMO_TEST_GL
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    tearDownTestHome();
    return rc;
}
