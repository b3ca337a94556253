// tools/panelshot against an independent reading: the PNGs are read back
// with ImageMagick, the safe areas, picture frame and active region must
// sit on the rows and columns computed here from the settings fractions,
// and the selection drags must leave the region the mapping gives.
#include "graticulefixtures.h"
#include "testfiles.h"

#include "settingsvmo.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

const QString kTool = VIREMO_BINARY_DIR "/bin/panelshot";

struct Raster {
    int w = 0, h = 0;
    QByteArray rgb;
    bool white(int x, int y) const { return channel(x, y, 0) > 200 && channel(x, y, 2) > 200; }
    bool regionColour(int x, int y) const
    {
        return std::abs(channel(x, y, 0) - 250) < 10 && std::abs(channel(x, y, 1) - 200) < 10 &&
               channel(x, y, 2) < 20;
    }
    int channel(int x, int y, int c) const { return uint8_t(rgb[(y * w + x) * 3 + c]); }
};

// The PNG as ImageMagick reads it.
Raster readPng(const QString &path, int w, int h)
{
    QProcess convert;
    convert.start("convert", {path, "-depth", "8", "rgb:-"});
    EXPECT_TRUE(convert.waitForFinished(60000));
    Raster r;
    r.w = w;
    r.h = h;
    r.rgb = convert.readAllStandardOutput();
    EXPECT_EQ(r.rgb.size(), w * h * 3) << path.toStdString();
    return r;
}

QString run(const QStringList &args)
{
    QProcess tool;
    tool.start(kTool, args);
    EXPECT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
}

QString blackStill()
{
    const QString path = QString::fromStdString(tempPath("black.jpg"));
    if (!QFile::exists(path)) {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=black:s=1920x1080",
                                "-frames:v", "1", path});
        EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    }
    return path;
}

struct Fractions {
    const char *group;
    double left, right, top, bottom;
};

// An outline's four sides: white (or the region's colour) along each.
void expectOutline(const Raster &r, int l, int t, int rt, int b, bool region)
{
    auto on = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= r.w || y >= r.h)
            return false;
        return region ? r.regionColour(x, y) : r.white(x, y);
    };
    const int mx = (l + rt) / 2, my = (t + b) / 2;
    EXPECT_TRUE(on(mx, t)) << "top " << t;
    EXPECT_TRUE(on(mx, b)) << "bottom " << b;
    EXPECT_TRUE(on(l, my)) << "left " << l;
    EXPECT_TRUE(on(rt, my)) << "right " << rt;
    // One pixel thick, on exactly those rows and columns.
    EXPECT_FALSE(on(mx, t + 1) || on(mx, t - 1)) << "around top " << t;
    EXPECT_FALSE(on(mx, b + 1) || on(mx, b - 1)) << "around bottom " << b;
    EXPECT_FALSE(on(l + 1, my) || on(l - 1, my)) << "around left " << l;
}

} // namespace

