// Key commands, presets, tool windows, the update check, frame grabs, still
// frames and screenshot requests of the main window on the simulated board.
#include "mainwindow_fixture.h"

#include "audiometerctrl.h"
#include "audiorouting.h"
#include "boardgateway.h"
#include "controlbar.h"
#include "eventwidget.h"
#include "fontbutton.h"
#include "framefile.h"
#include "mainwindow.h"
#include "mainwindowinside.h"
#include "scopeview.h"
#include "screenshotslots.h"
#include "settingsvmo.h"
#include "shaderconfig.h"
#include "testfiles.h"
#include "updaterule.h"

#include <zivereraz_test.h>

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTextCodec>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <thread>

namespace {

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

// Reads the log anew on each call, so a test sees what was written up to that moment. A log that
// cannot be opened reads as empty text.
QString logText()
{
    char path[KVOS_MAX_PATH] = {};
    zivTestLogPath(path, sizeof path);
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Joins the two parts without adding a separator, so the folder that get writes has to end in one.
// get is told no size and must keep within KVOS_MAX_PATH.
QString folderOf(int (*get)(char *), const char *sub)
{
    char dir[KVOS_MAX_PATH] = {};
    get(dir);
    return QString::fromUtf8(dir) + sub;
}

// Runs action on the next modal window that opens.
void onNextModal(std::function<void(QWidget *)> action)
{
    // The timer fires inside the modal window's own event loop, so this has to be called before
    // the step that opens the window. With no modal window up it posts itself again, so call it
    // only where one is sure to come.
    QTimer::singleShot(0, [action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal)
            action(modal);
        else
            onNextModal(action);
    });
}

// Runs action on the next message box that opens (other modal windows,
// such as a file dialog, are left to their own handlers).
void onNextMessageBox(std::function<void(QMessageBox *)> action)
{
    // Looks again every 5 ms while some other modal window is active, which lets it be armed
    // together with chooseFile: the file dialog is no QMessageBox and is passed by.
    QTimer::singleShot(5, [action] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            action(box);
        else
            onNextMessageBox(action);
    });
}

// Answers the next file dialog with path. Call it before the slot that opens the dialog; a failed
// assertion inside leaves only the handler, not the test.
void chooseFile(const QString &path)
{
    onNextModal([path](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(path);
        // QFileDialog::accept is protected, so the slot is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// Adds a clean start for state that outlives a window: the stored settings, the screenshot slots
// and the globals nX and nY. Without it, what one test leaves there would reach the next.
class CapturesTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QSettingsVmo().clear();
        screenShotSlots().reset();
        nX = nY = 0;
    }
    void TearDown() override
    {
        nX = nY = 0;
        MainWindowTest::TearDown();
    }

    // Received blocks of one value id.
    std::vector<MEDIACMD> sent(uint32_t id) const
    {
        // Filters by value id alone, so a get and a set of the same id both appear, in the order
        // received. Tests that care about the direction check the command themselves.
        std::vector<MEDIACMD> out;
        for (const FELMAR_SIM_BLOCK &b : blocks())
            if (b.received.valueId == id)
                out.push_back(b.received);
        return out;
    }
};

TEST_F(CapturesTest, KeysSendMonitorModesFreezesAndTheModeWord)
{
    MainWindow &w = build();
    // Drops the blocks sent while the window was built, so that the counts below belong to the
    // keys alone.
    felmarSimJournalClear();

    EXPECT_EQ(w.kvKeyCommand(Qt::Key_N, kAlt, nullptr), 1);
    std::vector<MEDIACMD> monitor = sent(MCV_MONITOR_MODE);
    ASSERT_EQ(monitor.size(), 1u);
    EXPECT_EQ(monitor[0].command, uint32_t(MCMD_SET_VALUE));
    EXPECT_EQ(monitor[0].validMask, 0x10040u);
    EXPECT_EQ(monitor[0].value, 0);
    EXPECT_EQ(inside(w).m_shaderConfig->currentMode(), 0);

    w.kvKeyCommand(Qt::Key_D, Qt::NoModifier, nullptr);
    const std::vector<MEDIACMD> freeze = sent(MCV_FREEZE_MODE);
    ASSERT_EQ(freeze.size(), 1u);
    EXPECT_EQ(freeze[0].validMask, 0x12040u);
    EXPECT_EQ(freeze[0].value, -1);
    EXPECT_EQ(freeze[0].value2, 3);

    // The mode word flips between 3 and 7 by what the board answers.
    for (const auto &[answer, expected] : {std::pair{3, 7}, std::pair{7, 3}, std::pair{-1, 7}}) {
        // The answer has to be scripted before the key is pressed, because the key asks the board
        // first. An answer of 3 leads to 7 and 7 leads to 3; -1, which is neither, leads to 7.
        scriptValue(MCV_MODE_WORD, answer);
        felmarSimJournalClear();
        w.kvKeyCommand(Qt::Key_S, kCtrl | Qt::ShiftModifier, nullptr);
        const std::vector<MEDIACMD> word = sent(MCV_MODE_WORD);
        // One get and then one set: the new word follows from the board's reply and not from a
        // state the window remembers.
        ASSERT_EQ(word.size(), 2u);
        EXPECT_EQ(word[0].command, uint32_t(MCMD_GET_VALUE));
        EXPECT_EQ(word[1].command, uint32_t(MCMD_SET_VALUE));
        EXPECT_EQ(word[1].value, expected) << answer;
    }
}

// Alt+D shows Flip Flop mirrored: the dialog's boxes start clear, which
// would show the picture as it is, so the key checks Flop; a box the user
// checked is kept.
TEST_F(CapturesTest, FlipFlopKeyMirrorsThePicture)
{
    MainWindow &w = build();
    QShaderConfig *dialog = inside(w).m_shaderConfig;
    // With Flip clear the key checks Flop and value2 is 2. With Flip already checked Flop stays
    // clear and value2 is 1.
    const struct {
        bool flip;
        int32_t sent;
    } cases[] = {{false, 2}, {true, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flip);
        // Leaves the flip-flop mode first, since the round before ended in it and Alt+D should
        // enter it afresh.
        w.kvKeyCommand(Qt::Key_N, kAlt, nullptr);
        dialog->checkBox(QShaderConfig::ChkFlip)->setChecked(c.flip);
        dialog->checkBox(QShaderConfig::ChkFlop)->setChecked(false);
        // Cleared after the boxes are set, so that anything their changes send is not taken for
        // the key's work.
        felmarSimJournalClear();
        EXPECT_EQ(w.kvKeyCommand(Qt::Key_D, kAlt, nullptr), 1);
        const std::vector<MEDIACMD> monitor = sent(MCV_MONITOR_MODE);
        // The key may send more than one block; the last is the one the board is left with, so
        // that is the one compared.
        ASSERT_FALSE(monitor.empty());
        EXPECT_EQ(monitor.back().value, MDM_FLIP_FLOP);
        EXPECT_TRUE(monitor.back().validMask & MCMD_VALID_VALUE2);
        EXPECT_EQ(monitor.back().value2, c.sent);
        EXPECT_EQ(dialog->checkBox(QShaderConfig::ChkFlop)->isChecked(), !c.flip);

        // Again, with the mode current: the picture stays turned.
        felmarSimJournalClear();
        w.kvKeyCommand(Qt::Key_D, kAlt, nullptr);
        // A second press need not send anything. What counts is that a block carrying value2
        // repeats the same turn and does not undo it.
        for (const MEDIACMD &b : sent(MCV_MONITOR_MODE)) {
            if (b.validMask & MCMD_VALID_VALUE2) {
                EXPECT_EQ(b.value2, c.sent);
            }
        }
    }
    // Both boxes cleared while the mode is current: the key mirrors again.
    dialog->checkBox(QShaderConfig::ChkFlip)->setChecked(false);
    // The last round ended with Flip checked and Flop clear, so clearing Flip leaves neither. The
    // 2 expected below shows that the key checked Flop again.
    felmarSimJournalClear();
    w.kvKeyCommand(Qt::Key_D, kAlt, nullptr);
    const std::vector<MEDIACMD> again = sent(MCV_MONITOR_MODE);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.back().value2, 2);
}

