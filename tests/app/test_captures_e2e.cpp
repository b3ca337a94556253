// The real program on the simulated board under the X server that the test
// script starts: Ctrl with a digit grabs the input frame (JPEG at the digit's
// quality, Ctrl+0 raw 10-bit), read back by ffprobe, ImageMagick, djpeg and
// ffmpeg; Alt+Ctrl+Shift+digit saves a numbered preset that Python's
// configparser reads with the live settings, and Alt+Ctrl+digit loads it back.
// A v210 still written here and loaded through the capture menu shows in the
// picture panel and comes back sample for sample from a raw grab; "Capture
// Display" writes a picture ImageMagick reads; a hand-written preset that
// carries the system switches the board's format; the update check asks
// nothing of the network and hands only a web address to the desktop.
#include "e2e.h"
#include "titlewatch.h"

#include <zivereraz.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <ctime>
#include <vector>

namespace {

using namespace e2e;

QString folder(int (*get)(char *), const char *sub)
{
    char dir[KVOS_MAX_PATH] = {};
    get(dir);
    return QString::fromUtf8(dir) + sub;
}

QStringList grabs(const char *pattern)
{
    const QDir dir(folder(kvOSGetPicturesDir, "Viremo"));
    QStringList paths;
    for (const QString &name : dir.entryList({pattern}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

// The control bar's "Capture Image" button at the default window size.
const QPoint kCaptureButton(1080 + 134 + 30, 618 + 67 + 30);
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct YCbCr {
    uint32_t y, cb, cr;
};
// 10-bit BT.709 red over blue: easy to tell from the test pattern.
constexpr YCbCr kRed{250, 409, 960};
constexpr YCbCr kBlue{127, 960, 471};

// A v210 picture, red in the top half and blue below, the luma stirred by a
// small ramp so that every bit of the samples is seen.
QByteArray v210Still()
{
    const int rowBytes = (kWidth + 47) / 48 * 128;
    QByteArray bytes(rowBytes * kHeight, '\0');
    for (int r = 0; r < kHeight; ++r) {
        const YCbCr c = r < kHeight / 2 ? kRed : kBlue;
        // Samples in stream order, Cb Y Cr Y, three to a little-endian word.
        std::vector<uint32_t> samples;
        for (int x = 0; x < kWidth; x += 2)
            samples.insert(samples.end(), {c.cb, c.y + uint32_t((x + r) % 16), c.cr, c.y + uint32_t((x + r + 1) % 16)});
        auto *row = reinterpret_cast<uchar *>(bytes.data()) + r * rowBytes;
        for (size_t i = 0; i < samples.size(); i += 3) {
            const uint32_t word = samples[i] | samples[i + 1] << 10 | samples[i + 2] << 20;
            for (int b = 0; b < 4; ++b)
                row[i / 3 * 4 + b] = uchar(word >> (8 * b));
        }
    }
    return bytes;
}

// ffmpeg's digest of a v210 picture's decoded samples.
QString v210Samples(const QString &path)
{
    return run("ffmpeg", {"-v", "error", "-f", "v210", "-video_size", QString("%1x%2").arg(kWidth).arg(kHeight), "-i",
                          path, "-pix_fmt", "yuv422p10le", "-f", "md5", "-"});
}

bool reddish(QColor c)
{
    return c.red() > 150 && c.green() < 90 && c.blue() < 90;
}
bool bluish(QColor c)
{
    return c.blue() > 150 && c.red() < 90 && c.green() < 90;
}

// How many pixels of a picture are red and how many blue, on a sparse grid.
std::pair<int, int> redAndBlue(const QImage &shot)
{
    int red = 0, blue = 0;
    for (int y = 0; y < shot.height(); y += 8)
        for (int x = 0; x < shot.width(); x += 8) {
            red += reddish(shot.pixelColor(x, y));
            blue += bluish(shot.pixelColor(x, y));
        }
    return {red, blue};
}

// Opens the capture menu and picks its nth entry with the keyboard; retried
// while a loaded machine loses the click or the keys.
QString pickFromCaptureMenu(qint64 pid, const QString &window, int entry, const QString &dialogTitle)
{
    QString dialog;
    for (int attempt = 0; attempt < 5 && dialog.isEmpty(); ++attempt) {
        click(window, kCaptureButton);
        QThread::msleep(500);
        for (int i = 0; i < entry; ++i)
            run("xdotool", {"key", "Down"});
        run("xdotool", {"key", "Return"});
        dialog = findWindow(pid, dialogTitle, 5000);
    }
    return dialog;
}

// Types a path into a file dialog's name field and confirms it.
void answerFileDialog(const QString &dialog, const QString &path)
{
    key(dialog, "ctrl+a");
    run("xdotool", {"type", "--delay", "20", path});
    run("xdotool", {"key", "Return"});
}

int quadrantType(const char *quad)
{
    return QSettings(settingsPath(), QSettings::IniFormat).value(QString("quadrants/%1/type").arg(quad)).toInt();
}

} // namespace

TEST(CapturesEndToEnd, KeyGrabsAndNumberedPresets)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    Program viremo;
    ASSERT_TRUE(viremo.started());
    const QString window = findWindow(viremo.pid(), "Viremo");
    ASSERT_FALSE(window.isEmpty());

    // Grabs: quality 100 and 25, then raw 10-bit.
    for (const char *keys : {"ctrl+1", "ctrl+3"}) {
        const int before = grabs("*.jpg").size();
        key(window, keys);
        ASSERT_TRUE(waitUntil([&] { return grabs("*.jpg").size() == before + 1; }, 30000)) << keys;
    }
    key(window, "ctrl+0");
    ASSERT_TRUE(waitUntil([] { return grabs("*.v210").size() == 1; }, 30000));
    // The last grab's notice over the bottom left of the scope area: its
    // frame in the window's accent colour, its text white on dark grey.
    const auto noticeShown = [](const QImage &shot) {
        int frame = 0, text = 0;
        for (int y = shot.height() - 80; y < shot.height(); ++y)
            for (int x = 0; x < shot.width() / 2; ++x) {
                const QColor c = shot.pixelColor(x, y);
                frame += std::abs(c.red() - 35) < 20 && std::abs(c.green() - 225) < 20 && std::abs(c.blue() - 215) < 20;
                text += c.red() > 230 && c.green() > 230 && c.blue() > 230;
            }
        return frame > 200 && text > 50;
    };
    EXPECT_TRUE(noticeShown(photographUntil(window, "capture-notice.png", noticeShown)))
        << "no notice of the grab";
    const QStringList jpegs = grabs("*.jpg");
    ASSERT_EQ(jpegs.size(), 2);
    QStringList qualities;
    for (const QString &jpeg : jpegs) {
        SCOPED_TRACE(jpeg.toStdString());
        EXPECT_EQ(run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                                  "-of", "csv=p=0", jpeg}),
                  "1920,1080");
        qualities << run("identify", {"-format", "%Q", jpeg});
        int exitCode = -1;
        run("djpeg", {"-outfile", QDir::temp().filePath("grab.ppm"), jpeg}, &exitCode);
        EXPECT_EQ(exitCode, 0) << "djpeg failed";
    }
    qualities.sort();
    EXPECT_EQ(qualities, QStringList({"100", "25"}));
    int exitCode = -1;
    run("ffmpeg", {"-v", "error", "-f", "v210", "-video_size", "1920x1080", "-i", grabs("*.v210").first(), "-f",
                   "null", "-"},
        &exitCode);
    EXPECT_EQ(exitCode, 0) << "ffmpeg could not decode the raw grab";

