// The Event Log viewer on an X server without a window manager, where no
// one but the program hands the keyboard to a window that opens.
#include "eventwidget.h"
#include "eventwindows.h"

#include "boardgateway.h"

#include <felmar.h>
#include <felmar_sim.h>
#include <mcvalues.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The viewer opened from the main window takes the keyboard at once: the
// Escape a user presses next (to the active window) closes it, not the
// main window's.
TEST(EventViewerFocus, OpensWithTheKeyboardSoEscapeClosesIt)
{
    zivTestReset();
    felmarSimReset();
    g_dChanInt = avOpen(1, 1, 0, nullptr, 0, 0, 0);
    ASSERT_NE(g_dChanInt, 0u);
    QTemporaryDir dir;
    const QString path = dir.filePath("events.csv");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Date,Code\nd,1\n");
    }
    // The board names the file as its running log.
    FELMAR_SIM_ANSWER answer{};
    answer.words = FELMAR_SIM_TEXT | FELMAR_SIM_VALUE | FELMAR_SIM_VALUE2;
    answer.value2 = 1;
    qstrncpy(answer.text, path.toUtf8().constData(), sizeof answer.text);
    answer.result = MEDIACMD_BYTES;
    felmarSimSetAnswer(MCV_EVENT_LOG_PATH, &answer);

    QWidget mainWindow;
    mainWindow.show();
    mainWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
    QEventView *view = nullptr;
    EventWindows windows(view, &mainWindow, nullptr);
    windows.open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    EXPECT_TRUE(QTest::qWaitForWindowActive(view));
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    delete view;
    avClose(&g_dChanInt);
    felmarSimReset();
    zivTestReset();
}

} // namespace
