// Test entry point for widget and OpenGL tests: one QApplication for the run.
// Widget tests draw offscreen; OpenGL tests are built with VIREMO_TEST_GL and
// use the X server that the test script starts.
#include "testhome.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// Qt's platform plug-ins and fontconfig keep caches for the life of the
// process; only leaks that pass through our own code are worth reporting.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt5Core\nleak:libQt5Gui\nleak:libQt5Widgets\nleak:libqoffscreen\n"
           "leak:libqxcb\nleak:libfontconfig\nleak:libxcb\nleak:libX11\nleak:libGLX\n"
           "leak:libLLVM\nleak:dri\n";
}
#endif

#if defined(__SANITIZE_ADDRESS__) && defined(VIREMO_TEST_GL)
#include "gldriver.h"

#include <dlfcn.h>

// The software OpenGL driver is unloaded when the display closes; the leak
// check at exit would then report what the driver keeps from an unknown module
// that no suppression can name. Held loaded for the whole run, its memory
// stays reachable.
void keepGlDriverLoaded()
{
    dlopen(kSoftwareGlDriver, RTLD_NOW | RTLD_NODELETE);
}
#else
void keepGlDriverLoaded() {}
#endif

int main(int argc, char **argv)
{
    // Listing the tests (CTest does it at build time) needs no display.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    setUpTestHome();
    keepGlDriverLoaded();
#ifndef VIREMO_TEST_GL
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    tearDownTestHome();
    return rc;
}