// The digit key leaves a position in the shared globals and the Ctrl+letter key that follows
// stores its type there. Key 6 gives 2 and 1, so Ctrl+W writes under quad21; key 1 leads Ctrl+V to
// quad00.
TEST_F(CapturesTest, QuadrantKeyThenCtrlLetterStoresTheTypeThere)
{
    MainWindow &w = build();
    w.kvKeyCommand(Qt::Key_6, Qt::NoModifier, nullptr);
    EXPECT_EQ(nX, 2);
    EXPECT_EQ(nY, 1);
    w.kvKeyCommand(Qt::Key_W, kCtrl, nullptr);
    EXPECT_EQ(QSettingsVmo().value("quadrants/quad21/type").toInt(), 3);
    w.kvKeyCommand(Qt::Key_1, Qt::NoModifier, nullptr);
    w.kvKeyCommand(Qt::Key_V, kCtrl, nullptr);
    EXPECT_EQ(QSettingsVmo().value("quadrants/quad00/type").toInt(), 2);
}

TEST_F(CapturesTest, GrabsNameUniqueFilesAndTagTheFormat)
{
    // Setting the clock lets the two JPEG grabs arrive at the same base name, which forces the _2
    // suffix expected below.
    zivTestSetWallClock(1700000000);
    MainWindow &w = build();
    felmarSimJournalClear();
    // Only the keypad modifier tells the first two keys apart: with it the quality is 80, without
    // it 100.
    w.kvKeyCommand(Qt::Key_8, kCtrl | Qt::KeypadModifier, nullptr);
    w.kvKeyCommand(Qt::Key_8, kCtrl, nullptr);
    w.kvKeyCommand(Qt::Key_0, kCtrl, nullptr);
    const std::vector<MEDIACMD> grabs = sent(MCV_FRAME_FILE);
    ASSERT_EQ(grabs.size(), 3u);

    const QString folder = folderOf(kvOSGetPicturesDir, "Viremo/");
    // The third grab needs no number, since its ending already differs from the two JPEG names.
    const struct {
        int quality;
        const char *tag;
        const char *ending;
    } expected[] = {{80, "JPG", ".jpg"}, {100, "JPG", "_2.jpg"}, {1000, "v210", ".v210"}};
    QString first;
    for (size_t i = 0; i < 3; ++i) {
        const MEDIACMD &g = grabs[i];
        EXPECT_EQ(g.command, uint32_t(MCMD_GET_VALUE));
        EXPECT_EQ(g.validMask, 0x12040u);
        EXPECT_EQ(g.value, expected[i].quality);
        // Four bytes take in the terminator of "JPG" but only the letters of "v210", so the zero
        // after the tag is checked separately on the next line.
        EXPECT_EQ(std::memcmp(g.text, expected[i].tag, 4), 0) << i;
        EXPECT_EQ(g.text[4], 0);
        // The path starts at byte 85 of the block.
        const char *path = reinterpret_cast<const char *>(&g) + 85;
        const QString name = QString::fromUtf8(path);
        EXPECT_TRUE(name.startsWith(folder + "Input_")) << name.toStdString();
        EXPECT_TRUE(name.endsWith(expected[i].ending)) << name.toStdString();
        // Kept to build the _3 name further down, where dropping four characters takes off ".jpg".
        if (i == 0)
            first = name;
    }
    EXPECT_TRUE(QDir(folder).exists());
    // A file already there is not overwritten either.
    QFile(first.left(first.size() - 4) + "_3.jpg").open(QIODevice::WriteOnly);
    felmarSimJournalClear();
    w.kvKeyCommand(Qt::Key_1, kCtrl, nullptr);
    ASSERT_EQ(sent(MCV_FRAME_FILE).size(), 1u);
    // The second grab took _2 and the test itself created _3, so the next free number is 4. This
    // shows that the files on disk are consulted, not just a counter of grabs.
    EXPECT_TRUE(QString::fromUtf8(sent(MCV_FRAME_FILE)[0].text + 9).endsWith("_4.jpg"));
}

