#pragma once

// A main window on the simulated board, in the test's own home: helpers to
// read what the board received, in process (the simulator's block journal)
// and through the journal file the program's users see.

#include <felmar_sim.h>

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class MainWindow;

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the journal file (it must exist before the first open).
    void enableJournalFile();
    QStringList journalFileLines() const;
    QString journalFilePath() const;
    // Builds the window; the store and settings are the test's to prepare.
    MainWindow &build();
    void destroy();

    // Blocks the board received since the last clear, oldest first.
    std::vector<FELMAR_SIM_BLOCK> blocks() const;
    // Value ids of the received blocks with that command, in order.
    std::vector<uint32_t> ids(uint32_t command) const;
    void scriptValue(uint32_t valueId, int32_t value);

    std::unique_ptr<MainWindow> m_window;
};
