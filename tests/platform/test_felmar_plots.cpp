// The plot family (YCbCr Vector, Channel Plot, Y/C Peak, Luma Peak) and
// the 6 Bar Gamut: each measures what its name says, and its structure
// carries the labelled graticule the panel paints over it.
#include "engine/beam.h"
#include "engine/chromaticitycells.h"
#include "engine/density.h"
#include "engine/gamutbars.h"
#include "engine/plots.h"
#include "engine/scopeoptions.h"
#include "engine/scopes.h"
#include "engine/scopetables.h"
#include "engine/structures.h"
#include "engine/videoscope.h"
#include "engine/ycbcrcells.h"
#include "felmar_frames.h"
#include "input/testsignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace felmar;
using namespace felmartest;

namespace {

// A frame's source as an HD frame's: the bars' codes are Rec. 709's.
ScopeSource hd(const Frame &f)
{
    ScopeSource s = ScopeSource::whole(f);
    s.matrix = Matrix::Bt709;
    return s;
}

// The rows of one column of a plane that are lit (intensity or BGRA).
std::vector<int> columnRows(const Plane &p, int x)
{
    std::vector<int> rows;
    for (int r = 0; r < p.height; ++r) {
        const size_t i = size_t(r) * p.width + x;
        if (p.r16 ? p.r16Data()[i] != 0 : (p.bgraData()[i] & 0xFFFFFF) != 0)
            rows.push_back(r);
    }
    return rows;
}

Plane peakOf(const Frame &f, bool chroma, int w = 64, int h = 200)
{
    Plane p;
    p.resize(w, h, chroma);
    ScopeScratch scratch;
    drawPeak(ScopeSource::whole(f), pool(), scratch, chroma, &p);
    return p;
}

} // namespace

TEST(FelmarPlots, EveryPlotHasALabelledGraticuleInItsStructure)
{
    for (int32_t type : {DT_YCBCR_VECTOR, DT_CHANNEL_PLOT, DT_YC_PEAK, DT_LUMA_PEAK}) {
        SCOPED_TRACE(type);
        const Layout l = layoutFor(type, 0, 640, 360, 1920, 1080);
        const std::vector<uint8_t> bytes = buildStructure(l, 0);
        ASSERT_EQ(bytes.size(), kWaveformBytes);
        uint32_t solid, dashed;
        std::memcpy(&solid, bytes.data() + 4916, 4);
        std::memcpy(&dashed, bytes.data() + 8132, 4);
        EXPECT_GE(solid, 2u);
        EXPECT_GE(dashed, 1u);
        const DecodedStructure d = decodeStructure(type, 0, bytes.data(), bytes.size());
        std::set<std::string> texts;
        for (const StructureLabel &label : d.labels) {
            texts.insert(label.text);
            EXPECT_GE(label.box[0], 0);
            EXPECT_LE(label.box[2], 640);
            EXPECT_GE(label.box[1], 0);
            EXPECT_LE(label.box[3], 360);
        }
        EXPECT_TRUE(texts.count("0")) << "black is named";
        EXPECT_TRUE(texts.count("100")) << "white is named";
    }
}

TEST(FelmarPlots, YcbcrVectorShowsTheChosenMarks)
{
    // The 100 % bars lie further from the centre (Cb, Cr 512) than the
    // 75 % ones: the labels of the chosen set say which is shown.
    auto yellowDistance = [](uint32_t flags) {
        const Layout l = layoutFor(DT_YCBCR_VECTOR, flags, 640, 360, 1920, 1080);
        const std::vector<uint8_t> bytes = buildStructure(l, 0);
        const DecodedStructure d = decodeStructure(DT_YCBCR_VECTOR, flags, bytes.data(), bytes.size());
        size_t targets = 0;
        double distance = -1;
        const double centre = l.rectL + 512.5 * (l.rectR - l.rectL) / 1024;
        for (const StructureLabel &label : d.labels) {
            for (const BarTarget &t : kBarTargets)
                targets += label.text == t.label;
            if (label.text == "Yl" && distance < 0)
                distance = centre - label.box[0];
        }
        EXPECT_EQ(targets, 12u) << "six bars in each half";
        return distance;
    };
    EXPECT_GT(yellowDistance(DF_MARKS75_OFF), yellowDistance(DF_MARKS100_OFF) + 10);
}

TEST(FelmarPlots, YcbcrVectorPutsEachBarWhereItsTargetIs)
{
    // Each bar of the 75 % bars lights the top plane at its Cb and luma and
    // the bottom plane at its Cr and luma.
    Frame f;
    f.allocate(8 * 16, 8);
    for (int bar = 0; bar < 8; ++bar) {
        const BarCodes c = barCodes(bar, 0.75);
        for (int r = 0; r < 8; ++r) {
            std::fill_n(f.y.begin() + r * f.width + bar * 16, 16, c.y);
            std::fill_n(f.cb.begin() + r * f.chromaWidth() + bar * 8, 8, c.cb);
            std::fill_n(f.cr.begin() + r * f.chromaWidth() + bar * 8, 8, c.cr);
        }
    }
    const int w = 256, h = 128;
    Plane top, bottom;
    top.resize(w, h, true);
    bottom.resize(w, h, true);
    ScopeScratch scratch;
    drawYcbcrPlot(ScopeSource::whole(f), pool(), scratch, &top, &bottom);
    size_t litTop = 0, litBottom = 0;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        litTop += top.r16Data()[i] != 0;
        litBottom += bottom.r16Data()[i] != 0;
    }
    EXPECT_EQ(litTop, 8u) << "one cell per bar";
    EXPECT_EQ(litBottom, 8u);
    for (int bar = 0; bar < 8; ++bar) {
        SCOPED_TRACE(bar);
        const BarCodes c = barCodes(bar, 0.75);
        const int row = c.y * h / 1024;
        EXPECT_NE(top.r16Data()[size_t(h - 1 - row) * w + c.cb * w / 1024], 0) << "white at the top, black at the centre";
        EXPECT_NE(bottom.r16Data()[size_t(row) * w + c.cr * w / 1024], 0);
    }
}