// Capture Frame says where the frame went, over the scope area, and goes
// by itself; a grab the board could not write says so.
TEST_F(CapturesTest, CaptureFrameShowsWhereTheFileWent)
{
    MainWindow &w = build();
    w.show();
    // Searches anew on each call, and the prefix matches both the saved and the not-saved wording.
    // Null means that no such label exists yet.
    const auto notice = [&]() -> QLabel * {
        for (QLabel *label : w.findChildren<QLabel *>())
            if (label->text().startsWith("Frame "))
                return label;
        return nullptr;
    };
    EXPECT_EQ(notice(), nullptr);
    w.onFrameJpg();
    QLabel *shown = notice();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    const QString folder = folderOf(kvOSGetPicturesDir, "Viremo/");
    const QStringList files = QDir(folder).entryList({"*.jpg"}, QDir::Files);
    // The window chooses the name, so the test reads it back from the folder; that works only if
    // exactly one JPEG is there.
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(shown->text(), "Frame saved: " + folder + files.first());
    // geometry() is relative to the parent widget, so this comparison holds only while the notice
    // and the scope view share a parent.
    EXPECT_TRUE(inside(w).m_scopeView->geometry().contains(shown->geometry()));
    // The notice has to hide and not be deleted, because the wait keeps reading it through the
    // same pointer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown->isVisible(); }, 60000)) << "the notice stays";

    // The grabs' folder is a file: nothing can be written there.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // Cutting the trailing slash gives the file the folder's own name, so the folder cannot be
    // created again and the grab has nowhere to go.
    QFile blocker(folder.chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    w.onFrameShot();
    ASSERT_NE(notice(), nullptr);
    EXPECT_TRUE(notice()->isVisible());
    EXPECT_TRUE(notice()->text().startsWith("Frame not saved: " + folder + "Input_")) << notice()->text().toStdString();
}

// Runs the event loop until done holds (the board reads stills off the GUI
// thread) or a generous bound passes.
bool settleUntil(const std::function<bool()> &done)
{
    // Each round sleeps 2 ms, so a condition that never holds costs at least 6 seconds before the
    // wait gives up.
    for (int i = 0; i < 3000 && !done(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    // Asked once more, so that a condition met in the very last round still counts.
    return done();
}

// A still of the board's raster made by ffmpeg: raw v210 or a JPEG.
std::string madeStill(const std::string &name, const char *args)
{
    const std::string path = tempPath(name);
    // The bars source never ends by itself; -frames:v 1 stops it after one picture. The path
    // stands in single quotes for the shell, so a name must not contain one. A failed run is
    // reported, but the path is still returned.
    EXPECT_TRUE(runCommand(std::string("ffmpeg -nostdin -v error -y -f lavfi -i smptehdbars=s=1920x1080 "
                                       "-frames:v 1 ") + args + " '" + path + "'"));
    return path;
}

TEST_F(CapturesTest, StillFramesSendTheWholePathAndTheFreezeInOrder)
{
    MainWindow &w = build();
    // A non-ASCII name reaches the board whole.
    const QString path = QString::fromUtf8(tempPath("Bild_\xc3\xbc\xe2\x82\xac.v210").c_str());
    // The still is made under a plain name and then renamed, which keeps the non-ASCII name out of
    // the shell command.
    ASSERT_TRUE(QFile::rename(QString::fromStdString(madeStill("made.v210", "-c:v v210 -f rawvideo")), path));

    // Only the still-frame blocks: the window's own polls (the scope view
    // asks for the freeze state) may run meanwhile.
    const auto stillBlocks = [this] {
        std::vector<FELMAR_SIM_BLOCK> out;
        for (const FELMAR_SIM_BLOCK &b : blocks())
            if (b.received.command == MCMD_SET_VALUE
                && (b.received.valueId == MCV_FRAME_FILE || b.received.valueId == MCV_FREEZE_MODE))
                out.push_back(b);
        return out;
    };
    felmarSimJournalClear();
    // Armed before onLoadFrame, as the dialog it opens may hold that call until a file is chosen.
    chooseFile(path);
    w.onLoadFrame();
    // Waits for at least three blocks; the exact count asserted below then fails if a further one
    // has already come in.
    ASSERT_TRUE(settleUntil([&] { return stillBlocks().size() >= 3; }));
    std::vector<FELMAR_SIM_BLOCK> got = stillBlocks();
    // The still, then the meter panel's frame freeze (its button lit between
    // its two frame-freeze calls), then the still's freeze mode.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].received.valueId, uint32_t(MCV_FRAME_FILE));
    EXPECT_EQ(got[0].received.command, uint32_t(MCMD_SET_VALUE));
    // The still's value is the low 32 bits of g_dChanInt. Both sides are made unsigned so that the
    // top bit cannot make equal bits compare as different.
    EXPECT_EQ(uint32_t(got[0].received.value), uint32_t(g_dChanInt & 0xFFFFFFFFu));
    EXPECT_EQ(QString::fromUtf8(got[0].received.text), path);
    // A positive result means the board took the still. The freeze blocks that follow depend on
    // it: a refused still must send none.
    EXPECT_GT(got[0].result, 0);
    EXPECT_EQ(got[1].received.valueId, uint32_t(MCV_FREEZE_MODE));
    EXPECT_EQ(got[2].received.valueId, uint32_t(MCV_FREEZE_MODE));
    EXPECT_EQ(got[2].received.validMask, 0x10140u);
    EXPECT_EQ(got[2].received.value, 3);
    EXPECT_EQ(got[2].received.value2, 3);
    // The meter panel's Freeze button lights, so one press releases the still.
    EXPECT_TRUE(inside(w).m_audioMeter->frozen());
    EXPECT_EQ(inside(w).m_audioMeter->freezeType(), 3); // "Frame"

    felmarSimJournalClear();
    const QString jpeg = QString::fromStdString(madeStill("still.jpg", "-q:v 3"));
    chooseFile(jpeg);
    w.onLoadFrameJpg();
    // With the first still's freeze in place, the JPEG brings two blocks and not three: the still,
    // then its freeze mode, here with mask 0x12040 where the raw still had 0x10140.
    ASSERT_TRUE(settleUntil([&] { return stillBlocks().size() >= 2; }));
    got = stillBlocks();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].received.valueId, uint32_t(MCV_FRAME_FILE));
    EXPECT_EQ(QString::fromUtf8(got[0].received.text), jpeg);
    EXPECT_EQ(got[1].received.valueId, uint32_t(MCV_FREEZE_MODE));
    EXPECT_EQ(got[1].received.validMask, 0x12040u);
    EXPECT_EQ(got[1].received.value2, 3);
}

// A still the board refuses (wrong size, a FIFO, a device, a JPEG over the
// pixel cap) freezes nothing: the live input goes on and the user is told.
TEST_F(CapturesTest, RefusedStillFreezesNothingAndSaysSo)
{
    MainWindow &w = build();
    const std::string fifo = tempPath("pipe.v210");
    // Nobody writes to this pipe, so an ordinary blocking open for reading would never return. The
    // bounded wait below turns such a hang into a failure.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string shortRaw = tempPath("short.v210");
    // A v210 picture of 1920x1080 takes 5120 bytes a row, 5529600 in all, so 4096 bytes do not
    // even fill one row.
    writeFileBytes(shortRaw, std::vector<uint8_t>(4096, 0x40));
    // No JPEG at all behind the name: the board's decoder refuses it
    // (oversized ones are the board's own test).
    const std::string cut = tempPath("text.jpg");
    writeFileBytes(cut, std::vector<uint8_t>(300, 'x'));
    struct Case {
        std::string path;
        bool jpeg;
    };
    const std::string zero = tempPath("zero.v210");
    // The link has a still's name but leads to a device that never runs out of data, so reading to
    // the end to learn its size would not finish.
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    // A JPEG that ffmpeg wrote, cut short: damaged data, not a still.
    const std::string whole = madeStill("whole.jpg", "-q:v 3");
    const std::vector<uint8_t> bytes = readFileBytes(whole);
    const std::string truncated = tempPath("truncated.jpg");
    // Keeps the first six tenths, so the file begins as a genuine JPEG and merely ends too early:
    // of 50000 bytes, 30000 remain.
    writeFileBytes(truncated, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() * 6 / 10)));
    const Case cases[] = {{shortRaw, false}, {fifo, false}, {zero, false}, {cut, true}, {truncated, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        felmarSimJournalClear();
        QString shown;
        // Armed before the file dialog opens, which it passes by while waiting for the refusal.
        // The text is copied before the box closes, because the box may be gone once the wait
        // below sees it.
        onNextMessageBox([&shown](QMessageBox *box) {
            shown = box->text();
            box->accept();
        });
        chooseFile(QString::fromStdString(c.path));
        if (c.jpeg)
            w.onLoadFrameJpg();
        else
            w.onLoadFrame();
        ASSERT_TRUE(settleUntil([&] { return !shown.isEmpty(); }));
        EXPECT_TRUE(shown.contains(QString::fromStdString(c.path)));
        const std::vector<FELMAR_SIM_BLOCK> seen = blocks();
        // Only sets are looked for, because the window's own polls may read the freeze mode at any
        // time.
        EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), [](const FELMAR_SIM_BLOCK &b) {
            return b.received.valueId == MCV_FREEZE_MODE && b.received.command == MCMD_SET_VALUE;
        }));
        EXPECT_FALSE(inside(w).m_audioMeter->frozen());
    }
    // The log is read once after all cases: it must show a refusal for the kind of file and
    // another for damaged contents.
    EXPECT_TRUE(logText().contains("not a regular file"));
    EXPECT_TRUE(logText().contains("damaged JPEG")) << logText().toStdString();
}

