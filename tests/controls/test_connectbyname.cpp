/*
 * Checks connectByName and disconnectByName on pairs of QTimers, with the signal and the method
 * given as SIGNAL()/SLOT() texts or as plain signatures. A table gives the expected result of each
 * call and whether it should leave a warning; the warning is looked for in the log file, which
 * logText reads back. A separate test undoes a plain connection.
 */
#include "connectbyname.h"

#include <zivereraz.h>
#include <zivereraz_test.h>

#include <QFile>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString logText()
{
    ErrLogClose();
    char path[KVOS_MAX_PATH] = {};
    zivTestLogPath(path, sizeof path);
    QFile file(QString::fromUtf8(path));
    // A log file that can't be opened reads as an empty text, which a row expecting no warning
    // accepts.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct ConnectCase {
    const char *name;
    const char *signal;
    const char *method;
    ConnectMissing missing;
    bool connected;
    bool logged;
};

// One contract for SIGNAL()/SLOT() texts and plain signatures: the receiver's
// method is a slot unless the text is SIGNAL()'s, and only a caller that
// allows a missing method goes unlogged.
TEST(ConnectByName, ConnectsDeclaredMethodsAndLogsOnlyWhatTheCallerExpects)
{
    const ConnectCase cases[] = {
        {"coded slot", SIGNAL(timeout()), SLOT(stop()), ConnectMissing::Log, true, false},
        {"plain slot", "timeout()", "stop()", ConnectMissing::Quiet, true, false},
        {"coded signal to signal", SIGNAL(objectNameChanged(QString)), SIGNAL(objectNameChanged(QString)),
         ConnectMissing::Log, true, false},
        {"plain text naming a signal", "objectNameChanged(QString)", "timeout()", ConnectMissing::Quiet, false,
         false},
        {"missing slot, quiet", "timeout()", "noSuchSlot()", ConnectMissing::Quiet, false, false},
        {"missing slot, logged", SIGNAL(timeout()), SLOT(noSuchSlot()), ConnectMissing::Log, false, true},
        {"arguments that do not fit", "timeout()", "setInterval(int)", ConnectMissing::Log, false, true},
    };
    for (const ConnectCase &c : cases) {
        // logText returns the whole file, so each row needs a fresh start: the warning of the
        // sixth row would otherwise satisfy the check of the seventh as well.
        zivTestReset();
        QTimer sender, receiver;
        EXPECT_EQ(connectByName(&sender, c.signal, &receiver, c.method, c.missing), c.connected) << c.name;
        EXPECT_EQ(logText().contains("WARNING(gen): Unable to connect"), c.logged) << c.name;
    }
}

TEST(ConnectByName, DisconnectUndoesAPlainConnection)
{
    QTimer sender, receiver;
    ASSERT_TRUE(connectByName(&sender, "timeout()", &receiver, "stop()", ConnectMissing::Quiet));
    EXPECT_TRUE(disconnectByName(&sender, "timeout()", &receiver, "stop()"));
    // The second call must return false, because the first one removed the only connection between
    // the two timers.
    EXPECT_FALSE(disconnectByName(&sender, "timeout()", &receiver, "stop()"));
}

} // namespace
