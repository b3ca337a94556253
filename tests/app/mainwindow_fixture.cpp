/*
 * Gives each test a freshly reset simulator, builds the window on demand and turns the simulator's
 * journal into containers a test can compare. SetUp has to run before build(), and TearDown
 * destroys the window before it resets the state beneath it.
 */
#include "mainwindow_fixture.h"

#include "boardgateway.h"
#include "mainwindow.h"
#include "viremoresources.h"

#include <pontel_sim.h>
#include <zivereraz_test.h>

#include <QFile>

void MainWindowTest::SetUp()
{
    initViremoResources();
    zivTestReset();
    felmarSimReset();
    felmarSimSetJournalCapacity(4096);
    g_dChanInt = 0;
}

void MainWindowTest::TearDown()
{
    destroy();
    felmarSimReset();
    zivTestReset();
}

QString MainWindowTest::journalFilePath() const
{
    char dir[KVOS_MAX_PATH] = {};
    zivStateDir(dir, sizeof dir);
    return QString::fromUtf8(dir) + "felmar-journal.txt";
}

void MainWindowTest::enableJournalFile()
{
    QFile file(journalFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The reset comes after the file exists, so that the next open finds it.
    felmarSimReset();
}

QStringList MainWindowTest::journalFileLines() const
{
    QFile file(journalFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

MainWindow &MainWindowTest::build()
{
    m_window = std::make_unique<MainWindow>(nullptr);
    return *m_window;
}

void MainWindowTest::destroy()
{
    m_window.reset();
}

std::vector<FELMAR_SIM_BLOCK> MainWindowTest::blocks() const
{
    // The count is taken once, so blocks that arrive during the copy are left for the next call.
    std::vector<FELMAR_SIM_BLOCK> out(felmarSimJournalCount());
    for (size_t i = 0; i < out.size(); ++i)
        felmarSimJournalEntry(i, &out[i]);
    return out;
}

std::vector<uint32_t> MainWindowTest::ids(uint32_t command) const
{
    std::vector<uint32_t> out;
    for (const FELMAR_SIM_BLOCK &b : blocks())
        if (b.received.command == command)
            out.push_back(b.received.valueId);
    return out;
}

void MainWindowTest::scriptValue(uint32_t valueId, int32_t value)
{
    FELMAR_SIM_ANSWER answer{};
    // Only the value is marked as scripted; the result is a whole block's byte count.
    answer.words = FELMAR_SIM_VALUE;
    answer.value = value;
    answer.result = MEDIACMD_BYTES;
    felmarSimSetAnswer(valueId, &answer);
}
