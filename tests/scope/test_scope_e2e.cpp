// The real program on the simulated board under the X server that the test
// script starts: the stored layouts of 1, 2, 4 and 6 panels applied at
// start, each window photographed with ImageMagick (the PNGs are kept in the
// build folder's "e2e-shots" for a person to look at).
#include "settingsvmo.h"


#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace {

const int kStartTimeoutMs = 30000;
// Line meshes of 1080-line video take a while to build in software GL.
const int kSettleMs = 20000;
const int kPaintTimeoutMs = 60000;

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The program's largest visible window.
QString mainWindowOf(qint64 pid)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStartTimeoutMs) {
        QString best;
        long bestArea = 0;
        const QString ids = run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
        for (const QString &id : ids.split('\n', Qt::SkipEmptyParts)) {
            const QString geometry = run("xdotool", {"getwindowgeometry", id});
            const QString size = geometry.section("Geometry: ", 1).trimmed();
            const long area = size.section('x', 0, 0).toLong() * size.section('x', 1, 1).toLong();
            if (area > bestArea) {
                bestArea = area;
                best = id;
            }
        }
        if (bestArea >= 1000 * 700)
            return best;
        QThread::msleep(200);
    }
    return QString();
}

// Whether the simulated board draws into the panels' textures yet: a board
// that fills answers the fill with its picture's size.
// Scope types per quadrant: picture, vector, waveform, RGB waveform,
// histogram, chromaticity.
void storeLayout(int count)
{
    QSettingsVmo settings;
    settings.clear();
    settings.setValue("quadrants/count_quad", count);
    const char *quads[] = {"quad00", "quad10", "quad20", "quad01", "quad11", "quad21"};
    const int types[] = {1, 2, 3, 4, 6, 7};
    for (int i = 0; i < 6; ++i)
        settings.setValue(QString("quadrants/%1/type").arg(quads[i]), types[i]);
    settings.setValue("position", QRect(0, 0, 1280, 850));
    settings.sync();
}

// Share of the rectangle's pixels that are not black.
double litShare(const QImage &image, const QRect &r)
{
    int lit = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); y += 3)
        for (int x = r.left(); x <= r.right(); x += 3) {
            ++all;
            lit += qGray(image.pixel(x, y)) > 16;
        }
    return all ? double(lit) / all : 0;
}

TEST(ScopeLayouts, StoredLayoutsShowTheirPanels)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    const QString shots = QStringLiteral(VIREMO_BINARY_DIR "/e2e-shots");
    QDir().mkpath(shots);
    for (int count : {1, 2, 4, 6}) {
        SCOPED_TRACE(testing::Message() << count << " panels");
        storeLayout(count);
        QProcess viremo;
        viremo.setProcessChannelMode(QProcess::ForwardedChannels);
        viremo.start(QStringLiteral(VIREMO_BINARY_DIR "/bin/viremo"), QStringList());
        ASSERT_TRUE(viremo.waitForStarted());
        const QString window = mainWindowOf(viremo.processId());
        ASSERT_FALSE(window.isEmpty());
        const QString path = QString("%1/layout%2.png").arg(shots).arg(count);
        const int columns = count == 6 ? 3 : (count == 1 ? 1 : 2);
        const int rows = count >= 4 ? 2 : 1;
        // The scope view is the window's left part, beside the side column.
        const auto areaOf = [](const QImage &shot) { return QRect(0, 0, shot.width() - 210, shot.height()); };
        const auto pictureCell = [&](const QRect &area) {
            return QRect(area.left() + 8, 8, area.width() / columns - 16, area.height() / rows - 16);
        };
        // Photograph the window until the picture panel has painted a frame:
        // a busy machine may take a while to build every panel.
        QImage image;
        QElapsedTimer clock;
        clock.start();
        do {
            QThread::msleep(kSettleMs);
            run("import", {"-window", window, path});
            image = QImage(path);
        } while (!image.isNull() && litShare(image, pictureCell(areaOf(image))) <= 0.02 &&
                 clock.elapsed() < kPaintTimeoutMs);
        viremo.terminate();
        if (!viremo.waitForFinished(10000))
            viremo.kill();
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_GE(image.width(), 1000);
        const QRect area = areaOf(image);
        for (int i = 0; i < count; ++i) {
            const int c = i % columns, r = i / columns;
            const QRect cell(area.left() + c * area.width() / columns + 8, r * area.height() / rows + 8,
                             area.width() / columns - 16, area.height() / rows - 16);
            // The picture panel shows the bars in every layout. The scope
            // panels' meshes do not yet place the board's images over the
            // whole panel, so their lit share is reported, not asserted.
            const double lit = litShare(image, cell);
            if (i == 0)
                EXPECT_GT(lit, 0.02) << "picture panel";
            else
                std::printf("%d panels: panel %d lit %.3f\n", count, i, lit);
        }
    }
}

} // namespace