// A name that is no UTF-8 (a Latin-1 file name, which the file dialog shows
// through the locale's codec) reaches the board as the bytes on disk.
TEST_F(CapturesTest, StillWhoseNameIsNotUtf8IsFound)
{
    MainWindow &w = build();
    // The locale codec belongs to the whole process, so the one in force is kept to be put back.
    QTextCodec *const locale = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    // The byte E9 is a letter in Latin-1. In UTF-8 it would open a three-byte character, which the
    // full stop after it cannot continue, so this name is not valid UTF-8.
    const std::string raw = tempPath("Bild_\xe9.v210");
    ASSERT_EQ(std::rename(madeStill("made.v210", "-c:v v210 -f rawvideo").c_str(), raw.c_str()), 0);
    // decodeName goes through the locale codec set above, so this is the text the file dialog
    // works with for the name on disk.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(raw));
    felmarSimJournalClear();
    chooseFile(shown);
    w.onLoadFrame();
    // The outcome is held in a variable so that the codec is restored before the assertion; a
    // failed wait then does not leave Latin-1 behind for later tests.
    const bool asked = settleUntil([this] { return !sent(MCV_FRAME_FILE).empty(); });
    QTextCodec::setCodecForLocale(locale);
    ASSERT_TRUE(asked);
    const MEDIACMD block = sent(MCV_FRAME_FILE)[0];
    // Compared as raw bytes, because fromUtf8 would replace the E9 and hide whether the board got
    // the name on disk.
    EXPECT_EQ(std::string(block.text), raw);
    ASSERT_TRUE(settleUntil([&] {
        for (const FELMAR_SIM_BLOCK &b : blocks())
            if (b.received.valueId == MCV_FREEZE_MODE && b.received.command == MCMD_SET_VALUE)
                return true;
        return false;
    })) << "the board took the still";
    // Checked as well as the freeze, so that a name first looked up in the wrong encoding would
    // show in the log.
    EXPECT_FALSE(logText().contains("cannot be found")) << logText().toStdString();
}

