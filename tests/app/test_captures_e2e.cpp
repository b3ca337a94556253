// The real program on the simulated board under the X server that the test
// script starts: Ctrl with a digit grabs the input frame (JPEG at the digit's
// quality, Ctrl+0 raw 10-bit), read back by ffprobe, ImageMagick, djpeg and
// ffmpeg; Alt+Ctrl+Shift+digit saves a numbered preset that Python's
// configparser reads with the live settings, and Alt+Ctrl+digit loads it back.
#include "e2e.h"

#include <zivereraz.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>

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
    const QString window = findWindow(viremo.pid(), "Viremo", 30000);
    ASSERT_FALSE(window.isEmpty());

    // Grabs: quality 100 and 25, then raw 10-bit.
    for (const char *keys : {"ctrl+1", "ctrl+3"}) {
        const int before = grabs("*.jpg").size();
        key(window, keys);
        ASSERT_TRUE(waitUntil([&] { return grabs("*.jpg").size() == before + 1; }, 30000)) << keys;
    }
    key(window, "ctrl+0");
    ASSERT_TRUE(waitUntil([] { return grabs("*.v210").size() == 1; }, 30000));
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
