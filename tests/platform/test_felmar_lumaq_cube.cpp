// The Luma Q Vector and the Colour Cube on colour bars FFmpeg makes here:
// each bar's point lands where the display's geometry puts its colour
// (worked out here from the Rec. 709 matrix and the panel's trace
// rectangle), and the structures carry the labelled graticules.
#include "engine/plots.h"
#include "engine/scopes.h"
#include "engine/structures.h"
#include "engine/videoscope.h"
#include "felmar_files.h"
#include "felmar_frames.h"
#include "input/stillfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

using namespace felmar;
using namespace felmartest;

namespace {

constexpr int kW = 384, kH = 64; // a v210 line holds whole groups of 48 pixels
// The bars left to right and their R, G, B bits: white, yellow, cyan,
// green, magenta, red, blue, black.
const char *const kBarNames[8] = {"W", "Yl", "Cy", "G", "Mg", "R", "B", "Bk"};
constexpr int kBits[8] = {7, 6, 3, 2, 5, 4, 1, 0};

// A frame FFmpeg makes from a lavfi source and converts with the Rec. 709
// matrix to studio-range 4:2:2, as the board reads a raw v210 still.
Frame ffmpegFrame(const std::string &name, const std::string &source)
{
    const std::string out = testFolder() + "/" + name + ".v210";
    EXPECT_TRUE(ffmpeg("-f lavfi -i \"" + source + "\" -frames:v 1 -vf \"scale=" + std::to_string(kW) + ":" +
                       std::to_string(kH) + ":out_color_matrix=bt709:out_range=tv,format=yuv422p10le\" "
                       "-c:v v210 -f rawvideo \"" +
                       out + "\""));
    Frame f;
    EXPECT_TRUE(loadStill(out, kW, kH, &f));
    return f;
}

// Colour bars at `level` (1 or 0.75), made in R'G'B'.
Frame ffmpegBars(double level)
{
    std::string expr[3];
    for (int c = 0; c < 3; ++c) {
        expr[c] = std::to_string(level * 255) + "*(0";
        for (int bar = 0; bar < 8; ++bar)
            if (kBits[bar] & (4 >> c))
                expr[c] += "+eq(trunc(X*8/W)," + std::to_string(bar) + ")";
        expr[c] += ")";
    }
    return ffmpegFrame("bars" + std::to_string(int(level * 100)),
                       "nullsrc=s=" + std::to_string(kW) + "x" + std::to_string(kH) + ",format=gbrp,geq=r='" +
                           expr[0] + "':g='" + expr[1] + "':b='" + expr[2] + "'");
}

// The codes of a bar, from the Rec. 709 matrix.
struct Codes {
    double y, cb, cr;
};
Codes codesOf(int bar, double level)
{
    const double r = (kBits[bar] & 4) ? level : 0, g = (kBits[bar] & 2) ? level : 0, b = (kBits[bar] & 1) ? level : 0;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return {64 + 876 * y, 512 + 896 * (b - y) / 1.8556, 512 + 896 * (r - y) / 1.5748};
}

// The panel's image of a frame: its layout and the kernel's planes.
struct Image {
    Layout layout;
    std::vector<Plane> planes;
};
Image scopeOf(int32_t type, const Frame &f, int panelW, int panelH)
{
    Image img;
    img.layout = layoutFor(type, 0, panelW, panelH, f.width, f.height);
    ScopeSource src = ScopeSource::whole(f);
    src.matrix = Matrix::Bt709;
    src.type = type;
    ScopeScratch scratch;
    const ScopeKernelPtr kernel = chooseScopeKernel(type, 0, img.layout);
    EXPECT_TRUE(kernel);
    if (kernel)
        kernel->draw(src, pool(), scratch, &img.planes);
    return img;
}

// The brightest sample of a plane within `reach` of (x, y); 0 outside it.
uint16_t brightestNear(const Plane &p, double x, double y, int reach = 2)
{
    uint16_t best = 0;
    for (int r = int(std::lround(y)) - reach; r <= int(std::lround(y)) + reach; ++r)
        for (int c = int(std::lround(x)) - reach; c <= int(std::lround(x)) + reach; ++c)
            if (r >= 0 && r < p.height && c >= 0 && c < p.width && p.r16)
                best = std::max(best, p.r16Data()[size_t(r) * p.width + c]);
    return best;
}

struct Line {
    double x1, y1, x2, y2;
};
// The plot structure's solid and dashed lines.
std::vector<Line> structureLines(const std::vector<uint8_t> &bytes)
{
    std::vector<Line> lines;
    for (const auto &[countAt, linesAt] : {std::pair<size_t, size_t>{4916, 1712}, {8132, 6528}}) {
        uint32_t n = 0;
        std::memcpy(&n, bytes.data() + countAt, 4);
        for (uint32_t i = 0; i < std::min(n, 50u); ++i) {
            Line l;
            std::memcpy(&l, bytes.data() + linesAt + 32 * i, sizeof l);
            lines.push_back(l);
        }
    }
    return lines;
}

} // namespace