TEST(PanelShot, SafeAreasFrameAndRegionLandWhereTheFractionsSay)
{
    const Fractions fractions[] = {{"SafeAction", 0.05, 0.08, 0.1, 0.02},
                                   {"TitleAction", 0.15, 0.12, 0.2, 0.17},
                                   {"SafeGraphic", 0.22, 0.3, 0.3, 0.33}};
    {
        QSettingsVmo settings;
        for (const Fractions &f : fractions) {
            settings.setValue(QString(f.group) + "/left", QString::number(f.left));
            settings.setValue(QString(f.group) + "/right", QString::number(f.right));
            settings.setValue(QString(f.group) + "/top", QString::number(f.top));
            settings.setValue(QString(f.group) + "/bottom", QString::number(f.bottom));
        }
    }
    const QString still = blackStill();
    const struct { int w, h; } panels[] = {{960, 600}, {1000, 540}};
    for (const auto &p : panels) {
        SCOPED_TRACE(testing::Message() << p.w << "x" << p.h);
        const QString out = QString::fromStdString(tempPath("safe.png"));
        const QString printed = run({"panel", "--size", QString("%1x%2").arg(p.w).arg(p.h), "--still", still,
                                     "--safe", "action,title,graphic,frame,region", "--region=0x1e0,1440,270,810",
                                     out});
        EXPECT_EQ(printed, "region 480 1440 270 810");
        const Raster r = readPng(out, p.w, p.h);
        // The picture of 1920 x 1080 inside the panel.
        const double scale = std::min(p.w / 1920.0, p.h / 1080.0);
        const int pw = int(1920 * scale), ph = int(1080 * scale);
        const int x0 = (p.w - pw) / 2, y0 = (p.h - ph) / 2, x1 = x0 + pw - 1, y1 = y0 + ph - 1;
        expectOutline(r, x0, y0, x1, y1, false);
        for (const Fractions &f : fractions) {
            SCOPED_TRACE(f.group);
            const int l = x0 + int(f.left * pw), rt = x1 - int(f.right * pw);
            const int t = y0 + int(f.top * ph), b = y1 - int(f.bottom * ph);
            expectOutline(r, l, t, rt, b, false);
        }
        const int rl = x0 + 480 * pw / 1920, rr = x0 + 1440 * pw / 1920 - 1;
        const int rtop = y0 + 270 * ph / 1080, rb = y0 + 810 * ph / 1080 - 1;
        expectOutline(r, rl, rtop, rr, rb, true);
    }
}

TEST(PanelShot, SelectionDragsGiveTheMappedRegion)
{
    const QString still = blackStill();
    // 960 x 600 letterboxed (30 rows of bars) and 1000 x 540 pillarboxed
    // (20 columns); the expected region from the picture's own scale.
    const struct { int w, h; QString select; QString region; } cases[] = {
        {960, 600, "100,130,300,330", "region 200 600 200 600"},
        {960, 600, "300,330,100,130", "region 200 600 200 600"},
        {960, 600, "900,500,1200,900", "region 1800 1920 940 1080"},
        {960, 600, "100,10,300,330", "region 200 600 0 600"},
        {960, 600, "-50,-40,300,330", "region 0 600 0 600"},
        {1000, 540, "0x0a,-20,520,270", "region 0 1000 0 540"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.select.toStdString());
        const QString out = QString::fromStdString(tempPath("select.png"));
        EXPECT_EQ(run({"panel", "--size", QString("%1x%2").arg(c.w).arg(c.h), "--still", still, "--select",
                       c.select, out}),
                  c.region);
    }
}

// A still the board refuses ends the tool with its message and exit code 2,
// never with a crash at teardown: thirty runs, three at a time, each under a
// memory limit and a timeout.
TEST(PanelShot, RefusedStillEndsCleanlyEveryTime)
{
    const QString refused = QString::fromStdString(tempPath("short.v210"));
    {
        QFile file(refused);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, '\x40'));
    }
    constexpr int kRuns = 30, kAtOnce = 3;
    int clean = 0;
    for (int started = 0; started < kRuns; started += kAtOnce) {
        std::vector<std::unique_ptr<QProcess>> tools;
        for (int k = 0; k < kAtOnce; ++k) {
            auto tool = std::make_unique<QProcess>();
            tool->start("sh", {"-c", "ulimit -v 8000000; exec timeout 120 \"$0\" panel --size 160x90 --still "
                                     "\"$1\" \"$2\"",
                               kTool, refused, QString::fromStdString(tempPath("refused.png"))});
            tools.push_back(std::move(tool));
        }
        for (auto &tool : tools) {
            EXPECT_TRUE(tool->waitForFinished(180000));
            const QString err = QString::fromLocal8Bit(tool->readAllStandardError());
            const bool ok = tool->exitStatus() == QProcess::NormalExit && tool->exitCode() == 2 &&
                            err.contains("panelshot panel: the board did not load");
            EXPECT_TRUE(ok) << "exit " << tool->exitCode() << " status " << tool->exitStatus() << ": "
                            << err.toStdString();
            clean += ok;
        }
    }
    EXPECT_EQ(clean, kRuns);
}