TEST(FelmarPlots, YcbcrVectorFastAndPlainWaysFindTheSameCells)
{
    // Where the processor has AVX-512 the YCbCr vector finds the cells of
    // sixteen pixel pairs at a time, elsewhere in plain loops: every chunk
    // length, with and without an odd end, on codes all over their range
    // (bits above ten set too) and on near-equal codes, at the plane sizes
    // of small and wide panels, must light the same cells (in any order)
    // and note the same luma range.
    std::mt19937 random(11);
    const struct {
        uint32_t rows, scale, across;
    } sizes[] = {{120, 427, 427}, {270, 960, 960}, {540, 1024, 1024}, {7, 33, 33}};
    for (const auto &size : sizes) {
        const YcbcrCells fast(size.rows, size.scale, size.across),
            plain(size.rows, size.scale, size.across, YcbcrCells::Way::Plain);
        for (int round = 0; round < 400; ++round) {
            const bool near = round % 2;
            uint16_t y[2 * kYcbcrChunk], chroma[kYcbcrChunk];
            for (uint16_t &v : y)
                v = uint16_t(near ? 500 + random() % 9 : random());
            for (uint16_t &v : chroma)
                v = uint16_t(near ? 300 + random() % 5 : random() % 1100);
            const int n = 1 + round % kYcbcrChunk;
            for (const bool oddEnd : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "rows " << size.rows << ", round " << round << ", " << n
                                                  << " pairs" << (oddEnd ? ", odd end" : ""));
                uint32_t fastCells[2 * kYcbcrChunk], plainCells[2 * kYcbcrChunk];
                LumaRange fastRange, plainRange;
                const int count = plain.chunk(y, chroma, n, oddEnd, plainCells, &plainRange);
                ASSERT_EQ(count, 2 * n - (oddEnd ? 1 : 0));
                ASSERT_EQ(fast.chunk(y, chroma, n, oddEnd, fastCells, &fastRange), count);
                std::sort(fastCells, fastCells + count);
                std::sort(plainCells, plainCells + count);
                ASSERT_TRUE(std::equal(fastCells, fastCells + count, plainCells));
                EXPECT_EQ(fastRange.lo, plainRange.lo);
                EXPECT_EQ(fastRange.hi, plainRange.hi);
                EXPECT_LT(plainCells[count - 1], size.rows * size.across) << "inside the counters";
            }
        }
    }
}

TEST(FelmarPlots, YcbcrVectorCountsPastTheWidestPanelsTwoByteCounters)
{
    // A wide panel's plane counts in two-byte counters that carry into
    // spill counters: a flat frame puts all its 2048 x 32 samples, exactly
    // one carry and nothing left in the counter, into one cell of each
    // half. The count must be exact (the cell's shown level saturates, so
    // a carry counted wrong shows only there), the drawn planes its gain.
    Frame f;
    f.allocate(2048, 32);
    std::fill(f.y.begin(), f.y.end(), uint16_t(502));
    std::fill(f.cb.begin(), f.cb.end(), uint16_t(400));
    std::fill(f.cr.begin(), f.cr.end(), uint16_t(600));
    const ScopeSource src = ScopeSource::whole(f);
    const int w = 1024, h = 300, row = 502 * h / 1024;
    std::vector<uint32_t> expected[2];
    for (std::vector<uint32_t> &e : expected)
        e.assign(size_t(w) * h, 0);
    expected[0][size_t(h - 1 - row) * w + 400] = 2048 * 32;
    expected[1][size_t(row) * w + 600] = 2048 * 32;
    const Gain gain(32.0 * 2048 / (w / 4.0), src.intensity);
    ScopeScratch scratch;
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame); // each pass finds the counters the pass before set back to zero
        CellCounts counts[2];
        for (CellCounts &c : counts)
            c.resize(w, h);
        countYcbcrPlot(src, pool(), scratch, &counts[0], &counts[1]);
        Plane drawn[2];
        for (Plane &p : drawn)
            p.resize(w, h, true);
        drawYcbcrPlot(src, pool(), scratch, &drawn[0], &drawn[1]);
        for (int half = 0; half < 2; ++half) {
            SCOPED_TRACE(half ? "bottom" : "top");
            EXPECT_EQ(firstDifference(counts[half].n, expected[half], w), "");
            EXPECT_EQ(firstDifference(levelsOf(drawn[half]), shownLevels(counts[half], gain), w), "");
        }
    }
}

