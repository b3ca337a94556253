// What the settings stores could not do, told in the window: once per cause,
// one notice after another.
#include "mainwindow_fixture.h"

#include "mainwindow.h"
#include "storenotices.h"

#include <zivereraz_test.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

#include <sys/stat.h>

namespace {

constexpr int kCeilingMs = 60000;

QString masterFile()
{
    char dir[KVOS_MAX_PATH] = {};
    kvOSGetConfigDir(dir, 0);
    return QString::fromUtf8(dir) + QStringLiteral("config.xml");
}

void writeGarbageMaster()
{
    QFile file(masterFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<kvconfig><key name=\"HKX\">cut");
}

// Changes a value and saves the store, with a full disk when asked; true
// when the save went through.
bool changeAndSave(bool fullDisk)
{
    zivTestFailSaves(fullDisk ? 1 : 0);
    uint32_t value = 0;
    kvCFGValueDword(KVCFG_SHARED, "HKX", "Changed", &value, KVCFG_READ);
    ++value;
    kvCFGValueDword(KVCFG_SHARED, "HKX", "Changed", &value, KVCFG_WRITE);
    return kvCFGSave(KVCFG_SHARED, nullptr, 0) == 0;
}

} // namespace

using StoreNoticesTest = MainWindowTest;

// Without a window, so that no board thread saves the store meanwhile.
TEST(StoreNotices, EachCauseIsToldOnceAndNoticesComeOneAfterAnother)
{
    zivTestReset();
    writeGarbageMaster();
    ASSERT_FALSE(kvCFGKeyExists(KVCFG_SHARED, "HKX\\Anything"));

    QStringList shown;
    StoreNotices notices([&](const QString &text) { shown << text; }, 1, nullptr);
    notices.poll();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Settings could not be read: kept as config.xml.corrupt-")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("; defaults in use"))) << shown[0].toStdString();

    // The same cause twice, then another: each once, in order.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(changeAndSave(true));
        notices.poll();
    }
    ASSERT_TRUE(changeAndSave(false));
    ASSERT_TRUE(QFile::setPermissions(masterFile(), QFile::ReadOwner));
    EXPECT_FALSE(changeAndSave(false));
    notices.poll();
    QFile::setPermissions(masterFile(), QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() >= 3; }, kCeilingMs)) << shown.join('|').toStdString();
    EXPECT_EQ(shown.mid(1), (QStringList{
                                QStringLiteral("Settings cannot be saved: config.xml: write failed (No space left on device)"),
                                QStringLiteral("Settings cannot be saved: config.xml: it is read-only"),
                            }));
}

TEST_F(StoreNoticesTest, ASaveTheStoreRefusesIsToldInTheWindow)
{
    MainWindow &window = build();
    window.show();
    // The start saves the store; then the user makes the file read-only.
    ASSERT_TRUE(QTest::qWaitFor([] { return QFile::exists(masterFile()); }, kCeilingMs));
    ASSERT_TRUE(QFile::setPermissions(masterFile(), QFile::ReadOwner));
    EXPECT_FALSE(changeAndSave(false));
    const QString text = QStringLiteral("Settings cannot be saved: config.xml: it is read-only");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (QLabel *label : window.findChildren<QLabel *>())
                if (label->isVisible() && label->text() == text)
                    return true;
            return false;
        },
        kCeilingMs));
    QFile::setPermissions(masterFile(), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(StoreNoticesTest, APresetIsNotWrittenOverAFifoOrThroughALinkToOne)
{
    MainWindow &window = build();
    const QString dir = QFileInfo(masterFile()).path();
    const QString fifo = dir + QStringLiteral("/preset.fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir + QStringLiteral("/linked.lay");
    ASSERT_TRUE(QFile::link(fifo, link));
    const struct {
        QString path;
        const char *refusal;
    } cases[] = {{fifo, "a FIFO"}, {link, "a link to a FIFO"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refusal);
        QByteArray path = c.path.toUtf8();
        window.SaveScopePreset(path.data());
        struct stat info{};
        ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
        // A long path is cut in the middle on screen; its start and end stay.
        const QString end = QFileInfo(c.path).fileName() + QStringLiteral(": ") + QString::fromLatin1(c.refusal);
        bool shown = false;
        for (QLabel *label : window.findChildren<QLabel *>())
            shown = shown || (label->text().startsWith(QStringLiteral("Preset not saved: /")) && label->text().endsWith(end));
        EXPECT_TRUE(shown) << end.toStdString();
    }
}
