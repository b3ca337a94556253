// The application settings file as users, dotfile managers and damage leave
// it: what may be written, what is left alone, what is set aside. A program
// of its own: the settings objects look at the file once per process.
#include "settingsfile.h"
#include "settingsvmo.h"
#include "testfiles.h"

#include <zivereraz_test.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives empty bytes, the same as an empty file, so a caller that
// cares about the difference has to check for existence itself.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An ASSERT in a helper leaves only the helper, so the calling test goes on after a failure here.
// Opening for writing empties an existing file, and the bytes are on disk by the return because
// the QFile closes as it goes out of scope.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

bool isFifo(const QString &path)
{
    // lstat does not follow links, so a link to a FIFO answers false here. Callers pass the path
    // at which the FIFO itself was made.
    struct stat info{};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// Finds a damaged file's copy by its name, such as Korvane.conf.corrupt- and some ending beside
// Korvane.conf. An empty string means that there is none.
QString asideOf(const QString &path)
{
    const QFileInfo file(path);
    const QStringList copies = file.dir().entryList({file.fileName() + QStringLiteral(".corrupt-*")}, QDir::Files);
    return copies.isEmpty() ? QString() : file.dir().filePath(copies.first());
}

} // namespace

TEST(SettingsFile, OnlyARegularFileOfTheUserIsWrittenAndDamagedOnesAreSetAside)
{
    enum Made { Nothing, Text, LinkToText, Fifo, LinkToFifo, Folder, LinkToFolder, Dangling, LinkToDevice };
    // The length is given because the fifth byte is a NUL: without it the array would end after
    // four bytes and the comparison with the copy would cover less than was meant.
    const QByteArray random("\x8f\x02\xfe\x11\x00\xc3(\x9a\x01\x7f", 10);
    // An empty refusal means that the file may be written, and an empty damage means that its text
    // was found whole. No row has both, and the text is used only by the rows that write a regular
    // file.
    const struct {
        const char *what;
        Made made;
        QByteArray text;
        const char *refusal;
        const char *damage;
    } cases[] = {
        {"missing", Nothing, {}, "", ""},
        {"settings text", Text, "[General]\nboard=0\nposition=@Rect(0 0 800 600)\n; note\n\n[quadrants]\ncount_quad=6",
         "", ""},
        {"a link to the user's file", LinkToText, "[General]\nfullscreen=false\n", "", ""},
        {"a FIFO", Fifo, {}, "a FIFO", ""},
        {"a link to a FIFO", LinkToFifo, {}, "a link to a FIFO", ""},
        {"a folder", Folder, {}, "a folder", ""},
        {"a link to a folder", LinkToFolder, {}, "a link to a folder", ""},
        {"a link to nothing", Dangling, {}, "a link to nothing", ""},
        {"a link to a device", LinkToDevice, {}, "a link to a character device", ""},
        {"random bytes", Text, random, "", "bytes that are no text"},
        {"cut short in a value", Text, "[General]\nboard=0\nposition=@Rect(0 0 8", "", "a value cut short"},
        {"cut short in a key", Text, "[General]\nboard=0\nfullscr", "", "a line that is no setting"},
        {"cut short in a group", Text, "[General]\nboard=0\n[quadr", "", "a group name cut short"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row keeps a copy set aside by one row from being found by asideOf
        // in the next.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Korvane.conf"));
        const QString target = dir.filePath(QStringLiteral("target"));
        const QByteArray local = QFile::encodeName(target);
        // This makes the file itself or, for the link rows, only what the link will point at. A
        // dangling link needs no target, and the device link uses one that the system already has.
        switch (c.made) {
        case Nothing: break;
        case Text: writeBytes(path, c.text); break;
        case LinkToText: writeBytes(target, c.text); break;
        case Fifo: ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
        case LinkToFifo: ASSERT_EQ(mkfifo(local.constData(), 0600), 0); break;
        case Folder: ASSERT_TRUE(QDir().mkdir(path)); break;
        case LinkToFolder: ASSERT_TRUE(QDir().mkdir(target)); break;
        case Dangling: break;
        case LinkToDevice: break;
        }
        // The link comes after its target has been made. In the dangling row the same call leaves
        // a link whose target does not exist.
        if (c.made == LinkToText || c.made == LinkToFifo || c.made == LinkToFolder || c.made == Dangling) {
            ASSERT_TRUE(QFile::link(target, path));
        }
        if (c.made == LinkToDevice) {
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path));
        }

        const SettingsFileVerdict verdict = examineSettingsFile(path);
        EXPECT_EQ(verdict.refusal, QString::fromLatin1(c.refusal));
        EXPECT_EQ(verdict.damage, QString::fromLatin1(c.damage));
        // Damage means a move, not a deletion: the old name is free again and the copy holds the
        // same bytes. In the other rows nothing may be renamed, whether the file was accepted or
        // refused.
        if (*c.damage) {
            EXPECT_EQ(verdict.aside, asideOf(path));
            EXPECT_EQ(bytesOf(verdict.aside), c.text);
            EXPECT_FALSE(QFileInfo::exists(path));
        } else {
            EXPECT_TRUE(verdict.aside.isEmpty());
            EXPECT_TRUE(asideOf(path).isEmpty());
        }
        // The verdict must come from looking at the FIFO, without replacing it by a regular file
        // through the link.
        if (c.made == LinkToFifo) {
            EXPECT_TRUE(isFifo(target));
        }
    }
}

