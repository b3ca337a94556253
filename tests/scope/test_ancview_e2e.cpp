// The real program's packet view on the simulated board under the X server
// the test script starts: the script answers the ancillary data with the
// words of a file (a caption packet with a broken checksum and an AFD
// packet), the view lists them (a red "Error" and green cells), then a
// stream of garbage files under every layout flag and format passes
// through it, and the view still lists the packets afterwards. The board
// reads a file when it is asked for the words, so the script's files hold
// the good words until the view has listed them and only then turn to
// garbage: however late the window shows, the listing is judged on good
// words.
#include "ancbuild.h"
#include "e2e.h"

#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <random>

namespace {

using namespace e2e;

// Where the "Show ANC" box sits in the line-data view at the default size.
const QPoint kShowAncBox(782, 15);
// The packet table's part of the window (the side column and the pixel
// viewer below have green of their own).
const QRect kTableArea(0, 30, 1060, 620);
// The view lists the packets a few seconds after the window shows; the
// garbage's turns come after that on an idle machine, and files whose turn
// passed before the listing simply held good words.
constexpr int kGarbageFromMs = 20000, kGarbageStepMs = 400, kGarbageFiles = 24;

// Written under another name and renamed, so the board never reads half a file.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path + ".new");
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) == 0;
}

QByteArray wordBytes(const ancbuild::Words &words)
{
    QByteArray bytes;
    for (uint16_t w : words)
        bytes.append(char(w & 0xFF)).append(char(w >> 8));
    return bytes;
}

bool shows(const QImage &shot, QColor colour)
{
    for (int y = kTableArea.top(); y <= kTableArea.bottom() && y < shot.height(); ++y)
        for (int x = kTableArea.left(); x <= kTableArea.right() && x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == colour)
                return true;
    return false;
}

bool listsThePackets(const QImage &shot)
{
    return shows(shot, QColor(255, 0, 0)) && shows(shot, QColor(0, 255, 0));
}

// Garbage of every kind the reader must survive: random words, odd bytes,
// nothing, all ones, and records whose length and count words claim far
// more than there is.
QByteArray garbage(int k, std::mt19937 &random)
{
    std::uniform_int_distribution<int> byte(0, 255);
    const int sizes[] = {0, 1, 7, 64, 1023, 4096, 40001};
    QByteArray bytes(sizes[k % 7], '\0');
    for (char &b : bytes)
        b = char(byte(random));
    if (k % 4 == 1)
        bytes.fill(char(0xFF));
    if (k % 4 == 2 && bytes.size() >= 16) {
        bytes[8] = bytes[9] = bytes[10] = bytes[11] = char(0xFF); // length words
        bytes[12] = bytes[14] = char(0xFF);                       // count words
    }
    return bytes;
}

} // namespace

TEST(AncViewEndToEnd, ListsAFilesPacketsAndSurvivesGarbage)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    const QDir dir = QDir::temp();
    const QString good = dir.filePath("good.anc");
    const QByteArray goodWords = wordBytes(ancbuild::structured({{9, 0x61, 0x01, ancbuild::cdp(2, false)},
                                                                 {12, 0x41, 0x05, ancbuild::afd(10)}}));
    ASSERT_TRUE(writeBytes(good, goodWords));
    const char *const layouts[] = {"131072,0", "12288,0", "143360,0", "131072,4096", "131072,8192",
                                   "4294967295,4294967295"};
    std::mt19937 random(14);
    QByteArray script = "0:anc=" + good.toUtf8() + ",131072,0";
    QStringList garbagePaths;
    for (int k = 0; k < kGarbageFiles; ++k) {
        garbagePaths << dir.filePath(QString("g%1").arg(k));
        ASSERT_TRUE(writeBytes(garbagePaths.back(), goodWords));
        script += ";" + QByteArray::number(kGarbageFromMs + k * kGarbageStepMs) + ":anc=" +
                  garbagePaths.back().toUtf8() + "," + layouts[k % 6];
    }
    const int garbageEndMs = kGarbageFromMs + kGarbageFiles * kGarbageStepMs;
    script += ";" + QByteArray::number(garbageEndMs) + ":anc=" + good.toUtf8() + ",131072,0";
    ASSERT_LT(script.size(), 4000) << "the simulator reads scripts of up to 4 KiB";

    zivTestReset();
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Script", script.data(), nullptr, KVCFG_WRITE);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    zivTestReset();

    Program viremo;
    ASSERT_TRUE(viremo.started());
    const QString window = findWindow(viremo.pid(), "Viremo");
    ASSERT_FALSE(window.isEmpty());
    // The script's time began when the board opened, before the window showed.
    QElapsedTimer sinceOpen;
    sinceOpen.start();
    key(window, "ctrl+d");
    photographUntil(window, "ancview-e2e-grid.png", [](const QImage &s) { return !s.isNull(); }, 5000);
    QImage shot;
    for (int attempt = 0; attempt < 3 && !listsThePackets(shot); ++attempt) {
        click(window, kShowAncBox);
        shot = photographUntil(window, "ancview-e2e.png", listsThePackets, 20000);
    }
    ASSERT_TRUE(listsThePackets(shot)) << "the packet view shows no packets of the file";
    std::printf("the view listed the packets %lld ms after the window showed\n", qint64(sinceOpen.elapsed()));
    for (int k = 0; k < kGarbageFiles; ++k)
        ASSERT_TRUE(writeBytes(garbagePaths[k], garbage(k, random)));

    while (sinceOpen.elapsed() < garbageEndMs + 3000) {
        ASSERT_TRUE(viremo.running()) << "the program ended during the garbage";
        QThread::msleep(500);
    }
    shot = photographUntil(window, "ancview-e2e-after.png", listsThePackets, 20000);
    EXPECT_TRUE(listsThePackets(shot)) << "the packets are no longer listed after the garbage";
    EXPECT_TRUE(viremo.closeBy(window));
}