TEST_F(CapturesTest, StillPathThatDoesNotFitIsRefusedNotCut)
{
    MEDIACMD cmd{};
    // The longest path that fits leaves one byte for the terminator: kStillPathBytes - 1 letters,
    // the last at index kStillPathBytes - 2 and the zero right after it.
    EXPECT_TRUE(putStillPath(cmd, QString(kStillPathBytes - 1, 'a')));
    EXPECT_EQ(cmd.text[kStillPathBytes - 2], 'a');
    EXPECT_EQ(cmd.text[kStillPathBytes - 1], 0);
    MEDIACMD other{};
    // One more two-byte character than fits.
    EXPECT_FALSE(putStillPath(other, QString(kStillPathBytes - 2, 'a') + QChar(0xFC)));
    // A refused path leaves the text empty, so no shortened path that might name another file can
    // be sent.
    EXPECT_EQ(other.text[0], 0);
    EXPECT_TRUE(logText().contains("Still frame path too long"));
}

TEST_F(CapturesTest, ScreenShotRequestsAreThrottledAndEachIsTakenBack)
{
    MainWindow &w = build();
    std::vector<std::thread> threads;
    // Eight threads with five rounds make 40 requests of each kind, far more than the three that
    // may be outstanding. Calling from many threads at once also tests that the count holds under
    // contention.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&w] {
            for (int i = 0; i < 5; ++i) {
                w.signalShot(2);
                w.signalShot(12);
            }
        });
    // While the GUI thread waits here it runs no events, so the queued requests cannot reach the
    // view and the counts below are still at their limit.
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(screenShotSlots().outstanding(2), 3);
    EXPECT_EQ(screenShotSlots().outstanding(12), 3);
    EXPECT_EQ(screenShotSlots().outstanding(8), 3); // 8 and 12 share a count
    EXPECT_TRUE(logText().contains("ta=2 "));
    EXPECT_TRUE(logText().contains("TA "));
    // The queued requests reach the view, which takes each back once its
    // picture is made (on the slot encoder's thread).
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return screenShotSlots().outstanding(2) == 0 && screenShotSlots().outstanding(8) == 0; }, 30000));
    EXPECT_EQ(screenShotSlots().outstanding(2), 0);
    EXPECT_EQ(screenShotSlots().outstanding(12), 0);
}