// The first settings of this process: the file is a link to a FIFO.
TEST(SettingsFile, ARunWhoseFileIsALinkToAFifoKeepsItsSettingsInMemoryAndLeavesTheFifo)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(QDir().mkpath(config));
    const QString fifo = config + QStringLiteral("/elsewhere.fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, config + QStringLiteral("/Korvane.conf")));

    // Nothing is stored yet, so the default 3 comes back. After the set below, the same call with
    // the same default has to give 5, which can then only come from memory.
    EXPECT_EQ(intViremo(QStringLiteral("AutoFollowInput"), 3), 3);
    setIntViremo(QStringLiteral("AutoFollowInput"), 5);
    {
        // The block ends this object's life before the value is read through a new one, so the
        // value has to outlast the object that set it.
        QSettingsVmo settings;
        settings.setValue(QStringLiteral("board"), 0);
        settings.sync();
    }
    EXPECT_EQ(intViremo(QStringLiteral("AutoFollowInput"), 3), 5);
    EXPECT_EQ(QSettingsVmo().value(QStringLiteral("board")).toInt(), 0);
    EXPECT_TRUE(isFifo(fifo));
    // The link must still point at the FIFO: a save that renamed a new file over the link would
    // have replaced it.
    EXPECT_EQ(QFileInfo(config + QStringLiteral("/Korvane.conf")).symLinkTarget(), fifo);
    // The list holds one entry although several saves were tried.
    EXPECT_EQ(settingsFileProblems(),
              QStringList{QStringLiteral("Settings cannot be saved: Korvane.conf is a link to a FIFO")});
}

// What is put in place of the settings file during a run. Each case is a
// run of its own: the settings objects look at the file once per process.
struct PutInPlace {
    // Besides naming the case in messages, this text selects in the test body what is made, so its
    // wording has to match the comparisons there.
    const char *what;
    const char *kind; // what the notice calls it
};

// The test framework finds this function through the type's namespace and uses it to name the
// parameter in its output, where it would otherwise print the raw bytes of the struct.
void PrintTo(const PutInPlace &c, std::ostream *os)
{
    *os << c.what;
}

class SettingsFileDuringTheRun : public testing::TestWithParam<PutInPlace> {};