TEST(FelmarLumaQCube, LumaQVectorShowsEachBarInTheVectorOfItsLumaAtItsChroma)
{
    // Three vectors of one side across the trace rectangle, equally spaced:
    // the shadows, the mid tones and the highlights (thirds of 64 ... 940).
    for (const double level : {1.0, 0.75}) {
        const Frame f = ffmpegBars(level);
        for (const auto &size : {std::pair<int, int>{427, 240}, {1920, 1080}}) {
            SCOPED_TRACE(std::to_string(level) + " at " + std::to_string(size.first));
            const Image img = scopeOf(DT_LUMA_Q_VECTOR, f, size.first, size.second);
            ASSERT_EQ(img.planes.size(), 1u);
            const Plane &p = img.planes[0];
            const int side = img.layout.rectB - img.layout.rectT;
            ASSERT_EQ(p.width, img.layout.rectR - img.layout.rectL);
            ASSERT_EQ(p.height, side);
            const double gap = (p.width - 3.0 * side) / 2;
            ASSERT_GT(gap, 0);
            for (int bar = 0; bar < 8; ++bar) {
                SCOPED_TRACE(kBarNames[bar]);
                const Codes c = codesOf(bar, level);
                const int band = c.y < 356 ? 0 : c.y < 648 ? 1 : 2;
                const double x = c.cb * side / 1024, y = (1023 - c.cr) * side / 1024;
                for (int k = 0; k < 3; ++k) {
                    const uint16_t seen = brightestNear(p, k * (side + gap) + x, y);
                    if (k == band) {
                        EXPECT_GE(seen, 0x4000) << "the bar's point in its vector";
                    } else if (bar != 0 && bar != 7) { // grey's place is every vector's centre
                        EXPECT_LT(seen, 0x4000) << "vector " << k << " holds the bar too";
                    }
                }
            }
        }
    }
}

