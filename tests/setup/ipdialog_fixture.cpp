/*
 * Puts each dialog test on freshly reset simulators and points the shared seams at lambdas that
 * use the fixture's members, then undoes both. A test opens a channel through openBoard, drives
 * its dialog, and reads back from the simulator's journal, through sets and gets, what the board
 * received and answered.
 */
#include "ipdialog_fixture.h"

#include "ipseams.h"

#include <boardgateway.h>
#include <kvptp_sim.h>
#include <zivereraz_test.h>

#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> g_dir;

} // namespace

void IpDialogTest::SetUp()
{
    zivTestReset();
    felmarSimReset();
    kvptpSimReset();
    felmarSimSetJournalCapacity(100000);
    g_dChanInt = 0;
    g_dir = std::make_unique<QTemporaryDir>();
    tempDir = g_dir->path();
    IpSeams &s = ipSeams();
    // The text is recorded before any answer is chosen, as title, then text edits, then labels,
    // joined by "|". A hook's answer leaves modalAnswers untouched.
    s.runModal = [this](QDialog *dialog) {
        QString text = dialog->windowTitle();
        for (const QTextEdit *edit : dialog->findChildren<QTextEdit *>())
            text += "|" + edit->toPlainText();
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            text += "|" + label->text();
        modalTexts << text;
        if (modalHook)
            return modalHook(dialog);
        return modalAnswers.isEmpty() ? 0 : modalAnswers.takeFirst();
    };
    s.saveFileName = [this](QWidget *, const QString &, const QString &, const QString &) { return saveName; };
    s.openFileName = [this](QWidget *, const QString &, const QString &, const QString &) { return openName; };
    s.hostIPv4Addresses = [this] { return hostAddresses; };
    s.hostAllAddresses = [this] { return hostAddresses; };
    s.isHostAddress = [this](const QString &a) { return hostAddresses.contains(a); };
    s.openUrl = [](const QUrl &, const std::function<void()> &) {};
}

void IpDialogTest::TearDown()
{
    if (g_dChanInt)
        avClose(&g_dChanInt);
    g_dChanInt = 0;
    // The installed lambdas hold a pointer to this fixture, so they have to be replaced before
    // gtest destroys it.
    ipSeams() = desktopIpSeams();
    kvptpSimReset();
    felmarSimReset();
    zivTestReset();
    g_dir.reset();
}

void IpDialogTest::openBoard(uint32_t board)
{
    avSetActiveBoard(board);
    g_dChanInt = avOpen(1, 0xFF, 0, "", 0, 0, 0);
    // A failed ASSERT leaves this method only, not the calling test. Clearing the journal next
    // keeps the opening's own traffic out of sets and gets.
    ASSERT_NE(g_dChanInt, 0u);
    clearJournal();
}

void IpDialogTest::openIpBoard()
{
    openBoard(1);
}

QList<MEDIACMD> IpDialogTest::sets(uint32_t valueId) const
{
    QList<MEDIACMD> out;
    for (size_t i = 0; i < felmarSimJournalCount(); ++i) {
        FELMAR_SIM_BLOCK entry;
        if (felmarSimJournalEntry(i, &entry) == 0 && entry.received.valueId == valueId &&
            entry.received.command == MCMD_SET_VALUE)
            out << entry.received;
    }
    return out;
}

// Returns the answer half of each entry, where sets returns the received half.
QList<MEDIACMD> IpDialogTest::gets(uint32_t valueId) const
{
    QList<MEDIACMD> out;
    for (size_t i = 0; i < felmarSimJournalCount(); ++i) {
        FELMAR_SIM_BLOCK entry;
        if (felmarSimJournalEntry(i, &entry) == 0 && entry.received.valueId == valueId &&
            entry.received.command == MCMD_GET_VALUE)
            out << entry.answer;
    }
    return out;
}