TEST(FelmarPlots, YcPeakFollowsChromaAndLumaPeakDoesNot)
{
    // Mid grey, then the same luma with a strong Cb: a chroma-only change.
    const Frame grey = solidFrame(64, 16, 502, 512, 512), blue = solidFrame(64, 16, 502, 800, 512);
    const Plane lumaGrey = peakOf(grey, false), lumaBlue = peakOf(blue, false);
    EXPECT_EQ(lumaGrey.data, lumaBlue.data) << "luma peak sees luma only";
    const Plane ycGrey = peakOf(grey, true), ycBlue = peakOf(blue, true);
    EXPECT_NE(ycGrey.data, ycBlue.data);
    // Y + C and Y - C: the envelope opens by the chroma amplitude each way.
    const PlotAxis axis = peakAxis(true);
    const double amp = 288 * 876.0 / 896;
    const std::vector<int> rows = columnRows(ycBlue, 10);
    ASSERT_FALSE(rows.empty());
    EXPECT_NEAR(rows.front(), axis.y(502 + amp, 0, 200), 2);
    EXPECT_NEAR(rows.back(), axis.y(502 - amp, 0, 200), 2);
    const std::vector<int> flat = columnRows(ycGrey, 10);
    ASSERT_FALSE(flat.empty());
    EXPECT_LE(flat.back() - flat.front(), 3) << "no chroma: the envelope is the luma alone";
}

TEST(FelmarPlots, YcPeakOfAnOddWidthsLastPixelTakesTheRowsLastChromaSample)
{
    // Five pixels share two chroma samples: the last pixel has no sample of
    // its own and takes the second. The same pixels with that chroma in
    // their own samples (a width of six) draw the same envelope, whether the
    // region holds the last pixel alone or the last two.
    const uint16_t strongCb = 900, strongCr = 200;
    Frame odd = solidFrame(5, 4, 502, 512, 512), even = solidFrame(6, 4, 502, 512, 512);
    for (int r = 0; r < 4; ++r) {
        odd.cb[size_t(r) * 2 + 1] = strongCb;
        odd.cr[size_t(r) * 2 + 1] = strongCr;
        for (int c : {1, 2}) {
            even.cb[size_t(r) * 3 + c] = strongCb;
            even.cr[size_t(r) * 3 + c] = strongCr;
        }
    }
    for (int left : {4, 3}) {
        SCOPED_TRACE(left);
        auto peak = [&](const Frame &f) {
            ScopeSource src = ScopeSource::whole(f);
            src.left = left;
            src.right = 5;
            Plane p;
            p.resize(16, 100, true);
            ScopeScratch scratch;
            drawPeak(src, pool(), scratch, true, &p, 3, 5);
            return p;
        };
        const Plane a = peak(odd), b = peak(even);
        EXPECT_EQ(a.data, b.data);
        const std::vector<int> rows = columnRows(a, 15);
        ASSERT_FALSE(rows.empty());
        EXPECT_GT(rows.back() - rows.front(), 40) << "the strong chroma opens the envelope";
    }
}

TEST(FelmarPlots, LumaPeakFollowsEachColumnsExtremesAndMarksIllegalLevelsRed)
{
    // Left half: a ramp of legal codes over the rows; right half: super white.
    Frame f = solidFrame(64, 100, 502, 512, 512);
    for (int r = 0; r < 100; ++r)
        for (int x = 0; x < 32; ++x)
            f.y[size_t(r) * 64 + x] = uint16_t(100 + 8 * r);
    for (int r = 0; r < 100; ++r)
        std::fill_n(f.y.begin() + r * 64 + 32, 32, 1000);
    const Plane p = peakOf(f, false);
    const PlotAxis axis = peakAxis(false);
    const std::vector<int> ramp = columnRows(p, 10), white = columnRows(p, 50);
    ASSERT_FALSE(ramp.empty());
    ASSERT_FALSE(white.empty());
    EXPECT_NEAR(ramp.front(), axis.y(100 + 8 * 99, 0, 200), 2);
    EXPECT_NEAR(ramp.back(), axis.y(100, 0, 200), 2);
    const uint32_t legal = p.bgraData()[size_t(ramp.front()) * 64 + 10], illegal = p.bgraData()[size_t(white.front()) * 64 + 50];
    EXPECT_GT(legal >> 8 & 0xFF, legal >> 16 & 0xFF) << "green";
    EXPECT_GT(illegal >> 16 & 0xFF, illegal >> 8 & 0xFF) << "red above white";
}

TEST(FelmarPlots, ChannelPlotShowsEachChannelInItsColourAboveTheLuma)
{
    // Pure red at 75 %: the R'G'B' plane has a red trace high and green and
    // blue traces at black; the luma plane a green trace.
    const BarCodes red = barCodes(5, 0.75);
    const Frame f = solidFrame(64, 16, red.y, red.cb, red.cr);
    const Layout l = layoutFor(DT_CHANNEL_PLOT, 0, 640, 360, 64, 16);
    std::vector<Plane> planes;
    drawChannelPlot(hd(f), l, pool(), 64, 256, &planes);
    ASSERT_EQ(planes.size(), 2u);
    const Plane &rgb = planes[1];
    auto channelRows = [&](int shift) {
        std::vector<int> rows;
        for (int r = 0; r < rgb.height; ++r)
            if ((rgb.bgraData()[size_t(r) * 64 + 20] >> shift & 0xFF) > 128)
                rows.push_back(r);
        return rows;
    };
    const std::vector<int> r = channelRows(16), g = channelRows(8), b = channelRows(0);
    ASSERT_FALSE(r.empty());
    ASSERT_FALSE(g.empty());
    EXPECT_LT(r.back(), g.front()) << "red high, green at black";
    EXPECT_EQ(g, b);
    EXPECT_FALSE(columnRows(planes[0], 20).empty());
    drawChannelPlot(ScopeSource::whole(f), layoutFor(DT_CHANNEL_PLOT, DF_ONLY_LUMA, 640, 360, 64, 16), pool(), 64,
                    256, &planes);
    EXPECT_EQ(planes.size(), 1u) << "only luma";
}