    // Quadrant 00 becomes a waveform; the preset saved now carries it.
    key(window, "1");
    key(window, "ctrl+w");
    ASSERT_TRUE(waitUntil([] { return quadrantType("quad00") == 3; }, 30000));
    const QString preset = folder(kvOSGetDocumentsDir, "Viremo/1.ini");
    key(window, "alt+ctrl+shift+1");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(preset); }, 30000));
    const QString read = run("python3", {"-c",
                                         "import configparser,sys\n"
                                         "p=configparser.ConfigParser(interpolation=None)\n"
                                         "p.read(sys.argv[1])\n"
                                         "print(p['quadrants']['quad00\\\\type'])",
                                         preset});
    EXPECT_EQ(read, "3");

    // A histogram in its place, then the preset brings the waveform back.
    key(window, "ctrl+h");
    ASSERT_TRUE(waitUntil([] { return quadrantType("quad00") == 6; }, 30000));
    key(window, "alt+ctrl+1");
    EXPECT_TRUE(waitUntil([] { return quadrantType("quad00") == 3; }, 30000));
    photograph(window, "captures-e2e.png");
    EXPECT_TRUE(viremo.closeBy(window));
}

TEST(CapturesEndToEnd, LoadedStillShowsARawGrabEqualsItAndTheDisplayIsCaptured)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    // The tests of this program share one home: start from the default
    // layout (a picture panel), not one an earlier test left.
    QFile::remove(settingsPath());
    const QString still = QDir::temp().filePath("still.v210");
    {
        QFile file(still);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(v210Still());
    }
    // ffmpeg reads the still as written: red above, blue below.
    const QString stillPng = QDir::temp().filePath("still.png");
    int exitCode = -1;
    run("ffmpeg", {"-v", "error", "-y", "-f", "v210", "-video_size", QString("%1x%2").arg(kWidth).arg(kHeight), "-i",
                   still, "-frames:v", "1", stillPng},
        &exitCode);
    ASSERT_EQ(exitCode, 0);
    const QImage decoded(stillPng);
    EXPECT_TRUE(reddish(decoded.pixelColor(kWidth / 2, kHeight / 4))) << decoded.pixelColor(960, 270).name().toStdString();
    EXPECT_TRUE(bluish(decoded.pixelColor(kWidth / 2, kHeight * 3 / 4))) << decoded.pixelColor(960, 810).name().toStdString();

    Program viremo;
    ASSERT_TRUE(viremo.started());
    const QString window = findWindow(viremo.pid(), "Viremo");
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(viremo.pid()).size() == 1; }, kCatchUpTimeoutMs)); // the splash went

    const QString open = pickFromCaptureMenu(viremo.pid(), window, 4, "Select Image File");
    ASSERT_FALSE(open.isEmpty()) << "Load Frame opened no file dialog";
    photograph(open, "captures-load-frame.png");
    answerFileDialog(open, still);
    // The picture panel shows the still: a good share of red and of blue.
    const QImage shown = photographUntil(window, "captures-still.png", [](const QImage &shot) {
        const auto [red, blue] = redAndBlue(shot);
        return red > 500 && blue > 500;
    });
    const auto [red, blue] = redAndBlue(shown);
    EXPECT_GT(red, 500);
    EXPECT_GT(blue, 500);

    // A raw grab now carries the still's samples exactly.
    const QStringList before = grabs("*.v210");
    key(window, "ctrl+0");
    ASSERT_TRUE(waitUntil([&] { return grabs("*.v210").size() == before.size() + 1; }, 30000));
    QString grab;
    for (const QString &path : grabs("*.v210"))
        if (!before.contains(path))
            grab = path;
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(grab).size() == QFileInfo(still).size(); }, 10000));
    QThread::msleep(500); // the board may still be writing
    const QString stillSamples = v210Samples(still);
    EXPECT_FALSE(stillSamples.isEmpty());
    EXPECT_EQ(v210Samples(grab), stillSamples);

    // "Capture Display": a bitmap of the scope view that ImageMagick reads,
    // showing the still.
    const QString save = pickFromCaptureMenu(viremo.pid(), window, 1, "Screen Shot File");
    ASSERT_FALSE(save.isEmpty()) << "Capture Display opened no file dialog";
    photograph(save, "captures-display-dialog.png");
    const QString display = QDir::temp().filePath("display.bmp");
    answerFileDialog(save, display);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(display).size() > 0; }, 30000));
    QThread::msleep(500);
    const QString identified = run("identify", {"-format", "%m %w %h", display});
    EXPECT_TRUE(identified.startsWith("BMP")) << identified.toStdString(); // "BMP3": a Windows bitmap
    const auto [displayRed, displayBlue] = redAndBlue(QImage(display));
    EXPECT_GT(displayRed, 100);
    EXPECT_GT(displayBlue, 100);
    EXPECT_TRUE(viremo.closeBy(window));
}