// No save of the run writes through what took the file's place: it stays
// as it was, the run keeps its settings in memory and says so once.
TEST_P(SettingsFileDuringTheRun, IsLeftAloneAndTheRunKeepsItsSettingsInMemory)
{
    // A save that waited on a FIFO would hang the run: this ends it.
    alarm(120);
    // A message handler is a plain function pointer, so the lambda can capture nothing. It can
    // reach the list only because the list is static.
    static QStringList warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { warnings << text; });
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(QDir().mkpath(config));
    const QString file = config + QStringLiteral("/Korvane.conf"), target = config + QStringLiteral("/elsewhere");
    const QByteArray local = QFile::encodeName(file), targetLocal = QFile::encodeName(target);
    writeBytes(file, "[Settings]\nAutoFollowInput=3\n");

    // The stored 3 and not the default 1 proves that the file was read. The save of 5 then proves
    // that this run could write it, so the later refusal comes from what took its place.
    EXPECT_EQ(intViremo(QStringLiteral("AutoFollowInput"), 1), 3);
    setIntViremo(QStringLiteral("AutoFollowInput"), 5);
    EXPECT_TRUE(bytesOf(file).contains("AutoFollowInput=5"));

    const std::string what = GetParam().what;
    // The name has to be free before anything else can be made there, since mkfifo, mkdir and
    // symlink all fail on an existing name.
    ASSERT_EQ(unlink(local.constData()), 0);
    if (what == "a link to a FIFO" || what == "a FIFO") {
        // The plain FIFO takes the settings file's own name, while the linked one is made at the
        // target and reached through the link created below.
        ASSERT_EQ(mkfifo((what == "a FIFO" ? local : targetLocal).constData(), 0600), 0);
    }
    if (what == "a link to a socket")
        makeSocket(targetLocal.toStdString());
    if (what == "a folder") {
        ASSERT_EQ(mkdir(local.constData(), 0700), 0);
    }
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with "a link".
    if (what.rfind("a link", 0) == 0) {
        ASSERT_EQ(symlink(targetLocal.constData(), local.constData()), 0);
    }
    // A reader on a FIFO: a save that opened it for writing would neither
    // wait nor fail, and what it wrote would be read below.
    const int reader = open(local.constData(), O_RDONLY | O_NONBLOCK);
    const NameAndTarget before = standing(local.toStdString(), targetLocal.toStdString());
    // A mode of 0 would mean that nothing was found at the name, and comparing two such results
    // later would prove nothing.
    ASSERT_NE(before.name.st_mode, 0u);

    // Three saves follow by different ways: the setter, the end of a settings object's life, and
    // an explicit sync. Each has to notice what now stands at the path.
    setIntViremo(QStringLiteral("AutoFollowInput"), 7);
    {
        QSettingsVmo settings;
        settings.setValue(QStringLiteral("board"), 2);
    }
    {
        QSettingsVmo settings;
        settings.setValue(QStringLiteral("fullscreen"), true);
        settings.sync();
    }

    expectLeftAlone(before, standing(local.toStdString(), targetLocal.toStdString()), reader);
    if (reader >= 0)
        close(reader);
    // Nothing beside it either: no lock or half-written file of a save.
    QStringList expected{QStringLiteral("Korvane.conf")};
    if (what.rfind("a link", 0) == 0)
        expected << QStringLiteral("elsewhere");
    // QDir::System is needed to list FIFOs and sockets, which are left out otherwise. The name
    // order is case-sensitive, so the capital K of Korvane.conf comes before elsewhere.
    EXPECT_EQ(QDir(config).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name), expected);

    // 7 was set after the swap and cannot be in any file, so it proves that the values live on in
    // memory.
    EXPECT_EQ(intViremo(QStringLiteral("AutoFollowInput"), 1), 7);
    EXPECT_EQ(QSettingsVmo().value(QStringLiteral("board")).toInt(), 2);
    const QString notice = QStringLiteral("Settings cannot be saved: Korvane.conf is ") + GetParam().kind;
    EXPECT_EQ(settingsFileProblems(), QStringList{notice});
    // Only one warning may name what took the place, although more than one save was tried, so
    // repeated saves do not fill the log.
    EXPECT_EQ(warnings.filter(QStringLiteral("is now ") + GetParam().kind).size(), 1) << warnings.join('\n').toStdString();
    // The earlier handler is put back before the test ends, and the alarm is then cancelled so
    // that it cannot end the process later.
    qInstallMessageHandler(previous);
    alarm(0);
}

// Both texts are the same in each case: the first selects the setup and the second is looked for
// in the notice and in the warning.
INSTANTIATE_TEST_SUITE_P(PutInPlace, SettingsFileDuringTheRun,
                         testing::Values(PutInPlace{"a link to a FIFO", "a link to a FIFO"},
                                         PutInPlace{"a FIFO", "a FIFO"}, PutInPlace{"a folder", "a folder"},
                                         PutInPlace{"a link to a socket", "a link to a socket"}));