TEST(FelmarPlots, ChannelPlotIsEachColumnsLevelsCountedSpreadByTheSpotAndShown)
{
    // Levels over the whole code range (beyond legal, so that R'G'B' values
    // below and above the scale are counted at its ends), lone samples and
    // flat runs, the chroma varying apart from the luma.
    Frame f;
    f.allocate(300, 90);
    for (int r = 0; r < f.height; ++r)
        for (int x = 0; x < f.width; ++x) {
            const bool flat = x % 50 < 12;
            f.y[size_t(r) * f.width + x] = uint16_t(flat ? 700 : (x * 37 + r * 11) % 1024);
            if (x % 2 == 0) {
                const size_t c = size_t(r) * f.chromaWidth() + x / 2;
                f.cb[c] = uint16_t(flat ? 300 : (x * 53 + r * 7) % 1024);
                f.cr[c] = uint16_t(flat ? 800 : (x * 29 + r * 13 + 400) % 1024);
            }
        }
    // Plot sizes: fewer, as many and more columns than the picture (one
    // strip and several, widths that are no multiple of the strips' or of
    // eight), in panels that give a small and a large spot.
    const struct {
        int w, h, panelW, panelH;
        bool luma;
    } cases[] = {{150, 90, 640, 360, false}, {300, 120, 640, 360, false}, {613, 200, 640, 360, false},
                 {613, 200, 200, 100, false}, {301, 150, 640, 360, true},  {97, 331, 120, 60, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.panelW << "x" << c.panelH
                                        << (c.luma ? " luma" : ""));
        ScopeSource src = hd(f);
        src.type = DT_CHANNEL_PLOT;
        src.flags = c.luma ? DF_ONLY_LUMA : 0;
        const Layout l = layoutFor(DT_CHANNEL_PLOT, src.flags, c.panelW, c.panelH, f.width, f.height);
        std::vector<Plane> planes;
        drawChannelPlot(src, l, pool(), c.w, c.h, &planes);
        // The same by hand: every sample of every line counted in its level's
        // row of its plot column (a plot wider than the picture shows a
        // picture column in each plot column over it), which the plot's
        // counts must equal cell for cell (a crowded cell's shown level
        // saturates, so only its count tells a sample too many or too few);
        // then those counts' intensities spread by the beam as a trace plane
        // is, their high bytes in the channels' colours.
        const int channels = c.luma ? 1 : 4, ph = c.luma ? c.h : c.h / 2;
        const std::vector<int> rows = levelRows(src.type, src.flags, ph, ph);
        const RgbReader rgb(Matrix::Bt709);
        std::vector<Plane> levels(static_cast<size_t>(channels));
        for (Plane &p : levels)
            p.resize(c.w, ph, true);
        std::vector<std::vector<uint32_t>> counts(size_t(channels), std::vector<uint32_t>(size_t(c.w) * ph));
        std::vector<std::vector<int>> plotColumns(size_t(f.width));
        for (int x = 0; x < std::max(c.w, f.width); ++x) {
            const int px = c.w > f.width ? x * f.width / c.w : x;
            plotColumns[size_t(px)].push_back(c.w > f.width ? x : x * c.w / f.width);
        }
        for (int px = 0; px < f.width; ++px) {
            const int cx = std::min(px / 2, f.chromaWidth() - 1);
            for (int r = 0; r < f.height; ++r) {
                const int yy = f.row(r)[px];
                int32_t v[3];
                rgb.read(yy, f.cbRow(r)[cx], f.crRow(r)[cx], &v[0], &v[1], &v[2]);
                const int codes[] = {yy, rgbCode(v[0]), rgbCode(v[1]), rgbCode(v[2])};
                for (int x : plotColumns[size_t(px)])
                    for (int k = 0; k < channels; ++k)
                        if (rows[size_t(codes[k])] < ph)
                            ++counts[size_t(k)][size_t(rows[size_t(codes[k])]) * c.w + x];
            }
        }
        std::vector<CellCounts> counted;
        countChannelPlot(src, l, pool(), c.w, c.h, &counted);
        ASSERT_EQ(counted.size(), size_t(channels));
        for (int k = 0; k < channels; ++k)
            EXPECT_EQ(firstDifference(counted[size_t(k)].n, counts[size_t(k)], c.w), "") << "channel " << k;
        const Gain gain(double(f.height) * std::max(c.w, f.width) / c.w, src.intensity);
        int spotW = 0, spotH = 0;
        beamSpot(l, c.luma ? 1 : 2, levels[0], &spotW, &spotH);
        std::vector<uint16_t> scratch;
        for (int k = 0; k < channels; ++k) {
            for (size_t i = 0; i < counts[size_t(k)].size(); ++i)
                levels[size_t(k)].r16Data()[i] = gain(counted[size_t(k)].n[i]);
            spreadBeam(&levels[size_t(k)], spotW, spotH, pool(), &scratch);
        }
        auto high = [&](int k, size_t i) { return levels[size_t(k)].r16Data()[i] >> 8; };
        ASSERT_EQ(planes.size(), c.luma ? 1u : 2u);
        int lit = 0, wrong = 0;
        for (size_t i = 0; i < size_t(c.w) * ph; ++i) {
            lit += high(0, i) > 0;
            wrong += planes[0].bgraData()[i] != bgra(0, high(0, i), 0);
            if (!c.luma)
                wrong += planes[1].bgraData()[i] != bgra(high(1, i), high(2, i), high(3, i));
        }
        EXPECT_GT(lit, c.w) << "a trace in every column";
        EXPECT_EQ(wrong, 0);
    }
}

