// Start-up rules as functions on a temporary store: the command line, the
// snapshot of the board layer's values, the board-type open table and the
// UI-stream settings.
#include "boardchannel.h"
#include "debuglog.h"
#include "startup.h"
#include "uistreamconfig.h"

#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

namespace {

// Takes the arguments by value because argv points into these strings, which must stay alive and
// writable during the call.
CommandLine parse(std::vector<std::string> args)
{
    // The program name goes in before any pointer is taken: an insert can move the strings and
    // leave earlier pointers dangling.
    args.insert(args.begin(), "viremo");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    // The array ends with a null pointer as main's does; the count passed on leaves it out.
    argv.push_back(nullptr);
    return parseCommandLine(int(args.size()), argv.data());
}

class Store : public ::testing::Test
{
protected:
    // Each case starts from an empty store, also when the cases share a run.
    void SetUp() override
    {
        // The reset and the file removal are both needed: a config.xml left by an earlier case
        // would otherwise be there to load. The file name is appended directly, so the directory
        // text must bring its own trailing separator.
        zivTestReset();
        char dir[KVOS_MAX_PATH] = {};
        kvOSGetConfigDir(dir, 0);
        QFile::remove(QString::fromUtf8(dir) + "config.xml");
    }
    void TearDown() override { zivTestReset(); }

    // Keeps a missing value apart from a stored 0: a failed read gives nullopt, a successful one
    // the number.
    std::optional<uint32_t> dword(const char *key, const char *name)
    {
        uint32_t value = 0;
        if (kvCFGValueDword(KVCFG_SHARED, key, name, &value, KVCFG_READ) != 0)
            return std::nullopt;
        return value;
    }
    void set(const char *key, const char *name, uint32_t value)
    {
        // The same call reads and writes through a pointer, so the address of the local copy is
        // passed even for a write.
        kvCFGValueDword(KVCFG_SHARED, key, name, &value, KVCFG_WRITE);
    }
};

const char kInternal[] = "HKX\\Internal0";
const char kUnc[] = "HKX\\Advanced\\HKXUNC";
const char kAvHal[] = "HKX\\Advanced\\AvHAL";

} // namespace

TEST(CommandLine, ReadsEachArgumentByItsFirstCharacters)
{
    // A preset of nullopt means none may be reported. Only the start of an option counts, so
    // "-print" acts as "-p". Case matters for the preset, where "-P" is ignored, but not for "-F".
    // With several presets the last complete pair wins.
    struct Case {
        std::vector<std::string> args;
        bool fullscreen, maximized;
        std::optional<std::string> preset;
    } cases[] = {
        {{}, false, false, std::nullopt},
        {{"-fullscreen"}, true, false, std::nullopt},
        {{"-F"}, true, false, std::nullopt},
        {{"-maximise", "-s"}, false, true, std::nullopt},
        {{"-p", "/a.lay"}, false, false, "/a.lay"},
        {{"-print", "/b.lay"}, false, false, "/b.lay"},
        {{"-p", "/a.lay", "-p", "/b.lay"}, false, false, "/b.lay"},
        {{"-P", "/a.lay"}, false, false, std::nullopt},
        {{"Vector", "hello", "-x"}, false, false, std::nullopt},
        // "-p" as the last argument has nothing to load: it is ignored.
        {{"-f", "-p"}, true, false, std::nullopt},
        {{"-p", "/a.lay", "-p"}, false, false, "/a.lay"},
    };
    for (const Case &c : cases) {
        const CommandLine line = parse(c.args);
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(line.fullscreen, c.fullscreen);
        EXPECT_EQ(line.maximized, c.maximized);
        EXPECT_EQ(line.hasPreset, c.preset.has_value());
        // The preset text is compared only where one is expected; for the other rows hasPreset
        // being false is the whole check.
        if (c.preset) {
            EXPECT_EQ(line.preset, *c.preset);
        }
    }
}