TEST(PanelShot, GraticuleFromAStructureFile)
{
    const auto bytes = fixtures::bytesOf(*fixtures::waveform());
    const QString in = QString::fromStdString(tempPath("wave.bin"));
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
    f.close();
    const QString out = QString::fromStdString(tempPath("wave.png"));
    run({"graticule", "--type", "3", "--flags", "0x2", "--size", "320x240", "--structure", in, out});
    // ImageMagick: transparent where nothing is drawn, ink on the luma line.
    QProcess identify;
    identify.start("convert", {out, "-format", "%w %h %[channels] %[pixel:p{5,200}] %[fx:p{290,30}.a>0.2]", "info:"});
    ASSERT_TRUE(identify.waitForFinished(60000));
    const QString info = QString::fromLatin1(identify.readAllStandardOutput());
    EXPECT_TRUE(info.startsWith("320 240 srgba")) << info.toStdString();
    EXPECT_TRUE(info.contains("srgba(0,0,0,0)")) << info.toStdString();
    EXPECT_TRUE(info.endsWith(" 1")) << info.toStdString();
    // A short file is no structure: nothing is painted but the frame of a
    // zeroed one; type 25 keeps the previous (zero) structure.
    QFile shortFile(in);
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    shortFile.write(reinterpret_cast<const char *>(bytes.data()), 100);
    shortFile.close();
    for (const char *type : {"3", "25"}) {
        run({"graticule", "--type", type, "--size", "320x240", "--structure", in, out});
        QProcess mean;
        mean.start("convert", {out, "-alpha", "extract", "-format", "%[fx:maxima]", "info:"});
        ASSERT_TRUE(mean.waitForFinished(60000));
        EXPECT_EQ(QString::fromLatin1(mean.readAllStandardOutput()).trimmed(), "0") << type;
    }
}

// The panel paints its graticule on the screen's platform and the reference
// pictures come from panelshot without a screen: the board's own scales
// (the YCbCr waveform's crowded numbers and captions, the audio meter's
// levels) must come out the same on both, labels included, as ImageMagick
// counts the differing pixels.
TEST(PanelShot, GraticuleLabelsAlikeOnTheScreenAndWithout)
{
    const struct {
        int type;
        const char *size;
    } cases[] = {{3, "357x425"}, {3, "535x425"}, {19, "357x425"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.size);
        const QString base = QString::fromStdString(tempPath("board")) + QString::number(c.type) + c.size;
        QProcess dump;
        dump.start(VIREMO_BINARY_DIR "/bin/scopedump", {"--source", "bars75", "--type", QString::number(c.type),
                                                         "--size", c.size, "--png", base + "-trace.png",
                                                         "--structure", base + ".bin"});
        ASSERT_TRUE(dump.waitForFinished(120000));
        ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
        QStringList shots;
        for (const char *platform : {"xcb", "offscreen"}) {
            QProcess tool;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_QPA_PLATFORM", platform);
            tool.setProcessEnvironment(env);
            shots << base + "-" + platform + ".png";
            tool.start(kTool, {"graticule", "--type", QString::number(c.type), "--brightness", "100", "--size",
                               c.size, "--structure", base + ".bin", shots.last()});
            ASSERT_TRUE(tool.waitForFinished(120000));
            ASSERT_EQ(tool.exitCode(), 0) << platform << ": " << tool.readAllStandardError().toStdString();
        }
        // Something to compare: the scale's text is there.
        QProcess ink;
        ink.start("convert", {shots[0], "-alpha", "extract", "-threshold", "50%", "-format", "%[fx:mean*w*h]", "info:"});
        ASSERT_TRUE(ink.waitForFinished(60000));
        EXPECT_GT(ink.readAllStandardOutput().trimmed().toDouble(), 500.0);
        QProcess compare;
        compare.start("compare", {"-metric", "AE", "-fuzz", "20%", shots[0], shots[1], "null:"});
        ASSERT_TRUE(compare.waitForFinished(60000));
        // AE goes to standard error.
        EXPECT_LE(compare.readAllStandardError().trimmed().toDouble(), 20.0);
    }
}