TEST(FelmarGamutBars, SixLabelledBarsZeroOnLegalColoursAndHighOnIllegalOnes)
{
    const Layout l = layoutFor(DT_BAR_GAMUT, 0, 640, 360, 1920, 1080);
    const std::vector<uint8_t> bytes = buildStructure(l, 0);
    const DecodedStructure d = decodeStructure(DT_BAR_GAMUT, 0, bytes.data(), bytes.size());
    std::set<std::string> texts;
    for (const StructureLabel &label : d.labels)
        texts.insert(label.text);
    for (int b = 0; b < kGamutBars; ++b)
        EXPECT_TRUE(texts.count(gamutBarName(b))) << gamutBarName(b);
    EXPECT_TRUE(texts.count("1%"));

    // The 75 % bars are legal: every bar at zero.
    Frame bars;
    bars.allocate(8 * 16, 8);
    for (int bar = 0; bar < 8; ++bar) {
        const BarCodes c = barCodes(bar, 0.75);
        for (int r = 0; r < 8; ++r) {
            std::fill_n(bars.y.begin() + r * bars.width + bar * 16, 16, c.y);
            std::fill_n(bars.cb.begin() + r * bars.chromaWidth() + bar * 8, 8, c.cb);
            std::fill_n(bars.cr.begin() + r * bars.chromaWidth() + bar * 8, 8, c.cr);
        }
    }
    ScopeScratch scratch;
    double share[kGamutBars];
    gamutShares(hd(bars), pool(), scratch, share);
    for (double s : share)
        EXPECT_EQ(s, 0.0);
    Plane img;
    drawGamutBars(share, 640, 360, &img);
    const GamutGeometry g = gamutGeometry(640, 360);
    auto barTop = [&](int b) {
        const int x = (g.left[b] + g.right[b]) / 2;
        for (int y = g.top; y < g.bottom; ++y)
            if ((img.bgraData()[size_t(y) * 640 + x] & 0xFFFFFF) != 0)
                return y;
        return g.bottom;
    };
    for (int b = 0; b < kGamutBars; ++b)
        EXPECT_EQ(barTop(b), g.bottom) << "no bar drawn for " << gamutBarName(b);

    // Strong Cb at mid luma: blue above range and red and green below it.
    const Frame illegal = solidFrame(16, 4, 502, 1000, 512);
    gamutShares(hd(illegal), pool(), scratch, share);
    EXPECT_EQ(share[4], 1.0);
    EXPECT_EQ(share[5], 0.0);
    drawGamutBars(share, 640, 360, &img);
    EXPECT_NEAR(barTop(4), g.y(1.0), 1) << "B+ reaches the top of the scale";
    EXPECT_EQ(barTop(5), g.bottom);
    const uint32_t blue = img.bgraData()[size_t(g.bottom - 2) * 640 + (g.left[4] + g.right[4]) / 2];
    EXPECT_GT(blue & 0xFF, blue >> 16 & 0xFF) << "the B bars are blue";
}

TEST(FelmarChromaticity, TheInvertedDiagramKeepsItsPointsDarkAtPanelSize)
{
    // One colour over the whole frame: one point. Shown four times smaller
    // than its plane, a screen pixel shows the lightest of the samples it
    // covers; the point must still leave a dark pixel.
    const BarCodes red = barCodes(5, 0.75);
    const Frame f = solidFrame(64, 16, red.y, red.cb, red.cr);
    ScopeSource src = ScopeSource::whole(f);
    src.type = DT_CHROMATICITY;
    src.flags = DF_CHROMA_INVERT;
    const Layout l = layoutFor(DT_CHROMATICITY, src.flags, 264, 264, 64, 16);
    ScopeScratch scratch;
    Plane img;
    drawChromaticity(src, pool(), scratch, &img, diagramSpot(l));
    const int scale = kCieSize / (l.rectR - l.rectL) + 1;
    int darkest = 255;
    for (int by = 0; by + scale <= kCieSize; by += scale)
        for (int bx = 0; bx + scale <= kCieSize; bx += scale) {
            int lightest = 0;
            for (int y = by; y < by + scale; ++y)
                for (int x = bx; x < bx + scale; ++x)
                    lightest = std::max(lightest, int(img.bgraData()[size_t(y) * kCieSize + x] & 0xFF));
            darkest = std::min(darkest, lightest);
        }
    EXPECT_LT(darkest, 128) << "the point is lost in the white around it";
}