// Follows four values through the whole run: stored, forced by the two snapshot steps, then
// restored. LimitSDI goes 2, 0, 2. ShowVITCLines is the exception to the zeros: it is forced to 1
// and returns to 0.
TEST_F(Store, ForcedValuesReadZeroWhileRunningAndComeBackAtExit)
{
    set(kUnc, "LimitSDI", 2);
    set(kUnc, "Dither8Bit", 1);
    set(kAvHal, "ShowVITCLines", 0);
    set(kInternal, "VerticalBlankSaveRawData", 5);

    StartupSnapshot snapshot;
    snapshotBeforeApplication(snapshot, KVCFG_SHARED);
    snapshotAfterCommandLine(snapshot, KVCFG_SHARED);
    EXPECT_EQ(dword(kUnc, "LimitSDI"), 0u);
    EXPECT_EQ(dword(kUnc, "Dither8Bit"), 0u);
    EXPECT_EQ(dword(kAvHal, "ShowVITCLines"), 1u);
    EXPECT_EQ(dword(kInternal, "VerticalBlankSaveRawData"), 0u);

    // Needs the same snapshot object that the two earlier steps filled, since the store itself now
    // holds the forced values.
    writeBackSnapshot(snapshot, KVCFG_SHARED);
    EXPECT_EQ(dword(kUnc, "LimitSDI"), 2u);
    EXPECT_EQ(dword(kUnc, "Dither8Bit"), 1u);
    EXPECT_EQ(dword(kAvHal, "ShowVITCLines"), 0u);
    EXPECT_EQ(dword(kInternal, "VerticalBlankSaveRawData"), 5u);
    // This case never stored these two values, yet they are present after the write-back, as 1 and
    // 0.
    EXPECT_EQ(dword("HKX\\Advanced\\VGA", "DisableFullScreenXO"), 1u);
    EXPECT_EQ(dword("HKX\\Advanced\\MediaFile", "DisableProcBits"), 0u);
}

// Runs all three snapshot steps on an empty store. Reading a missing input value must not turn it
// into a stored 0, which later readers could not tell from a real choice.
TEST_F(Store, AnAbsentInputKeyStaysAbsent)
{
    StartupSnapshot snapshot;
    snapshotBeforeApplication(snapshot, KVCFG_SHARED);
    snapshotAfterCommandLine(snapshot, KVCFG_SHARED);
    writeBackSnapshot(snapshot, KVCFG_SHARED);
    for (const char *name : {"AlphaChromaSource", "AudioBits", "AudioChannels", "Bits", "Compression",
                             "CurrentInput", "TCSource", "TCType", "ForceHalfRate", "SignalFormat",
                             "VideoChannels", "VideoInputCurrent", "VideoLinkMethod",
                             "VideoOutputCurrent"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(dword(kInternal, name).has_value());
    }
    uint32_t size = 0;
    // No buffer is passed because only the result matters: -1 for the missing string, where a
    // successful read gives 0.
    EXPECT_EQ(kvCFGValueString(KVCFG_SHARED, kInternal, "DefStreamExt", nullptr, &size, KVCFG_READ), -1);
    // Defaults of the forced values: LimitSDI 1, the others 0.
    EXPECT_EQ(dword(kUnc, "LimitSDI"), 1u);
    EXPECT_EQ(dword(kUnc, "Dither8Bit"), 0u);
    EXPECT_EQ(dword(kAvHal, "ShowVITCLines"), 0u);
    EXPECT_EQ(dword(kUnc, "UseBothBoardChannels"), 0u);
    // Written 0 at start, not written back because the snapshot is 0.
    EXPECT_EQ(dword(kInternal, "VerticalBlankSaveRawData"), 0u);
}

TEST_F(Store, WritesBackOnlyTheTableRowsThatAskForIt)
{
    // Values the board layer changed while the program ran: rows that are
    // written back get the snapshot again, the others keep the change.
    struct Row {
        // writtenBack tells which value must survive: the 7 stored before the snapshot, or the 9
        // stored after it. Bits therefore ends at 7 and SignalFormat at 9.
        const char *name;
        bool writtenBack;
    } rows[] = {{"AlphaChromaSource", false}, {"Bits", true},          {"SignalFormat", false},
                {"VideoChannels", true},      {"VideoLinkMethod", false}, {"TCType", true}};
    for (const Row &row : rows)
        set(kInternal, row.name, 7);
    // The cast is needed because the call takes a writable buffer for both directions; here the
    // text is only the value to store.
    kvCFGValueString(KVCFG_SHARED, kInternal, "DefStreamExt", const_cast<char *>(".mov"), nullptr,
                     KVCFG_WRITE);

    StartupSnapshot snapshot;
    // The snapshot has to be taken between the two rounds of writes, or it would hold 9 and the
    // two kinds of row would look alike.
    snapshotBeforeApplication(snapshot, KVCFG_SHARED);
    for (const Row &row : rows)
        set(kInternal, row.name, 9);
    kvCFGValueString(KVCFG_SHARED, kInternal, "DefStreamExt", const_cast<char *>(".mxf"), nullptr,
                     KVCFG_WRITE);
    writeBackSnapshot(snapshot, KVCFG_SHARED);

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(dword(kInternal, row.name), row.writtenBack ? 7u : 9u);
    }
    char text[64] = {};
    // The size goes in as the capacity of the buffer, so it is set before the read.
    uint32_t size = sizeof text;
    ASSERT_EQ(kvCFGValueString(KVCFG_SHARED, kInternal, "DefStreamExt", text, &size, KVCFG_READ), 0);
    // The string follows the same rule as the rows that are written back: the snapshot's .mov
    // replaces the later .mxf.
    EXPECT_STREQ(text, ".mov");
}