TEST(CapturesEndToEnd, PresetCarryingTheSystemSwitchesTheFormat)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    // The window does not follow the input back to its format.
    QSettings(settingsPath(), QSettings::IniFormat).setValue("Settings/AutoFollowInput", 0);
    const QString preset = folder(kvOSGetDocumentsDir, "Viremo/2.ini");
    QDir().mkpath(QFileInfo(preset).path());
    {
        QFile file(preset);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 720p 50 (0x22109032) in place of the simulated input's 1080p 59.94.
        file.write("[General]\nProfileIncludesSystem=1\n\n[System%20Config]\nSignalFormat=571510834\n");
    }
    resetJournal();
    Program viremo;
    ASSERT_TRUE(viremo.started());
    const QString window = findWindow(viremo.pid(), "Viremo");
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(viremo.pid()).size() == 1; }, kCatchUpTimeoutMs));
    TitleWatch titles(window);
    ASSERT_TRUE(titles.watching());
    key(window, "alt+ctrl+2");
    EXPECT_TRUE(waitForJournal([](const QStringList &lines) {
        return !lines.filter(QRegExp("^set id=900 .* value=571510834 ")).isEmpty();
    }));
    // The board took it: the title names the preset's system beside the input.
    const auto named = [](const QStringList &seen) {
        return !seen.isEmpty() && seen.last().contains("System Setup: 720p 50");
    };
    const QStringList seen = titles.until(named, 20000);
    const QString title = seen.value(seen.size() - 1);
    EXPECT_TRUE(named(seen)) << title.toStdString();
    EXPECT_TRUE(title.contains("Current Input: 1080p 59.94")) << title.toStdString();
    photograph(window, "captures-system-preset.png");
    EXPECT_TRUE(viremo.closeBy(window));
}

