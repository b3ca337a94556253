#pragma once

// What the scope tests share: a stand-in main window with the slots the
// scope view connects to by name, and readers of the simulated board's
// journal.

#include <felmar_sim.h>
#include <mediacmd.h>

#include <QPoint>
#include <QWidget>

#include <vector>

class FakeMainWindow : public QWidget
{
    Q_OBJECT
public:
    int setupShown = 0;
    int frameSizes = 0;

public slots:
    void onData() {}
    void onScope() {}
    void onConfig() {}
    void onSetup() {}
    void onClose() {}
    void onFrameSize(long, long) { ++frameSizes; }
    void snapShot(int) {}
    void onLoadFrame() {}
    void onLoadFrameJpg() {}
    void showSetup() { ++setupShown; }

signals:
    void dataLineChanged(int line);
};

// Blocks the board received with MCMD_SET_VALUE, oldest first; valueId 0:
// every set.
std::vector<MEDIACMD> setsReceived(uint32_t valueId = 0);
// Every block received (gets and sets and transport commands).
std::vector<MEDIACMD> blocksReceived();
// A scripted answer of value (and value2, value3 when given).
void scriptValue(uint32_t valueId, int32_t value, int32_t value2 = -1, int32_t value3 = -1,
                 uint32_t words = FELMAR_SIM_VALUE);