TEST_F(CapturesTest, PresetSavedByKeyHoldsTheLiveSettingsAndCurrentBoard)
{
    // Scripted before the window is built, so that the value is there whenever the board is first
    // asked.
    scriptValue(900, 0x1234);
    MainWindow &w = build();
    {
        QSettingsVmo settings;
        // The live settings differ on purpose from what the file should hold: a plain copy of them
        // would save 99 and 1 for the two system keys below.
        settings.setValue("quadrants/quad10/type", 6);
        settings.setValue("System Config/SignalFormat", 99); // a stale snapshot
        settings.setValue("ProfileIncludesSystem", 1);
    }
    // "%" with three modifiers is Alt+Ctrl+Shift+5.
    w.kvKeyCommand(Qt::Key_Percent, kAlt | kCtrl | Qt::ShiftModifier, nullptr);
    const QString file = folderOf(kvOSGetDocumentsDir, "Viremo/5.ini");
    ASSERT_TRUE(QFile::exists(file));
    std::string out;
    // A separate parser shows the file as written: the space in the group name is %20 and a nested
    // key is joined by a backslash. optionxform=str keeps the case of the keys, which the parser
    // would otherwise lower. Four backslashes here become two for Python and one in the key.
    ASSERT_TRUE(runCommand("python3 -c 'import configparser,sys; c=configparser.ConfigParser(); "
                           "c.optionxform=str; c.read(sys.argv[1]); "
                           "print(c[\"General\"][\"ProfileIncludesSystem\"], "
                           "c[\"System%20Config\"][\"SignalFormat\"], "
                           "c[\"quadrants\"][\"quad10\\\\type\"])' '" +
                               file.toStdString() + "'",
                           &out));
    // ProfileIncludesSystem is saved as 0 although the settings hold 1. 4660 is the board's 0x1234
    // in place of the stale 99, and 6 comes from the live settings.
    EXPECT_EQ(out, "0 4660 6\n");
}