namespace {

// One start of the program under strace with an update answer offering a
// newer version at address and the last check ten days back: the box
// shows, "Download" is pressed. Returns the system calls that reach for a
// peer (connect and the sends), one per line.
QStringList updateRun(const QString &address, const QString &name)
{
    const qulonglong today = qulonglong(std::time(nullptr)) / 86400;
    QSettings(settingsPath(), QSettings::IniFormat).setValue("LastUpdateTime", today - 10);
    QFile answer(configPath("update-answer.txt"));
    if (!answer.open(QIODevice::WriteOnly))
        return {"no answer file"};
    answer.write("1\n9.1.0\n" + address.toUtf8() + "\nA newer version is ready.\n");
    answer.close();

    const QString trace = QDir::temp().filePath(name + ".strace");
    Program viremo({"strace", "-f", "--seccomp-bpf", "-e", "trace=connect,sendto,sendmsg,sendmmsg", "-o", trace},
                   "viremo");
    EXPECT_TRUE(viremo.started());
    EXPECT_TRUE(waitUntil([&] { return viremo.pid() > 0; }));
    const QString window = findWindow(viremo.pid(), "Viremo");
    EXPECT_FALSE(window.isEmpty());
    const QString box = findWindow(viremo.pid(), "ZivorurEdiza", kCatchUpTimeoutMs);
    EXPECT_FALSE(box.isEmpty()) << "no update box";
    // The box is drawn a moment after it is mapped: until then the window
    // behind shows through (the black scope view).
    photographUntil(box, name + ".png", [](const QImage &shot) {
        return !shot.isNull() && shot.pixelColor(shot.width() / 2, 4) != QColor(Qt::black);
    });
    // "Download" is the box's default button; a key sent before the box
    // holds the focus is lost: focus it and press again.
    bool closed = false;
    for (int attempt = 0; attempt < 5 && !closed && !box.isEmpty(); ++attempt) {
        key(box, "Return");
        closed = waitUntil([&] { return findWindow(viremo.pid(), "ZivorurEdiza", 0).isEmpty(); }, 3000);
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(QSettings(settingsPath(), QSettings::IniFormat).value("LastUpdateTime").toULongLong(), today);
    QThread::msleep(2000); // time for an opener to be started, if one were
    EXPECT_TRUE(viremo.closeBy(window, kCatchUpTimeoutMs));

    QFile traced(trace);
    if (!traced.open(QIODevice::ReadOnly))
        return {"no trace"};
    const QStringList calls = QString::fromUtf8(traced.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(calls.filter("AF_UNIX").isEmpty()) << "strace saw not even the X server connection";
    return calls;
}

} // namespace

TEST(CapturesEndToEnd, UpdateCheckStaysOffTheNetworkAndOpensOnlyWebAddresses)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    // A stand-in desktop opener first in the PATH records what it is given.
    const QString bin = QDir::temp().filePath("bin");
    const QString opened = QDir::temp().filePath("opened.txt");
    QDir().mkpath(bin);
    {
        QFile opener(bin + "/xdg-open");
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + opened.toUtf8() + "'\n");
        opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
    }
    qputenv("PATH", bin.toUtf8() + ":" + qgetenv("PATH"));

    QStringList calls = updateRun("file:///etc/passwd", "update-file");
    EXPECT_FALSE(QFile::exists(opened)) << "a file: address reached the desktop";
    const QString https = "https://downloads.example/viremo-9.1.0.tar.gz";
    calls << updateRun(https, "update-https");
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(opened); }, 10000));
    QFile record(opened);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(record.readAll()), https + "\n");

    const QStringList network = calls.filter(QRegExp("AF_INET6?\\b"));
    EXPECT_TRUE(network.isEmpty()) << network.join('\n').toStdString();
}