namespace {

// The diagram's counts made here, pixel by pixel: each pixel of the region
// alone in a chunk, with the codes the diagram reads for it (its luma;
// twice an even pixel's chroma sample, an odd pixel's sample and the next,
// the row's last alone at its end), its cell found the plain way.
CellCounts diagramCountsByHand(const ScopeSource &src)
{
    const Frame &f = *src.frame;
    const CieCells cells(src.matrix, src.transfer, CieCells::Way::Plain);
    CellCounts counts;
    counts.resize(kCieGrid, kCieGrid);
    const int lastChroma = f.chromaWidth() - 1;
    int32_t runCells[kCieChunk];
    uint32_t lengths[kCieChunk];
    for (int r = src.top; r < src.bottom; ++r) {
        const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
        for (int x = src.left; x < src.right; ++x) {
            CieChunk c;
            for (int i = 0; i < kCieChunk; ++i)
                c.blacken(i);
            const int j = x / 2, k = x % 2 ? std::min(j + 1, lastChroma) : j;
            c.y[0] = y[x] & 1023;
            c.cb[0] = (cb[j] & 1023) + (cb[k] & 1023);
            c.cr[0] = (cr[j] & 1023) + (cr[k] & 1023);
            const int runs = cells.runs(c, runCells, lengths);
            for (int i = 0; i < runs; ++i)
                if (runCells[i] >= 0)
                    counts.n[size_t(runCells[i])] += lengths[i];
        }
    }
    return counts;
}

// The plane a diagram on black shows for its cells' counts: each cell's
// 2 x 2 pixels grey at its intensity's high byte, black where none fell.
std::vector<uint32_t> diagramOf(const CellCounts &counts, const Gain &gain)
{
    std::vector<uint32_t> px(size_t(kCieSize) * kCieSize, 0xFF000000u);
    for (int gy = 0; gy < kCieGrid; ++gy)
        for (int gx = 0; gx < kCieGrid; ++gx) {
            const uint32_t n = counts.n[size_t(gy) * kCieGrid + gx];
            if (!n)
                continue;
            const int v = gain(n) >> 8;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    px[size_t(2 * gy + dy) * kCieSize + 2 * gx + dx] = bgra(v, v, v);
        }
    return px;
}

} // namespace

TEST(FelmarChromaticity, ALineCountsItsOwnSamplesWhereTheLineBeforeItDiffersInOne)
{
    // Blocks A and B differ in one sample, each block eight lines high, in
    // orders the counting shares out in two halves of the lines: in
    // AAAABBBB no line follows one of other samples, in the others lines
    // do. Each cell must hold exactly the pixels counted here one by one
    // (the crowded cells included, whose intensity saturates), and the
    // plane show the gain of those counts. Each case changes a sample at
    // the edge of a chunk of 64 pixels: the last luma of the second chunk's
    // even and odd pixels, the first of the short last chunk, the second
    // chunk's last chroma, and the chroma its last odd pixel shares with
    // the last chunk; the region cuts the end pairs of the rows in half.
    const struct {
        const char *what;
        int plane, index; // 0 luma, 1 Cb, 2 Cr
        uint16_t value;
    } cases[] = {{"luma 126", 0, 126, 940}, {"luma 127", 0, 127, 940}, {"luma 128", 0, 128, 940},
                 {"Cr 63", 2, 63, 64},       {"Cb 64", 1, 64, 960}};
    constexpr int w = 130, blockRows = 8;
    auto frameOf = [&](const auto &c, const std::string &order) {
        Frame f;
        f.allocate(w, int(order.size()) * blockRows);
        for (int r = 0; r < f.height; ++r) {
            uint16_t *y = f.y.data() + size_t(r) * w, *cb = f.cb.data() + size_t(r) * (w / 2),
                     *cr = f.cr.data() + size_t(r) * (w / 2);
            for (int x = 0; x < w; ++x)
                y[x] = uint16_t(300 + 3 * x);
            for (int x = 0; x < w / 2; ++x) {
                cb[x] = uint16_t(380 + 4 * x);
                cr[x] = uint16_t(640 - 3 * x);
            }
            if (order[size_t(r / blockRows)] == 'B')
                (c.plane == 0 ? y : c.plane == 1 ? cb : cr)[c.index] = c.value;
        }
        f.contentId = newContentId();
        return f;
    };
    for (const auto &c : cases)
        for (const bool region : {false, true})
            for (const std::string order : {"AAAABBBB", "ABABABAB", "AABBAABB"}) {
                const std::string what = std::string(c.what) + ", " + order + (region ? ", region" : "");
                const Frame f = frameOf(c, order);
                ScopeSource src = ScopeSource::whole(f);
                src.type = DT_CHROMATICITY;
                if (region) {
                    src.left = 1;
                    src.right = w - 1;
                    src.top = 3;
                }
                const CellCounts expected = diagramCountsByHand(src);
                ScopeScratch scratch;
                CellCounts counts;
                countChromaticity(src, pool(), scratch, &counts);
                ASSERT_EQ(counts.width, kCieGrid) << what;
                ASSERT_EQ(counts.height, kCieGrid) << what;
                EXPECT_EQ(firstDifference(counts.n, expected.n, kCieGrid), "") << what;
                // Crowded cells: the image alone would hide a count off by
                // one in them.
                EXPECT_GE(*std::max_element(expected.n.begin(), expected.n.end()), 30u) << what;
                Plane img;
                drawChromaticity(src, pool(), scratch, &img, 1);
                const Gain gain(2.0 * (src.right - src.left) * (src.bottom - src.top) / kCieGrid, src.intensity);
                const std::vector<uint32_t> drawn(img.bgraData(), img.bgraData() + size_t(kCieSize) * kCieSize);
                EXPECT_EQ(firstDifference(drawn, diagramOf(counts, gain), kCieSize), "") << what;
                if (order == "AAAABBBB" && !region) {
                    EXPECT_NE(expected.n, diagramCountsByHand(ScopeSource::whole(frameOf(c, "AAAAAAAA"))).n)
                        << c.what << ": the changed sample moves no point";
                }
            }
}

