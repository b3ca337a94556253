// The web page's opener, watched for a browser: a failing or missing opener
// and an opener after which no window of another program appears are told
// once; a new window, or a window system that cannot be asked with an
// opener that succeeded, are not. The wait is the test's: it calls timeUp()
// where the timer would, the timer itself being hours long.
#include "browseropen.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

constexpr int kNeverMs = 4 * 3600 * 1000;

// An opener that writes the address it got, then ends with `code`, or
// stays (a browser in the foreground) when code is negative. The address is
// written under another name and renamed, so the test never finds the file
// made but not yet written.
QString opener(const QTemporaryDir &dir, int code)
{
    const QString path = dir.filePath(QStringLiteral("opener%1").arg(code < 0 ? QString("-stays") : QString::number(code)));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const QString end = code < 0 ? QStringLiteral("exec sleep 600") : QStringLiteral("exit %1").arg(code);
    file.write(QStringLiteral("#!/bin/sh\necho \"$1\" > \"%1.writing\"\nmv \"%1.writing\" \"%1.asked\"\n%2\n")
                   .arg(path, end)
                   .toUtf8());
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

} // namespace

TEST(BrowserOpen, TellsOnceWhenNoBrowserCameOfTheOpener)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QUrl url("http://192.168.50.10:1080");
    const struct {
        const char *what;
        int code;             // the opener's end; negative: it stays
        bool missing;         // no such opener
        bool windowSystem;    // the windows can be asked
        bool windowAppears;   // a window of another program appears before the time is up
        bool told;
    } cases[] = {
        {"no opener", 0, true, true, false, true},
        {"the opener fails (a browser refusing to run)", 4, false, true, false, true},
        {"the opener hands the address on, no window", 0, false, true, false, true},
        {"the opener hands the address on, a window", 0, false, true, true, false},
        {"a browser in the foreground, no window", -1, false, true, false, true},
        {"a browser in the foreground with a window", -1, false, true, true, false},
        {"the opener fails where windows cannot be asked", 4, false, false, false, true},
        {"the opener succeeds where windows cannot be asked", 0, false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QSet<quint32> windows{11, 12};
        const BrowserOpen::WindowList list = [&]() -> std::optional<QSet<quint32>> {
            if (!c.windowSystem)
                return std::nullopt;
            return windows;
        };
        const QString program = c.missing ? dir.filePath("no-such-opener") : opener(dir, c.code);
        int told = 0;
        // Owns the opener: a browser left in the foreground ends with it.
        QObject owner;
        QPointer<BrowserOpen> watch = new BrowserOpen(program, url, kNeverMs, list, [&] { ++told; }, &owner);
        if (!c.missing) {
            // The opener has the address.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(program + ".asked"); }, 20000));
            QFile asked(program + ".asked");
            ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
            EXPECT_EQ(asked.readAll().trimmed(), url.toString().toUtf8());
            asked.remove();
        }
        if (c.code > 0 || c.missing) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return told > 0; }, 20000)) << "the failure came without the wait";
        }
        if (c.windowAppears)
            windows.insert(13);
        if (watch)
            watch->timeUp();
        QCoreApplication::processEvents();
        EXPECT_EQ(told, c.told ? 1 : 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watch.isNull()) << "the watch stays after it decided";
    }
}