TEST_F(CapturesTest, PresetWithSystemSendsItsValuesAndKeepsOtherKeys)
{
    MainWindow &w = build();
    // This key is not in the preset, so it shows whether loading lays the preset over the settings
    // or replaces them.
    QSettingsVmo().setValue("KeepMe", "yes");
    const std::string path = tempPath("hand.lay");
    writeFileBytes(path, [] {
        const std::string text = "[General]\nProfileIncludesSystem=1\n"
                                 "[System%20Config]\nSignalFormat=7\nCompType=2\nAudioFrequency=48000\n"
                                 "[quadrants]\ncount_quad=3\n";
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    felmarSimJournalClear();
    EXPECT_EQ(w.LoadScopePreset(const_cast<char *>(path.c_str())), 0);
    std::vector<std::pair<uint32_t, int32_t>> system;
    for (const FELMAR_SIM_BLOCK &b : blocks()) {
        const uint32_t id = b.received.valueId;
        // Narrows the journal to the ids under test. Only sets count, except for 733, which is let
        // through with any command.
        if ((id >= 400 && id <= 739 && id != 420 && id != 235) || id == 900 || id == 901)
            if (b.received.command == MCMD_SET_VALUE || id == 733)
                system.emplace_back(id, b.received.value);
    }
    // The order matters as much as the ids, and 901 is expected twice in a row.
    const std::vector<uint32_t> order = {900, 901, 901, 400, 600, 601, 602, 727,
                                         728, 730, 731, 732, 735, 738, 739};
    // One more than the list, because 733 has to follow the fifteen ids as the sixteenth block.
    ASSERT_GE(system.size(), order.size() + 1);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(system[i].first, order[i]) << i;
    // The first two values and the fifteenth come from the preset's SignalFormat, CompType and
    // AudioFrequency. Id 400 gets 0, which the preset does not mention.
    EXPECT_EQ(system[0].second, 7);
    EXPECT_EQ(system[1].second, 2);
    EXPECT_EQ(system[3].second, 0);
    EXPECT_EQ(system[14].second, 48000);
    EXPECT_EQ(system[15].first, 733u);
    EXPECT_EQ(system[15].second, 1);
    EXPECT_EQ(QSettingsVmo().value("KeepMe").toString(), "yes");
}

// A preset is a scope set-up: loaded or saved, it never carries the UI
// stream, the network source, the update check or the window position.
TEST_F(CapturesTest, PresetCarriesLayoutAndScopeKeysOnly)
{
    MainWindow &w = build();
    const std::string path = tempPath("stream.lay");
    // Mixes keys that must be dropped with keys that must pass. audioScaleType and csvpath share
    // the Settings group but only the first may come through, so the choice cannot be made by
    // group alone.
    writeFileBytes(path, [] {
        const std::string text = "[General]\nUIStreamEnabled=true\nUIStreamType=1\n"
                                 "UIStreamDestAddress=127.0.0.1\nUIStreamDestPort=5004\n"
                                 "NetworkAddress=10.9.9.9\nCheckForUpdates=false\nboard=7\n"
                                 "position=@Rect(0 0 640 480)\n"
                                 "[Settings]\naudioScaleType=3\ncsvpath=/elsewhere\n"
                                 "[SafeAction]\nleft=0.1\n"
                                 "[quadrants]\ncount_quad=4\nquad10\\type=6\n";
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    EXPECT_EQ(w.LoadScopePreset(const_cast<char *>(path.c_str())), 0);
    {
        QSettingsVmo settings;
        // The stream keys must not exist at all. Several of the others are only compared with the
        // preset's values, since the window may have stored its own.
        for (const char *key : {"UIStreamEnabled", "UIStreamType", "UIStreamDestAddress", "UIStreamDestPort"})
            EXPECT_FALSE(settings.contains(key)) << key;
        EXPECT_NE(settings.value("NetworkAddress").toString(), "10.9.9.9");
        EXPECT_TRUE(settings.value("CheckForUpdates", true).toBool());
        EXPECT_NE(settings.value("board").toInt(), 7);
        EXPECT_NE(settings.value("position").toRect(), QRect(0, 0, 640, 480));
        EXPECT_NE(settings.value("Settings/csvpath").toString(), "/elsewhere");
        EXPECT_EQ(settings.value("quadrants/quad10/type").toInt(), 6);
        EXPECT_EQ(settings.value("quadrants/count_quad").toInt(), 4);
        EXPECT_EQ(settings.value("Settings/audioScaleType").toInt(), 3);
        EXPECT_EQ(settings.value("SafeAction/left").toString(), "0.1");
        // The live settings gain a stream destination; a saved preset leaves it out.
        settings.setValue("UIStreamDestAddress", "192.0.2.1");
    }
    const std::string saved = tempPath("saved.lay");
    w.SaveScopePreset(const_cast<char *>(saved.c_str()));
    std::string out;
    // Prints the section names, the keys of General and one quadrant value. A missing General or
    // quadrants section raises an error in Python, which makes the command itself fail.
    ASSERT_TRUE(runCommand("python3 -c 'import configparser,sys; c=configparser.ConfigParser(); "
                           "c.optionxform=str; c.read(sys.argv[1]); "
                           "print(sorted(s for s in c.sections()), "
                           "[k for k in c[\"General\"]], c[\"quadrants\"][\"quad10\\\\type\"])' '" +
                               saved + "'",
                           &out));
    EXPECT_EQ(out.find("UIStream"), std::string::npos) << out;
    EXPECT_EQ(out.find("NetworkAddress"), std::string::npos) << out;
    EXPECT_NE(out.find("ProfileIncludesSystem"), std::string::npos) << out;
    // Python prints the names in single quotes, so this matches the whole section name.
    EXPECT_NE(out.find("'quadrants'"), std::string::npos) << out;
}

TEST(UpdateRule, WeeklyStepsAndWebAddressesOnly)
{
    // Uses a settings file of its own, cleared first, so that no day stored by the program or an
    // earlier run decides the first step.
    QSettings settings(QString::fromStdString(tempPath("rule.ini")), QSettings::IniFormat);
    settings.clear();
    EXPECT_EQ(updateCheckStep(settings, 1000), UpdateStep::RecordOnly);
    EXPECT_EQ(settings.value("LastUpdateTime").toULongLong(), 1000u);
    EXPECT_EQ(updateCheckStep(settings, 1006), UpdateStep::TooSoon);
    EXPECT_EQ(updateCheckStep(settings, 1007), UpdateStep::Ask);
    EXPECT_EQ(settings.value("LastUpdateTime").toULongLong(), 1007u);
    settings.setValue("LastUpdateTime", "soon");
    // The text "soon" reads as day 0, so the question is due from day 7 onwards, and 7 is the
    // first day that asks.
    EXPECT_EQ(updateCheckStep(settings, 7), UpdateStep::Ask);

    const struct {
        const char *address;
        bool ok;
    } addresses[] = {{"https://example.org/get", true}, {"HTTP://example.org/", true},
                     {"file:///etc/passwd", false},     {"javascript:alert(1)", false},
                     {"ftp://example.org/x", false},    {"https://", false},
                     {"", false},                       {"/usr/bin/xterm", false}};
    for (const auto &a : addresses)
        EXPECT_EQ(isDownloadAddress(a.address), a.ok) << a.address;
}

// Takes the place of the desktop and notes each address it is asked to open. QDesktopServices
// calls the slot by its name, so the class needs Q_OBJECT, and being declared in a source file it
// needs the moc include at the end.
class UrlRecorder : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { opened << url.toString(); }

public:
    QStringList opened;
};

// UpdateClock is a plain function pointer, which a lambda with captures cannot become, so the
// test's time has to live outside the test.
time_t g_now = 0;

TEST_F(CapturesTest, UpdateCheckAsksWeeklyAndOpensOnlyWebAddresses)
{
    MainWindow &w = build();
    inside(w).m_updateClock = [] { return g_now; };
    UrlRecorder recorder;
    // The file scheme is caught too, so that an address let through by mistake is recorded and not
    // opened on the desktop.
    for (const char *scheme : {"https", "http", "file"})
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    // The lambda fits the two-parameter kvOSGetConfigDir to the single-buffer form that folderOf
    // takes.
    const std::string answer = folderOf([](char *b) { return kvOSGetConfigDir(b, 0); }, "")
                                   .toStdString() + "update-answer.txt";

    // Each due day counts from the last one stored: 100 leads to 107, and 107 to 114.
    const struct {
        int day;
        const char *url;
        bool box;
        bool opened;
    } steps[] = {{100, "https://example.org/v9", false, false},  // first run: recorded
                 {106, "https://example.org/v9", false, false},  // six days later
                 {107, "https://example.org/v9", true, true},    // a week: asked
                 {114, "file:///etc/passwd", true, false}};      // refused address
    for (const auto &s : steps) {
        const std::string text = std::string("1\n9.0.1\n") + s.url + "\nnew\n";
        writeFileBytes(answer, std::vector<uint8_t>(text.begin(), text.end()));
        // One hour into the day keeps the time clear of midnight: day 100 is 8643600 seconds,
        // which still divides down to 100.
        g_now = time_t(s.day) * 86400 + 3600;
        bool shown = false;
        // Armed only where a box is due; otherwise it would go on waiting and answer a box of a
        // later step.
        if (s.box)
            onNextModal([&shown](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->windowTitle(), "ZivorurEdiza");
                EXPECT_TRUE(box->text().contains("Version: 9.0.1"));
                shown = true;
                // Download is clicked in the refused step too, so that the address check, not an
                // unpressed button, is what keeps anything from opening.
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == "Download")
                        b->click();
            });
        recorder.opened.clear();
        w.checkForUpdatesAuto();
        EXPECT_EQ(shown, s.box) << s.day;
        EXPECT_EQ(recorder.opened.size(), s.opened ? 1 : 0) << s.day;
        // Day 106 leaves 100 in place, while 107 and 114 store themselves. The refused address
        // still uses up its week.
        EXPECT_EQ(QSettingsVmo().value("LastUpdateTime").toULongLong(), uint64_t(s.box || s.day == 100 ? s.day : 100));
        if (s.box)
            QApplication::processEvents();
    }
    EXPECT_TRUE(logText().contains("Update address refused: file:///etc/passwd"));
    // The recorder is local to this test, so the handlers have to go before it is destroyed.
    for (const char *scheme : {"https", "http", "file"})
        QDesktopServices::unsetUrlHandler(scheme);
}

TEST_F(CapturesTest, ToolWindowsAndBoardDialogs)
{
    MainWindow &w = build();
    w.onARoute();
    EXPECT_TRUE(inside(w).m_audioRouting->isVisible());
    // The same call toggles: the first shows the routing window and the second hides it.
    w.onARoute();
    EXPECT_FALSE(inside(w).m_audioRouting->isVisible());

    felmarSimJournalClear();
    w.onVidDialog();
    w.onAudDialog();
    const std::vector<uint32_t> set = ids(MCMD_SET_VALUE);
    // Each dialog must send exactly one set, and comparing the whole list also fixes their order.
    EXPECT_EQ(set, (std::vector<uint32_t>{MCV_VIDEO_PROC_AMP, MCV_AUDIO_PROC_AMP}));
    EXPECT_EQ(sent(MCV_VIDEO_PROC_AMP)[0].validMask, 0u);

    const std::string events = tempPath("events.csv");
    writeFileBytes(events, {'a', '\n'});
    FELMAR_SIM_ANSWER answer{};
    answer.words = FELMAR_SIM_VALUE | FELMAR_SIM_VALUE2 | FELMAR_SIM_TEXT;
    answer.value = 0;
    answer.value2 = 1;
    // The answer starts zeroed and at most size - 1 bytes are copied, so the text stays terminated
    // even if the path is too long.
    std::strncpy(answer.text, events.c_str(), sizeof answer.text - 1);
    answer.result = MEDIACMD_BYTES;
    felmarSimSetAnswer(MCV_EVENT_LOG_PATH, &answer);
    w.onEvents();
    ASSERT_NE(inside(w).m_eventView, nullptr);
    EXPECT_EQ(inside(w).m_eventView->path().toStdString(), events);
    // A QPointer turns null when its object is destroyed. Comparing plain addresses would not do,
    // as the second view might be placed where the first one was.
    QPointer<QEventView> first = inside(w).m_eventView;
    w.onEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(inside(w).m_eventView, nullptr);
}

TEST_F(CapturesTest, SetupReadsBackSendsCaptionsAndHonoursTheSkipFlag)
{
    MainWindow &w = build();
    // The flag works once: showSetup clears it and sends no caption block. No modal handler is
    // armed here, so a dialog opening anyway would hold the test.
    inside(w).m_skipSetup = true;
    felmarSimJournalClear();
    w.showSetup();
    EXPECT_FALSE(inside(w).m_skipSetup);
    EXPECT_TRUE(sent(MCV_CAPTION_DECODE).empty());

    scriptValue(MCV_VIDEO_PROC_AMP, 1);
    // A stored ccType of 0 gives value 1 and value3 0, while 3 gives 3 and 1.
    for (const auto &[cc, value, value3] : {std::tuple{0, 1, 0}, std::tuple{3, 3, 1}}) {
        QSettingsVmo().setValue("Settings/ccType", cc);
        QSettingsVmo().setValue("Settings/AudioChannels", 16);
        felmarSimJournalClear();
        // The dialog is rejected, yet one caption block is still expected: sending it does not
        // depend on the user accepting.
        onNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
        w.showSetup();
        const std::vector<MEDIACMD> cap = sent(MCV_CAPTION_DECODE);
        ASSERT_EQ(cap.size(), 1u);
        EXPECT_EQ(cap[0].validMask, 0x440u);
        EXPECT_EQ(cap[0].value, value) << cc;
        EXPECT_EQ(cap[0].value3, value3) << cc;
    }
    // Only the video answer was scripted as 1, so only that button is offered. The window was
    // never shown, which would make isVisible() false for both buttons; isHidden() reports the
    // explicit state.
    EXPECT_FALSE(inside(w).m_controlBar->videoProcButton->isHidden());
    EXPECT_TRUE(inside(w).m_controlBar->audioProcButton->isHidden());
}

} // namespace

#include "test_captures.moc"