TEST(FelmarChromaticity, AThinFeatureChangesTheDiagramAlikeAtEveryPhase)
{
    // Features one to three lines high or one pixel wide on grey, each at
    // four phases of lines or columns: a diagram that counts every line and
    // every column changes about as much at each phase, where one that
    // samples the picture misses some phases altogether.
    constexpr int w = 1920, h = 1080;
    const BarCodes grey = barCodes(0, 0.5), green = barCodes(3, 0.75), magenta = barCodes(4, 0.75);
    const struct {
        const char *what;
        int x0, x1, y0, y1; // at phase 0; right and bottom one past
        bool shiftsColumns;
        BarCodes colour;
    } features[] = {{"one-line row", 0, w, 100, 101, false, green},
                    {"three-line stripe", 0, w, 100, 103, false, green},
                    {"two-line bar", 800, 1100, 100, 102, false, magenta},
                    {"one-pixel column", 1000, 1001, 0, h, true, green}};
    // A feature drawn as 4:2:2 carries it: each pixel inside takes its
    // luma, and each chroma sample of a pixel inside its chroma.
    auto frameOf = [&](const auto &feature, int phase) {
        Frame f = solidFrame(w, h, grey.y, grey.cb, grey.cr);
        const int dx = feature.shiftsColumns ? phase : 0, dy = feature.shiftsColumns ? 0 : phase;
        for (int r = feature.y0 + dy; r < feature.y1 + dy; ++r) {
            for (int x = feature.x0 + dx; x < feature.x1 + dx; ++x)
                f.y[size_t(r) * w + x] = feature.colour.y;
            for (int j = (feature.x0 + dx) / 2; j <= (feature.x1 + dx - 1) / 2; ++j) {
                f.cb[size_t(r) * (w / 2) + j] = feature.colour.cb;
                f.cr[size_t(r) * (w / 2) + j] = feature.colour.cr;
            }
        }
        return f;
    };
    std::vector<Frame> frames[std::size(features)];
    for (size_t i = 0; i < std::size(features); ++i)
        for (int phase = 0; phase < 4; ++phase)
            frames[i].push_back(frameOf(features[i], phase));
    const Frame plain = solidFrame(w, h, grey.y, grey.cb, grey.cr);
    const int sizes[][2] = {{427, 240}, {1920, 1080}}; // one of six panels, one panel
    for (const auto &size : sizes)
        for (const uint32_t flags : {0u, uint32_t(DF_CHROMA_INVERT)}) {
            const Layout l = layoutFor(DT_CHROMATICITY, flags, size[0], size[1], w, h);
            auto diagram = [&](const Frame &f) {
                ScopeSource src = ScopeSource::whole(f);
                src.type = DT_CHROMATICITY;
                src.flags = flags;
                ScopeScratch scratch;
                std::vector<Plane> planes;
                chooseScopeKernel(DT_CHROMATICITY, flags, l)->draw(src, pool(), scratch, &planes);
                return planes.at(0);
            };
            const Plane greyOnly = diagram(plain);
            for (size_t i = 0; i < std::size(features); ++i) {
                int changed[4];
                for (int phase = 0; phase < 4; ++phase) {
                    const Plane p = diagram(frames[i][size_t(phase)]);
                    changed[phase] = 0;
                    for (size_t k = 0; k < size_t(kCieSize) * kCieSize; ++k)
                        changed[phase] += p.bgraData()[k] != greyOnly.bgraData()[k];
                }
                const int most = *std::max_element(changed, changed + 4);
                const std::string where = std::string(features[i].what) + " at " + std::to_string(size[0]) + "x" +
                                          std::to_string(size[1]) + (flags ? " inverted" : "");
                EXPECT_GT(most, 0) << where << ": no phase is seen";
                for (int phase = 0; phase < 4; ++phase)
                    EXPECT_GE(2 * changed[phase], most) << where << ", phase " << phase << " changes "
                                                        << changed[phase] << " pixels, another " << most;
            }
        }
}

TEST(FelmarChromaticity, TheFastWayAndThePlainWayFindTheSameCells)
{
    // Where the processor has AVX-512 the diagram finds its cells sixteen
    // pixels at a time, elsewhere in plain loops: the same pixels must
    // land in the same cells either way, for every matrix and transfer, on
    // codes all over their range, on near-equal codes (long runs of one
    // cell), with places holding no pixel, and read from a chunk or
    // straight from a row's samples.
    std::mt19937 random(7);
    auto places = [](int runs, const int32_t *runCells, const uint32_t *lengths) {
        std::vector<int32_t> cellOfPlace;
        for (int i = 0; i < runs; ++i)
            cellOfPlace.insert(cellOfPlace.end(), lengths[i], runCells[i]);
        return cellOfPlace;
    };
    int32_t runCells[kCieChunk];
    uint32_t lengths[kCieChunk];
    for (const Matrix m : {Matrix::Bt601, Matrix::Bt709, Matrix::Bt2020})
        for (const int32_t transfer : {int32_t(kTransferSdr), int32_t(kTransferPq), int32_t(kTransferHlg)}) {
            const CieCells fast(m, transfer), plain(m, transfer, CieCells::Way::Plain);
            const std::string which = "matrix " + std::to_string(int(m)) + ", transfer " + std::to_string(transfer);
            int lit = 0;
            for (int round = 0; round < 3000; ++round) {
                const bool near = round % 2;
                CieChunk c;
                for (int i = 0; i < kCieChunk; ++i) {
                    c.y[i] = near ? 500 + int32_t(random() % 4) : int32_t(random() % 1024);
                    c.cb[i] = near ? 700 + int32_t(random() % 6) : int32_t(random() % 2047);
                    c.cr[i] = near ? 1300 + int32_t(random() % 3) : int32_t(random() % 2047);
                    if (round % 5 == 0 && i % 7 == 0)
                        c.blacken(i);
                }
                const std::vector<int32_t> expected = places(plain.runs(c, runCells, lengths), runCells, lengths);
                ASSERT_EQ(expected.size(), size_t(kCieChunk));
                ASSERT_EQ(places(fast.runs(c, runCells, lengths), runCells, lengths), expected)
                    << which << ", round " << round;
                lit += int(std::count_if(expected.begin(), expected.end(), [](int32_t cell) { return cell >= 0; }));
                // A row's samples (bits above the code's ten set too).
                uint16_t y[kCieChunk], cb[kCiePairs + 1], cr[kCiePairs + 1];
                for (uint16_t &v : y)
                    v = uint16_t(random());
                for (int i = 0; i <= kCiePairs; ++i) {
                    cb[i] = uint16_t(near ? 350 + random() % 3 : random());
                    cr[i] = uint16_t(near ? 650 + random() % 2 : random());
                }
                const std::vector<int32_t> fromRow = places(plain.pairRuns(y, cb, cr, runCells, lengths), runCells, lengths);
                ASSERT_EQ(places(fast.pairRuns(y, cb, cr, runCells, lengths), runCells, lengths), fromRow)
                    << which << ", row of round " << round;
                cieChunkOf(y, cb, cr, &c);
                ASSERT_EQ(places(fast.runs(c, runCells, lengths), runCells, lengths), fromRow) << which;
            }
            EXPECT_GT(lit, 3000 * kCieChunk / 2) << which << ": most places land in the diagram";
        }
}