TEST_F(Store, TheSnapshotIsSavedOnceTheCommandLineIsRead)
{
    StartupSnapshot snapshot;
    snapshotBeforeApplication(snapshot, KVCFG_SHARED);
    snapshotAfterCommandLine(snapshot, KVCFG_SHARED);
    // After the close and the reset, the next reads have to come from what was saved. LimitSDI
    // shows this: it reads the forced 0, while an empty store would give its default of 1.
    kvCFGClose(KVCFG_SHARED, 0);
    zivTestReset();
    EXPECT_EQ(dword(kUnc, "LimitSDI"), 0u);
    EXPECT_EQ(dword("HKX\\Advanced\\VGA", "DisableFullScreenXO"), 1u);
}

TEST(BoardOpen, NetworkBoardsPassTheAddressBackEndsTheirNameOthersTheInstalledBoard)
{
    // Boards 13 to 18 are opened by this prefix and a fixed suffix, so the address passed in must
    // not appear in their names.
    const QByteArray prefix("{F931CF52-0076-43c1-9359-DAB751AE0DD1}");
    // In these rows named and the 0x1000 bit go together: 0x700 opens without a name, 0x1700 with
    // one. Boards 11, 19, 21 and 23 take the address itself as the name.
    struct Case {
        uint32_t board;
        uint32_t flags;
        bool named;
        QByteArray name;
    } cases[] = {
        {0, 0x700, false, {}},          {10, 0x700, false, {}},
        {11, 0x1700, true, "10.1.2.3"}, {12, 0x700, false, {}},
        {13, 0x1700, true, prefix + "AvHal"},
        {14, 0x1700, true, prefix + "AdobeTransmitter"},
        {15, 0x1700, true, prefix + "AvidHwSdk"},
        {16, 0x1700, true, prefix + "OpenFX"},
        {17, 0x1700, true, prefix + "Assimilate"},
        {18, 0x1700, true, prefix + "ArVr3D"},
        {19, 0x1700, true, "10.1.2.3"}, {20, 0x700, false, {}},
        {21, 0x1700, true, "10.1.2.3"}, {22, 0x700, false, {}},
        {23, 0x1700, true, "10.1.2.3"}, {24, 0x700, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.board);
        const BoardOpenArguments open = boardOpenArguments(c.board, QStringLiteral("10.1.2.3"));
        EXPECT_EQ(open.flags, c.flags);
        EXPECT_EQ(open.named, c.named);
        EXPECT_EQ(open.name, c.name);
    }
    // A network board passes the address even when it is empty.
    const BoardOpenArguments empty = boardOpenArguments(23, QString());
    EXPECT_TRUE(empty.named);
    EXPECT_TRUE(empty.name.isEmpty());
}

