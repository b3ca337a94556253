// The real program on the simulated board under the X server that the test
// script starts: a v210 still of known codes (read back by ffmpeg) is the
// input; Ctrl+D opens the line-data view, whose grid must show the still's
// words: its flag and preamble sequences take their marking colours at the
// cells where the still has them.
#include "e2e.h"
#include "v210still.h"

#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

using namespace e2e;

constexpr int kWidth = 1920, kHeight = 1080;

// Frame row 2 carries an ancillary-data flag at its first word (000, 3FF,
// 3FF on every second word), then DID, SDID and the data count at word 10;
// frame row 5 a timing-reference preamble at word 10. The grid shows 32
// words of each row, so the count and the preamble share a column.
uint16_t sample(int row, int k)
{
    if (row == 2) {
        switch (k) {
        case 0: return 0x000;
        case 2: case 4: return 0x3FF;
        case 6: return 0x061;
        case 8: return 0x001;
        case 10: return 0x049;
        default: break;
        }
    }
    if (row == 5 && (k == 10 || k == 12 || k == 14))
        return k == 10 ? 0x3FF : 0x000;
    return k % 2 ? 0x200 + (k % 64) : 0x200;
}

// The bounding box of the pixels of one colour.
QRect area(const QImage &shot, QColor colour)
{
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(DataViewEndToEnd, TheGridShowsTheStillsWords)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    const QString still = QDir::temp().filePath("codes.v210");
    ASSERT_TRUE(v210::write(still, kWidth, kHeight, sample));

    // The outside decoder reads the same codes out of the file.
    const QString planes = QDir::temp().filePath("codes.yuv");
    int exitCode = -1;
    run("ffmpeg", {"-v", "error", "-y", "-f", "v210", "-video_size", "1920x1080", "-i", still, "-f", "rawvideo",
                   "-pix_fmt", "yuv422p10le", planes},
        &exitCode);
    ASSERT_EQ(exitCode, 0);
    QFile decoded(planes);
    ASSERT_TRUE(decoded.open(QIODevice::ReadOnly));
    const QByteArray yuv = decoded.readAll();
    ASSERT_EQ(yuv.size(), kWidth * kHeight * 2 * 2);
    const auto *y = reinterpret_cast<const uint16_t *>(yuv.constData());
    const auto *cb = y + kWidth * kHeight;
    const auto *cr = cb + kWidth / 2 * kHeight;
    // Word k of a row: Cb of pair k/4, Y of pixel k/2, Cr of pair k/4.
    for (int row : {2, 5}) {
        for (int k = 0; k < 32; ++k) {
            const int at = row * kWidth;
            const int got = k % 2 ? y[at + k / 2] : (k % 4 == 0 ? cb[at / 2 + k / 4] : cr[at / 2 + k / 4]);
            EXPECT_EQ(got, sample(row, k)) << "row " << row << " word " << k;
        }
    }

    zivTestReset();
    const QByteArray script = "0:still=" + still.toUtf8();
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Script", const_cast<char *>(script.constData()), nullptr,
                     KVCFG_WRITE);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    zivTestReset();

    Program viremo;
    ASSERT_TRUE(viremo.started());
    const QString window = findWindow(viremo.pid(), "Viremo");
    ASSERT_FALSE(window.isEmpty());
    run("xdotool", {"windowfocus", "--sync", window});
    run("xdotool", {"key", "ctrl+d"});

    const QColor flag(Qt::darkGray), header(Qt::darkBlue), count(Qt::darkMagenta), preamble(255, 10, 10);
    const QImage shot = photographUntil(window, "dataview-e2e.png", [&](const QImage &s) {
        return !area(s, count).isEmpty() && !area(s, preamble).isEmpty();
    });
    const QRect countCell = area(shot, count), preambleCell = area(shot, preamble), headerCells = area(shot, header);
    ASSERT_FALSE(countCell.isEmpty()) << "no data count cell marked";
    ASSERT_FALSE(preambleCell.isEmpty()) << "no preamble cell marked";
    ASSERT_FALSE(headerCells.isEmpty()) << "no identifier cells marked";
    // One cell each, in the same column, three rows apart.
    EXPECT_EQ(countCell.size(), preambleCell.size());
    EXPECT_EQ(countCell.left(), preambleCell.left());
    EXPECT_EQ(preambleCell.top() - countCell.top(), 3 * countCell.height());
    // The identifiers (columns 6 and 8) lie on the count's row, left of it.
    EXPECT_EQ(headerCells.top(), countCell.top());
    EXPECT_EQ(headerCells.right() + 1 + countCell.width(), countCell.left());
    EXPECT_FALSE(area(shot, flag).isEmpty());
    EXPECT_TRUE(viremo.closeBy(window));
}