TEST(FelmarChromaticity, HandingOverFindsEveryLitCounterEitherWay)
{
    // The diagram's workers hand over the counters they lit, with AVX-512
    // sixteen at a time: every way must find each counter that is not zero
    // in the range, in order, whatever the range's ends, and clear exactly
    // those.
    std::mt19937 random(11);
    const struct {
        uint32_t first, end;
    } ranges[] = {{0, 513}, {1, 17}, {5, 6}, {16, 48}, {300, 300}, {31, 500}};
    for (const CieCells::Way way : {CieCells::Way::Fastest, CieCells::Way::Plain})
        for (const auto &range : ranges) {
            std::vector<uint32_t> counters(600);
            for (uint32_t &c : counters)
                c = random() % 4 == 0 ? 1 + uint32_t(random() % 100000) : 0;
            std::vector<uint32_t> expectedPlaces, expectedCounts, left = counters;
            for (uint32_t at = range.first; at < range.end; ++at)
                if (counters[at]) {
                    expectedPlaces.push_back(at);
                    expectedCounts.push_back(counters[at]);
                    left[at] = 0;
                }
            std::vector<uint32_t> places(range.end - range.first + kCieHandOverSlack),
                counts(range.end - range.first + kCieHandOverSlack);
            const int n =
                CieCells::handOver(counters.data(), range.first, range.end, places.data(), counts.data(), way);
            ASSERT_EQ(n, int(expectedPlaces.size())) << range.first << ".." << range.end;
            places.resize(size_t(n));
            counts.resize(size_t(n));
            EXPECT_EQ(places, expectedPlaces) << range.first << ".." << range.end;
            EXPECT_EQ(counts, expectedCounts) << range.first << ".." << range.end;
            EXPECT_EQ(counters, left) << range.first << ".." << range.end;
        }
}

namespace {

// Two colours, one above the other.
Frame twoColours(int y0, int cb0, int cr0, int y1, int cb1, int cr1)
{
    Frame f = solidFrame(64, 32, y0, cb0, cr0);
    std::fill(f.y.begin() + f.y.size() / 2, f.y.end(), uint16_t(y1));
    std::fill(f.cb.begin() + f.cb.size() / 2, f.cb.end(), uint16_t(cb1));
    std::fill(f.cr.begin() + f.cr.size() / 2, f.cr.end(), uint16_t(cr1));
    return f;
}

} // namespace

TEST(FelmarChromaticity, APlaneDrawnAgainWithItsMemoryEqualsAFreshDrawing)
{
    // Each step draws into one plane with the drawer's memory (after
    // clearing it, where said, as the engine does without a signal) and
    // must equal a drawing into a new plane: other colours light other
    // rows, the light display has another background, and Black off
    // draws the diagram's colours.
    const Frame a = twoColours(250, 400, 800, 600, 300, 300), b = twoColours(300, 800, 450, 800, 200, 560);
    const struct {
        const Frame *frame;
        uint32_t flags;
        bool cleared;
    } steps[] = {{&a, 0, false},
                 {&b, 0, false},
                 {&a, 0, false},
                 {&a, DF_CHROMA_INVERT, false},
                 {&b, DF_CHROMA_INVERT, false},
                 {&a, DF_CHROMA_INVERT, true},
                 {&b, DF_CHROMA_NOT_BLACK, false},
                 {&a, 0, false}};
    DiagramMemory memory;
    ScopeScratch scratch;
    Plane kept;
    std::vector<uint8_t> before;
    for (size_t i = 0; i < std::size(steps); ++i) {
        ScopeSource src = ScopeSource::whole(*steps[i].frame);
        src.type = DT_CHROMATICITY;
        src.flags = steps[i].flags;
        if (steps[i].cleared)
            std::fill(kept.data.begin(), kept.data.end(), uint8_t(0));
        drawChromaticity(src, pool(), scratch, &kept, 3, &memory);
        Plane fresh;
        drawChromaticity(src, pool(), scratch, &fresh, 3);
        EXPECT_TRUE(kept.data == fresh.data) << "step " << i;
        EXPECT_FALSE(fresh.data == before) << "step " << i << " shows what the step before showed";
        before = fresh.data;
    }
}