TEST(BoardOpen, AStoredBoardTheBoardLayerDoesNotOfferGivesTheDefault)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings settings(dir.filePath(QStringLiteral("board.conf")), QSettings::IniFormat);
    // The values are stored as text, as a hand-edited file would hold them. 19, 21 and 23 are
    // accepted; 7 is a number but not on offer, "maybe" is no number and "-1" is negative, so each
    // of these gives 0.
    const struct {
        const char *stored; // nullptr: missing
        uint32_t board;
    } cases[] = {{nullptr, 0}, {"0", 0}, {"19", 19}, {"21", 21}, {"23", 23}, {"7", 0}, {"maybe", 0}, {"-1", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        // The settings object is shared by all rows, so the missing case has to remove the key
        // instead of just not writing it.
        if (c.stored)
            settings.setValue(QStringLiteral("board"), QString::fromLatin1(c.stored));
        else
            settings.remove(QStringLiteral("board"));
        EXPECT_EQ(storedBoard(settings), c.board);
    }
}

// Reads a settings file that does not exist yet, so each field shows its default. The rate is kept
// as a fraction, 30000/1001 or about 29.97 frames a second, to stay exact.
TEST(UIStreamSettings, DefaultsSendTheWindowNowhere)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("ui.ini"), QSettings::IniFormat);
    const UIStreamSettings s = readUIStreamSettings(settings);
    EXPECT_EQ(s.output.type, 2);
    EXPECT_EQ(s.output.width, 1920);
    EXPECT_EQ(s.output.height, 1080);
    EXPECT_EQ(s.output.rateNum, 30000);
    EXPECT_EQ(s.output.rateDen, 1001);
    EXPECT_EQ(s.output.destPort, 5004);
    EXPECT_EQ(s.output.fileType, 222);
    EXPECT_TRUE(s.output.destAddress.isEmpty());
    EXPECT_TRUE(s.output.filePath.isEmpty());
}

TEST(UIStreamSettings, ResolutionAndRateChoices)
{
    // Each row sets a resolution and a rate together, but they are looked up separately: rate 2
    // gives 60000/1001 whatever the size. An index of -1 falls back to the defaults, 1920 by 1080
    // at 30000/1001.
    struct Case {
        int resolution, rate, width, height, num, den;
    } cases[] = {{0, 1, 1280, 720, 25, 1},      {1, 2, 1920, 1080, 60000, 1001},
                 {2, 3, 3840, 2160, 50, 1},     {5, 4, 1920, 1080, 30000, 1001},
                 {-1, -1, 1920, 1080, 30000, 1001}};
    QTemporaryDir dir;
    QSettings settings(dir.filePath("ui.ini"), QSettings::IniFormat);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.resolution);
        settings.setValue("UIStreamResolution", c.resolution);
        settings.setValue("UIStreamFrameRate", c.rate);
        // The values are read through the object that wrote them, so no sync to disk is needed
        // between rows.
        const UIStreamSettings s = readUIStreamSettings(settings);
        EXPECT_EQ(s.output.width, c.width);
        EXPECT_EQ(s.output.height, c.height);
        EXPECT_EQ(s.output.rateNum, c.num);
        EXPECT_EQ(s.output.rateDen, c.den);
    }
}

TEST_F(Store, QtMessagesReachTheLogWithTheirContext)
{
    // The expected text is level, message, then file, line and function in brackets. A null file
    // or function must come out as empty text, which gives "(:0, )" for the critical row.
    struct Case {
        QtMsgType type;
        const char *file;
        int line;
        const char *function;
        const char *expected;
    } cases[] = {
        {QtDebugMsg, "a.cpp", 3, "f", "Debug: text (a.cpp:3, f)"},
        {QtWarningMsg, "b.cpp", 12, "g", "Warning: text (b.cpp:12, g)"},
        {QtCriticalMsg, nullptr, 0, nullptr, "Critical: text (:0, )"},
        {QtInfoMsg, "c.cpp", 7, "h", "Info: text (c.cpp:7, h)"},
    };
    char path[KVOS_MAX_PATH] = {};
    ASSERT_EQ(zivTestLogPath(path, sizeof path), 0);
    for (const Case &c : cases) {
        const QMessageLogContext context(c.file, c.line, c.function, nullptr);
        qUSERMSGOutput(c.type, context, QStringLiteral("text"));
    }
    // The log is closed before it is read back, so that all messages have reached the file.
    ErrLogClose();
    QFile log(QString::fromUtf8(path));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // A debug message only in a debug build: a release log keeps to what a
    // user's run needs.
    for (const Case &c : cases)
        EXPECT_EQ(text.contains(QString::fromLatin1(c.expected)), c.type != QtDebugMsg || kDebugLog) << c.expected;
}