TEST(FelmarLumaQCube, ColourCubeShowsEachBarAtItsCornerAndTheSeventyFivesThreeQuartersOutFromBlack)
{
    // The 100 % bars are the cube's corners (where its edges meet, named
    // by the nearest label); R'G'B' maps linearly, so a 75 % bar lies three
    // quarters of the way from black's corner to its own.
    const Frame full = ffmpegBars(1.0), three = ffmpegBars(0.75);
    for (const auto &size : {std::pair<int, int>{427, 240}, {1920, 1080}}) {
        SCOPED_TRACE(size.first);
        const Layout l = layoutFor(DT_COLOR_CUBE, 0, size.first, size.second, kW, kH);
        const std::vector<uint8_t> bytes = buildStructure(l, 0);
        ASSERT_EQ(bytes.size(), kWaveformBytes);
        // The corners: points where three edges meet.
        std::map<std::pair<long, long>, int> ends;
        for (const Line &line : structureLines(bytes)) {
            ++ends[{std::lround(line.x1), std::lround(line.y1)}];
            ++ends[{std::lround(line.x2), std::lround(line.y2)}];
        }
        const DecodedStructure d = decodeStructure(DT_COLOR_CUBE, 0, bytes.data(), bytes.size());
        std::map<std::string, std::pair<double, double>> corner;
        for (const auto &[at, count] : ends) {
            if (count < 3)
                continue;
            double best = 1e9;
            std::string name;
            for (const StructureLabel &label : d.labels) {
                const double dist = std::hypot((label.box[0] + label.box[2]) / 2.0 - at.first,
                                                (label.box[1] + label.box[3]) / 2.0 - at.second);
                if (dist < best)
                    best = dist, name = label.text;
            }
            corner[name] = {double(at.first), double(at.second)};
        }
        ASSERT_EQ(corner.size(), 8u) << "eight named corners";
        EXPECT_NEAR(corner["W"].first, corner["Bk"].first, 1) << "the grey axis stands upright";
        EXPECT_LT(corner["W"].second, corner["Bk"].second) << "white above black";
        const Image a = scopeOf(DT_COLOR_CUBE, full, size.first, size.second),
                    b = scopeOf(DT_COLOR_CUBE, three, size.first, size.second);
        ASSERT_EQ(a.planes.size(), 1u);
        ASSERT_EQ(b.planes.size(), 1u);
        ASSERT_EQ(a.planes[0].width, l.rectR - l.rectL);
        ASSERT_EQ(a.planes[0].height, l.rectB - l.rectT);
        const auto [bkX, bkY] = corner["Bk"];
        for (int bar = 0; bar < 8; ++bar) {
            SCOPED_TRACE(kBarNames[bar]);
            const auto [x, y] = corner[kBarNames[bar]];
            EXPECT_GE(brightestNear(a.planes[0], x - l.rectL, y - l.rectT), 0x4000) << "at its corner";
            EXPECT_GE(brightestNear(b.planes[0], bkX + 0.75 * (x - bkX) - l.rectL, bkY + 0.75 * (y - bkY) - l.rectT),
                      0x4000)
                << "three quarters out";
        }
    }
}

TEST(FelmarLumaQCube, StructuresCarryLabelledGraticulesInsideThePanel)
{
    for (const auto &size : {std::pair<int, int>{427, 240}, {960, 540}, {1920, 1080}}) {
        for (int32_t type : {DT_LUMA_Q_VECTOR, DT_COLOR_CUBE}) {
            SCOPED_TRACE(std::to_string(type) + " at " + std::to_string(size.first));
            const Layout l = layoutFor(type, 0, size.first, size.second, 1920, 1080);
            EXPECT_GT(std::max(double(l.rectR - l.rectL) / size.first, double(l.rectB - l.rectT) / size.second), 0.6)
                << "the trace fills the panel's width or height";
            const std::vector<uint8_t> bytes = buildStructure(l, 0);
            ASSERT_EQ(bytes.size(), kWaveformBytes);
            const DecodedStructure d = decodeStructure(type, 0, bytes.data(), bytes.size());
            std::multiset<std::string> texts;
            for (const StructureLabel &label : d.labels) {
                texts.insert(label.text);
                EXPECT_GE(label.box[0], 0) << label.text;
                EXPECT_LE(label.box[2], size.first) << label.text;
                EXPECT_GE(label.box[1], 0) << label.text;
                EXPECT_LE(label.box[3], size.second) << label.text;
            }
            if (type == DT_LUMA_Q_VECTOR) {
                for (const char *band : {"Y 0-33%", "Y 33-67%", "Y 67-100%"})
                    EXPECT_EQ(texts.count(band), 1u) << band;
                // A 75 % bar is named where its 100 % one is not: green and
                // cyan reach the mid tones at 75 %.
                for (const char *bar : {"R", "Mg", "B", "Yl"})
                    EXPECT_EQ(texts.count(bar), 1u) << bar;
                for (const char *bar : {"G", "Cy"})
                    EXPECT_EQ(texts.count(bar), 2u) << bar;
            } else {
                for (const char *name : kBarNames)
                    EXPECT_EQ(texts.count(name), 1u) << name;
            }
        }
    }
}