// A save cut short (a full disk, a size limit, a kill) leaves the previous
// file whole, and through a link the link stays and its target is saved.
TEST(SettingsFile, ASaveCutShortLeavesThePreviousFileAndALinkStaysALink)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(QDir().mkpath(config));
    const QString file = config + QStringLiteral("/Korvane.conf"), target = config + QStringLiteral("/dotfiles.conf");
    writeBytes(target, "[Settings]\nAutoFollowInput=3\n");
    // The link's target is relative, so it counts from the link's folder and not from the working
    // directory. A save that resolved it in any other way would miss dotfiles.conf.
    ASSERT_EQ(symlink("dotfiles.conf", QFile::encodeName(file).constData()), 0);
    EXPECT_EQ(intViremo(QStringLiteral("AutoFollowInput"), 1), 3);

    // Makes one save fail. The save of 5 meets the failure and leaves 3 in the file, and the save
    // of 6 after it goes through.
    zivTestFailSaves(1);
    setIntViremo(QStringLiteral("AutoFollowInput"), 5);
    EXPECT_EQ(bytesOf(target), QByteArray("[Settings]\nAutoFollowInput=3\n"));
    // The listing shows that the failed save left no partial file behind under a visible name.
    EXPECT_EQ(QDir(config).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("Korvane.conf"), QStringLiteral("dotfiles.conf")}));

    setIntViremo(QStringLiteral("AutoFollowInput"), 6);
    EXPECT_TRUE(bytesOf(target).contains("AutoFollowInput=6")) << bytesOf(target).toStdString();
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    // A single failed save is not kept as a standing problem once a later one has succeeded.
    EXPECT_TRUE(settingsFileProblems().isEmpty());
}

// A change another program makes to the file during the run is kept: the
// run lays its own changes over it.
TEST(SettingsFile, AnOutsideChangeDuringTheRunIsKeptUnderTheRunsOwn)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(QDir().mkpath(config));
    const QString file = config + QStringLiteral("/Korvane.conf");
    writeBytes(file, "[Settings]\nAutoFollowInput=3\n");
    // This read comes before the outside write, so the run already holds the older contents when
    // the file changes.
    EXPECT_EQ(intViremo(QStringLiteral("AutoFollowInput"), 1), 3);
    writeBytes(file, "[Settings]\nAutoFollowInput=3\nfromOutside=4\n");
    setIntViremo(QStringLiteral("AutoFollowInput"), 5);
    // Both lines must be there: writing back only what the run had read would lose fromOutside,
    // and taking only the file's state would lose the 5.
    const QByteArray text = bytesOf(file);
    EXPECT_TRUE(text.contains("AutoFollowInput=5")) << text.toStdString();
    EXPECT_TRUE(text.contains("fromOutside=4")) << text.toStdString();
    // The outside key is also visible to the run's own settings, not just kept in the file.
    EXPECT_EQ(QSettingsVmo().value(QStringLiteral("Settings/fromOutside")).toInt(), 4);
}

TEST(SettingsFile, AYesOrNoOfTheWrongKindIsLoggedAndGivesTheDefault)
{
    static QStringList warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { warnings << text; });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file of its own in INI format keeps these values apart from the application's settings.
    QSettings settings(dir.filePath(QStringLiteral("kinds.conf")), QSettings::IniFormat);
    // Only true, false, 1 and 0 count as yes or no here. "maybe" appears with both defaults to
    // show that the default decides, since Qt's own conversion would read that text as true. A
    // missing key gives the default without a warning.
    const struct {
        const char *stored; // nullptr: missing
        bool defaultValue;
        bool read;
        bool logged;
    } cases[] = {
        {"true", false, true, false}, {"false", true, false, false}, {"1", false, true, false},
        {"0", true, false, false},    {nullptr, true, true, false},  {"maybe", false, false, true},
        {"maybe", true, true, true},  {"2", false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        // The list is emptied for each row, so that the first warning looked at below belongs to
        // this row.
        warnings.clear();
        if (c.stored)
            settings.setValue(QStringLiteral("fullscreen"), QString::fromLatin1(c.stored));
        else
            settings.remove(QStringLiteral("fullscreen"));
        EXPECT_EQ(storedBool(settings, QStringLiteral("fullscreen"), c.defaultValue), c.read);
        EXPECT_EQ(!warnings.isEmpty() && warnings.first().contains(QStringLiteral("\"fullscreen\" holds")), c.logged)
            << warnings.join('|').toStdString();
    }
    // Later messages must not go on landing in this test's list.
    qInstallMessageHandler(previous);
}
