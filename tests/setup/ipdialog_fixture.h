#pragma once

// A fresh store, simulated board, PTP grandmaster and seams for each dialog
// test: modal dialogs are answered at once and recorded, file choosers give
// the names the test sets, and the host's addresses are a fixed list.

#include "qtprint.h"
#include <felmar_sim.h>

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

class IpDialogTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens a channel on the simulated board's IP back end (board type 1).
    void openIpBoard();
    void openBoard(uint32_t board);
    // The MCMD_SET_VALUE blocks of an identifier received since the last
    // clearJournal, oldest first.
    QList<MEDIACMD> sets(uint32_t valueId) const;
    QList<MEDIACMD> gets(uint32_t valueId) const;
    void clearJournal() { felmarSimJournalClear(); }

    // What each modal dialog showed (its title, then its texts), in order.
    QStringList modalTexts;
    // Answers of the modal dialogs; 0 (rejected) once they run out. A hook,
    // when set, runs with the dialog first and gives the answer itself.
    QList<int> modalAnswers;
    std::function<int(QDialog *)> modalHook;
    QString saveName;
    QString openName;
    QStringList hostAddresses{"127.0.0.1", "192.168.50.10"};
    QString tempDir;
};
