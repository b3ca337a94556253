// The front-panel thread. It owns the serial panel for the main window's
// life; with the panel disabled in the store it ends at once.
#include "main_fpanel.h"

#include "mainwindow.h"

#include <zivereraz.h>

#include <QThread>

namespace {

constexpr uint32_t kDisabled = 0xFFFFFFFFu;  // exit code -1
constexpr unsigned long kPollMs = 10;
const char *const kPanelKey = "HKX\\Panel";

// A missing value is stored with its default at once.
uint32_t panelValue(const char *name, uint32_t defaultValue)
{
    uint32_t value = defaultValue;
    if (kvCFGValueDword(KVCFG_SHARED, kPanelKey, name, &value, KVCFG_READ) != 0) {
        value = defaultValue;
        kvCFGValueDword(KVCFG_SHARED, kPanelKey, name, &value, KVCFG_WRITE);
    }
    return value;
}

} // namespace

uint32_t fpanelCallThread(void *mainWindow)
{
    return mainWindow ? static_cast<MainWindow *>(mainWindow)->fpanelThread() : kDisabled;
}

uint32_t MainWindow::fpanelThread()
{
    if (panelValue("Enabled", 0) == 0)
        return kDisabled;
    // The serial panel comes with the remote-control subsystem; until then
    // the thread only keeps its place until the window lets it go.
    while (m_fpanelRunning)
        QThread::msleep(kPollMs);
    return 0;
}

int MainWindow::fpanleSetDefaultScreen(unsigned int)
{
    return -1;
}
