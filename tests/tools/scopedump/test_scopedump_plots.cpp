// scopedump of the plot family (22, 23, 24, 29), the 6 bar gamut (30) and
// the inverted chromaticity diagram at panel sizes users have: each draws
// a trace, not a placeholder, and names its graticule in its structure;
// the inverted diagram keeps the bars' points dark on its white.
#include "scopeimages.h"
#include "testfiles.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace {

const std::string kTool = std::string(VIREMO_BINARY_DIR) + "/bin/scopedump";

struct Dump {
    QImage image;
    std::set<std::string> labels;
    std::vector<uint8_t> structure;
};

Dump dump(const std::string &options, const std::string &name)
{
    Dump d;
    const std::string png = tempPath(name + ".png"), json = tempPath(name + ".json"),
                      structure = tempPath(name + ".bin");
    const int s = commandStatus(kTool + " " + options + " --png " + png + " --json " + json + " --structure " +
                                structure);
    EXPECT_EQ(s, 0) << options;
    if (s != 0)
        return d;
    d.image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    const std::vector<uint8_t> text = readFileBytes(json);
    const QJsonObject root =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(text.data()), int(text.size()))).object();
    for (const QJsonValue &v : root["labels"].toArray())
        d.labels.insert(v.toObject()["text"].toString().toStdString());
    d.structure = readFileBytes(structure);
    return d;
}

size_t litPixels(const QImage &image)
{
    size_t n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += scopeimages::brightest(image.pixel(x, y)) >= 96;
    return n;
}

} // namespace

TEST(ScopedumpPlots, EachTypeDrawsItsTraceAndNamesItsGraticule)
{
    const struct {
        int type;
        const char *source;
        std::vector<std::string> labels;
        size_t lit; // at least this many bright pixels at the smaller size
    } cases[] = {
        {22, "bars75", {"0", "100", "Yl", "Cy", "Y/Cb", "Y/Cr"}, 40},
        {23, "ramp", {"0", "50", "100", "RGB", "Y"}, 400},
        {24, "bars100", {"-50", "0", "100", "150"}, 400},
        {29, "moving", {"0", "50", "100"}, 400},
        {30, "bars75", {"R+", "R-", "G+", "G-", "B+", "B-", "1%"}, 20},
    };
    for (const auto &c : cases)
        for (const char *size : {"427x240", "960x540"}) {
            SCOPED_TRACE(std::to_string(c.type) + " " + size);
            const Dump d = dump("--source " + std::string(c.source) + " --type " + std::to_string(c.type) +
                                    " --size " + size,
                                "plot" + std::to_string(c.type) + size);
            ASSERT_FALSE(d.image.isNull());
            EXPECT_GE(litPixels(d.image), c.lit) << "a placeholder, not a trace";
            for (const std::string &label : c.labels)
                EXPECT_TRUE(d.labels.count(label)) << "no label " << label;
        }
}

TEST(ScopedumpPlots, TheInvertedChromaticityShowsTheBarsAsDarkPoints)
{
    // The default view's panel sizes: the diagram is shown smaller than its
    // plane, and each of the seven colours of the bars (six and white)
    // stays a dark point on the white.
    for (const char *size : {"427x240", "640x360"}) {
        SCOPED_TRACE(size);
        const Dump d = dump(std::string("--source bars75 --type 7 --flags 0x00100000 --size ") + size,
                            std::string("invert") + size);
        ASSERT_FALSE(d.image.isNull());
        ASSERT_GE(d.structure.size(), 32u);
        double box[4];
        std::memcpy(box, d.structure.data(), sizeof box);
        // The diagram's area, inside its edges: white with dark points.
        const QRect area(QPoint(int(box[0]) + 2, int(box[1]) + 2), QPoint(int(box[2]) - 3, int(box[3]) - 3));
        const QImage inside = d.image.copy(area);
        size_t white = 0;
        for (int y = 0; y < inside.height(); ++y)
            for (int x = 0; x < inside.width(); ++x)
                white += scopeimages::brightest(inside.pixel(x, y)) > 200;
        EXPECT_GT(white, size_t(inside.width()) * inside.height() * 9 / 10) << "the light display";
        // Where each colour of the bars lies: xy of its Rec. 709 primaries,
        // on the diagram's axes (x to 0.8 across, y to 0.9 up).
        const double toXyz[3][3] = {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
        for (int rgb = 1; rgb < 8; ++rgb) {
            double xyz[3] = {0, 0, 0};
            for (int row = 0; row < 3; ++row)
                for (int c = 0; c < 3; ++c)
                    xyz[row] += toXyz[row][c] * ((rgb >> (2 - c)) & 1);
            const double sum = xyz[0] + xyz[1] + xyz[2], x = xyz[0] / sum, y = xyz[1] / sum;
            const int px = int(box[0] + x / 0.8 * (box[2] - box[0])), py = int(box[1] + (1 - y / 0.9) * (box[3] - box[1]));
            int darkest = 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    darkest = std::min(darkest, scopeimages::brightest(d.image.pixel(px + dx, py + dy)));
            EXPECT_LT(darkest, 128) << "no dark point at the colour " << rgb << " (x " << x << ", y " << y << ")";
        }
    }
}
