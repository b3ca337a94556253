// The board's scopes follow the panel's draw-flag word: the waveform's
// scales, zoom, filters and colours, the vectorscope's options, the
// histogram's, the chromaticity triangles and the H/S scope's files.
#include "engine/scopeoptions.h"
#include "engine/scopes.h"
#include "engine/structures.h"
#include "felmar_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

using namespace felmar;
using namespace felmartest;

namespace {

// Builds the structure for one fixed layout and decodes its bytes again, so a wrong text can come
// from either the writer or the reader. The texts keep the decoder's order, and callers compare
// whole vectors, so a reordered label fails as surely as a missing one.
std::vector<std::string> labelTexts(int32_t type, uint32_t flags)
{
    const Layout l = layoutFor(type, flags, 640, 360, 1920, 1080);
    const std::vector<uint8_t> bytes = buildStructure(l, 0);
    std::vector<std::string> out;
    for (const StructureLabel &s : decodeStructure(type, flags, bytes.data(), bytes.size()).labels)
        out.push_back(s.text);
    return out;
}

TEST(WaveformScale, EachOptionGivesItsMarks)
{
    using Texts = std::vector<std::string>;
    struct Case {
        uint32_t flags;
        Texts texts;
    };
    // The order inside a row counts: with the full scale the two end marks come after "100", not
    // at their place by value. They are the ends of the 10-bit range measured against black 64 and
    // white 940: (0 - 64) / 876 gives -7.3 % and (1023 - 64) / 876 gives 109.5 %.
    const Case cases[] = {
        {DF_SCALE_IRE | DF_FULL_SCALE,
         {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100", "-7.3", "109.5"}},
        {DF_SCALE_MV, {"0", "100", "200", "300", "400", "500", "600", "700"}},
        // PQ up to 1000 cd/m2: the usual steps up to the top.
        {DF_ST2084 | 0x300, {"0", "1", "10", "100", "203", "500", "1000"}},
        {DF_ST2084, {"0", "1", "10", "100", "203", "500", "1000", "2000", "4000", "5000", "10000"}},
        // High/low two times: only the marks of the shown highlights and shadows.
        {DF_HILO_TWO | DF_SCALE_IRE, {"0", "10", "20", "90", "100"}},
        {DF_HILO_THREE | DF_SCALE_IRE, {"0", "10", "100"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        EXPECT_EQ(labelTexts(DT_WAVE, c.flags | DF_ONLY_LUMA), c.texts);
    }
    // The RGB waveform has no scale choice: its percent marks stay.
    EXPECT_EQ(labelTexts(DT_WAVE_RGB, DF_SCALE_MV).back(), "100");
}

// A parade of Y, Cb and Cr: the luma column keeps the luma scale, the Cb and
// Cr columns are marked about their zero (labels in the right margin, lines
// across those two columns), zero chroma on the "0" line.
TEST(WaveformScale, TheParadesChromaColumnsAreMarkedAboutTheirZero)
{
    using Texts = std::vector<std::string>;
    const struct {
        uint32_t flags;
        Texts luma, chroma;
    } cases[] = {
        {DF_SCALE_MV, {"0", "100", "200", "300", "400", "500", "600", "700"}, {"-350", "-175", "0", "175", "350"}},
        {DF_SCALE_IRE, {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}, {"-50", "-25", "0", "25", "50"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        const uint32_t flags = c.flags | DF_PARADE;
        const Layout l = layoutFor(DT_WAVE, flags, 640, 360, 1920, 1080);
        const std::vector<uint8_t> bytes = buildStructure(l, 0);
        Texts left, right;
        // Stays -1 if the right margin has no "0" label, which then fails the comparison with the
        // axis row below.
        int zeroY = -1;
        for (const StructureLabel &s : decodeStructure(DT_WAVE, flags, bytes.data(), bytes.size()).labels) {
            // A label belongs to a margin by its box, which holds left, top, right and bottom: it
            // must end before the plot's left edge or start after its right edge and still fit in
            // the panel. A label inside the plot lands in neither list.
            if (s.box[2] <= l.rectL) {
                left.push_back(s.text);
            } else if (s.box[0] >= l.rectR && s.box[2] <= l.panelW) {
                right.push_back(s.text);
                if (s.text == "0")
                    zeroY = (s.box[1] + s.box[3]) / 2;
            }
        }
        EXPECT_EQ(left, c.luma);
        EXPECT_EQ(right, c.chroma);

        // Zero chroma (code 512) lies on a line across the Cb and Cr columns.
        double zero = 0;
        // The axis gives the row for a code within the plot's top and height, so the label and the
        // line are checked against the same mapping and not only against each other.
        ASSERT_TRUE(levelAxis(DT_WAVE, flags).y(512, l.rectT, l.rectB - l.rectT, &zero));
        EXPECT_NEAR(zeroY, zero, 1);
        // The parade splits the plot into three equal columns, so the Cb and Cr columns together
        // run from one third of the width to the right edge.
        const double third = (l.rectR - l.rectL) / 3.0;
        // Copies the bytes out instead of casting the pointer, because the buffer is a plain byte
        // array and reading it through a double pointer would break the aliasing rules.
        auto f64 = [&](size_t at) {
            double v;
            std::memcpy(&v, bytes.data() + at, sizeof v);
            return v;
        };
        uint32_t common;
        std::memcpy(&common, bytes.data() + 4920, sizeof common);
        bool zeroLine = false;
        for (uint32_t i = 0; i < common; ++i) {
            const size_t at = 3312 + 32 * size_t(i);
            // In a line's 32 bytes the start x is at 0, the start y at 8 and the end x at 16. One
            // line that fits in all three is enough; the order of the lines does not matter.
            zeroLine |= std::abs(f64(at + 8) - zero) < 0.5 && std::abs(f64(at) - (l.rectL + third)) < 1 &&
                        std::abs(f64(at + 16) - l.rectR) < 1;
        }
        EXPECT_TRUE(zeroLine);
        // The luma lines stop at the luma column.
        EXPECT_NEAR(f64(112 + 16), l.rectL + third, 1);
    }
}

TEST(WaveformScale, PqScaleTopsTheTraceAtTheChosenLight)
{
    const uint32_t flags = DF_ST2084 | 0x300 | DF_ONLY_LUMA; // up to 1000 cd/m2
    // The light level as a 10-bit luma code: PQ puts 1000 cd/m2 at about 0.752 of the signal, and
    // 64 + 876 * 0.752 rounds to 723.
    const int code1000 = int(std::lround(64 + 876 * pqSignal(1000)));
    ScopeSource src;
    src.type = DT_WAVE;
    src.flags = flags;
    // With the top of the scale at code 723, that code must land on row 0 and black, 64, on the
    // last row, 359. Code 1000 is beyond the top and must vanish rather than pile up on row 0.
    for (int code : {code1000, 64, 1000}) {
        const Frame f = solidFrame(64, 16, uint16_t(code), 512, 512);
        // The source outlives the frame of one pass and only points to it, so it has to be pointed
        // at the new frame before drawing.
        src.frame = &f;
        src.right = f.width;
        src.bottom = f.height;
        Plane p;
        p.resize(64, 360, true);
        drawWaveform(src, pool(), Component::Y, &p);
        const std::vector<int> rows = litRows(p);
        if (code == 1000) {
            EXPECT_TRUE(rows.empty()) << "above the scale's top nothing is drawn";
            continue;
        }
        // A solid frame has a single luma level, so its trace is one row high whatever its width.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], code == 64 ? 359 : 0);
    }
}

// The lit rows of a Y waveform of a frame under some flags.
std::vector<int> yRows(const Frame &f, uint32_t flags, int height = 1024)
{
    // The default height of 1024 gives one row to each 10-bit code with the highest code on top,
    // so an unzoomed code appears on row 1023 - code. Tests that pass another height have to scale
    // their expected rows themselves.
    ScopeSource src = ScopeSource::whole(f);
    src.type = DT_WAVE;
    src.flags = flags;
    Plane p;
    p.resize(f.width, height, true);
    drawWaveform(src, pool(), Component::Y, &p);
    return litRows(p);
}

TEST(WaveformImage, ZoomEightBitAndLowPassChangeTheTrace)
{
    // High/low: mid grey is outside both bands; black is in the low band, magnified.
    EXPECT_TRUE(yRows(solidFrame(32, 8, 502, 512, 512), DF_HILO_TWO, 512).empty());
    // At 512 rows the lower half holds the codes 0 to 255 at one row per code, twice the unzoomed
    // size. Black at 64 is 191 rows below the start of that half, on row 447.
    EXPECT_EQ(yRows(solidFrame(32, 8, 64, 512, 512), DF_HILO_TWO, 512), std::vector<int>{256 + (255 - 64)});
    // Three times the size on 512 rows is one and a half rows per code: 23 codes below the top is
    // 34.5, which integer division cuts to row 34.
    EXPECT_EQ(yRows(solidFrame(32, 8, 1000, 512, 512), DF_HILO_THREE, 512), std::vector<int>{(1023 - 1000) * 3 / 2});
    // 8-bit processing: 513 is the 8-bit step 512.
    EXPECT_EQ(yRows(solidFrame(32, 8, 513, 512, 512), DF_8BIT_PROCESSING), std::vector<int>{1023 - 512});
    // The same frame without the flag is the control: 513 keeps its own row, 510, where the 8-bit
    // step 512 gave 511.
    EXPECT_EQ(yRows(solidFrame(32, 8, 513, 512, 512), 0), std::vector<int>{1023 - 513});
    // Low pass: two-pixel stripes of black and white fill in between.
    Frame stripes = solidFrame(64, 8, 64, 512, 512);
    // The index runs over the whole plane, not over one row. The stripes still line up vertically
    // because the width of 64 is a multiple of the four-pixel period.
    for (size_t i = 0; i < stripes.y.size(); ++i)
        stripes.y[i] = (i / 2) % 2 ? 940 : 64;
    // Rows come from top to bottom, so white at row 83 is first and black at row 959 last. The
    // checks on the filtered trace rely on this when they take the front as the peak and the back
    // as the trough.
    EXPECT_EQ(yRows(stripes, 0), (std::vector<int>{1023 - 940, 1023 - 64}));
    const std::vector<int> filtered = yRows(stripes, DF_LOWPASS);
    ASSERT_FALSE(filtered.empty());
    EXPECT_GT(filtered.front(), 1023 - 940) << "the peaks come down";
    EXPECT_LT(filtered.back(), 1023 - 64) << "the troughs come up";
}

TEST(WaveformImage, ShowIllegalMarksLevelsOutsideTheLegalRange)
{
    // One code above white (940), one inside the range and one below black (64), so both ends of
    // the legal range are covered.
    for (int code : {1000, 500, 30}) {
        const Frame f = solidFrame(32, 8, uint16_t(code), 512, 512);
        ScopeSource src = ScopeSource::whole(f);
        src.type = DT_WAVE;
        src.flags = DF_SHOW_ILLEGAL;
        Plane p;
        p.resize(32, 256, true);
        // The trace colour has full green, and the test for red below asks for no green at all.
        // With a trace colour lacking green, a legal level could pass for a marked one.
        p.colour = 0x60FF60;
        drawWaveform(src, pool(), Component::Y, &p);
        // Marking works on the trace already in the plane, so it has to come after the drawing.
        // The plane then holds BGRA pixels instead of 16-bit counts, which the next check makes
        // sure of before they are read.
        markIllegal(src, false, &p);
        ASSERT_FALSE(p.r16);
        const std::vector<Point> lit = litPoints(p);
        ASSERT_FALSE(lit.empty());
        const uint32_t px = p.bgraData()[size_t(lit[0].y) * p.width + lit[0].x];
        const bool red = (px >> 16 & 0xFF) > 0 && (px >> 8 & 0xFF) == 0;
        EXPECT_EQ(red, code != 500) << code;
    }
}

// A frame whose left half has one chroma and the right half another.
Frame twoColours(int cb1, int cr1, int cb2, int cr2)
{
    // Chroma has half the luma's width and its full height: 64 pixels give 32 samples a row, and
    // samples 16 to 31 are the right half.
    Frame f = solidFrame(64, 8, 502, uint16_t(cb1), uint16_t(cr1));
    for (int r = 0; r < f.height; ++r)
        for (int c = 16; c < 32; ++c) {
            f.cb[size_t(r) * 32 + c] = uint16_t(cb2);
            f.cr[size_t(r) * 32 + c] = uint16_t(cr2);
        }
    return f;
}

// Counts the lit cells, so a result of 2 means two distinct chroma positions, however many samples
// fall on each. The size matters: neighbouring codes need a plane of 1024 to get cells of their
// own.
size_t vectorCells(const Frame &f, uint32_t flags, Plane *out = nullptr, int size = 256)
{
    ScopeSource src = ScopeSource::whole(f);
    src.type = DT_VECTOR;
    src.flags = flags;
    ScopeScratch scratch;
    Plane p;
    p.resize(size, size, true);
    drawVector(src, pool(), scratch, &p);
    if (out)
        *out = p;
    return litPoints(p).size();
}

TEST(VectorOptions, ConnectLowPassEightBitAndColour)
{
    const Frame f = twoColours(300, 800, 800, 300);
    // The baseline: without options just the two colours light up, with nothing between them.
    // Cells beyond these two in the next checks therefore come from the option.
    EXPECT_EQ(vectorCells(f, 0), 2u);
    const size_t lowpass = vectorCells(f, DF_LOWPASS), connected = vectorCells(f, DF_LINES);
    EXPECT_GT(lowpass, 2u) << "the edge's filtered samples lie between the two colours";
    EXPECT_GE(connected, 100u) << "the line from one colour to the other";
    EXPECT_GT(connected, lowpass);
    // 8-bit: the codes 513 and 514 fall on the step 512 and 516.
    EXPECT_EQ(vectorCells(twoColours(512, 512, 513, 512), 0, nullptr, 1024), 2u);
    // Codes 512 and 513 both go to the 8-bit step 512, so the two cells of the unflagged run
    // become one.
    EXPECT_EQ(vectorCells(twoColours(512, 512, 513, 512), DF_8BIT_PROCESSING, nullptr, 1024), 1u);
    // Colour: a red chroma lights a red cell, a blue one a blue cell.
    for (auto [cb, cr, redder] : {std::tuple{400, 900, true}, std::tuple{900, 400, false}}) {
        Plane p;
        vectorCells(solidFrame(32, 8, 502, uint16_t(cb), uint16_t(cr)), DF_COLOR, &p);
        ASSERT_FALSE(p.r16);
        const std::vector<Point> lit = litPoints(p);
        ASSERT_EQ(lit.size(), 1u);
        const uint32_t px = p.bgraData()[size_t(lit[0].y) * p.width + lit[0].x];
        // Compares the red byte with the blue one rather than exact values, so the brightness of
        // the cell may change without failing the test.
        EXPECT_EQ((px >> 16 & 0xFF) > (px & 0xFF), redder);
    }
}

TEST(HistogramOptions, OverlapTargetsEightBitAndSpectra)
{
    // Overlap: one band, the graticule's passes on top of each other.
    const Layout l = layoutFor(DT_HISTOGRAM, DF_OVERLAP, 640, 360, 1920, 1080);
    EXPECT_EQ(l.passStep, 0);
    EXPECT_GT(l.rectB - l.rectT, 300);
    HistogramCounts counts{};
    // The first index is the component and the second the code. The same array is used again
    // further down, so these counts stay in it.
    counts[0][100] = counts[1][500] = counts[2][900] = 10;
    Plane img;
    drawHistogram(counts, 3, 128, 50, 0, &img, DF_OVERLAP);
    EXPECT_EQ(img.height, 50);
    drawHistogram(counts, 3, 128, 50, 0, &img, 0);
    // The height passed in is that of one band: three components at 50 rows stack to 150, while
    // the overlapped ones share a single band of 50.
    EXPECT_EQ(img.height, 150);
    // Spectra: violet on the left, red on the right.
    counts[0][0] = counts[0][1020] = 10;
    // With 1024 codes on 128 columns each column takes 8 codes, so code 0 is in column 0 and code
    // 1020 in column 127. Row 49 is the bottom row of the band, where the bars stand.
    drawHistogram(counts, 1, 128, 50, 0, &img, DF_SPECTRA);
    const uint32_t left = img.bgraData()[49 * 128], right = img.bgraData()[49 * 128 + 127];
    EXPECT_GT(left & 0xFF, left >> 8 & 0xFF);
    EXPECT_GT(right >> 16 & 0xFF, right & 0xFF);
    // Target bits: their lines in the structure.
    for (auto [bits, lines] : {std::pair{0u, 0u}, std::pair{0x10000u, 1u}, std::pair{0x70000u, 3u}}) {
        const Layout t = layoutFor(DT_HISTOGRAM, bits, 640, 360, 1920, 1080);
        const std::vector<uint8_t> bytes = buildStructure(t, 0);
        uint32_t count;
        // The count of target lines is read straight from the structure at its fixed offset. Each
        // of the three bits in 0x70000 adds one line.
        std::memcpy(&count, bytes.data() + 3640, 4);
        EXPECT_EQ(count, lines);
    }
    // 8-bit: every counted code is a multiple of four.
    const Frame f = solidFrame(32, 8, 513, 515, 509);
    ScopeSource src = ScopeSource::whole(f);
    src.type = DT_HISTOGRAM;
    src.flags = DF_8BIT_PROCESSING;
    ScopeScratch scratch;
    // The array still holds counts from the drawing checks, but at other codes, so the three bins
    // tested below can only have been filled by this call. Codes go to the nearest multiple of
    // four: 513 to 512, 515 to 516 and 509 to 508.
    histogramCounts(src, pool(), scratch, 0, &counts);
    EXPECT_GT(counts[0][512], 0u);
    EXPECT_GT(counts[1][516], 0u);
    EXPECT_GT(counts[2][508], 0u);
}

// Every edge end of the chromaticity structure, as xy.
std::vector<std::pair<double, double>> triangleEnds(uint32_t flags)
{
    const Layout l = layoutFor(DT_CHROMATICITY, flags, 640, 360, 1920, 1080);
    const std::vector<uint8_t> bytes = buildStructure(l, 0);
    auto at = [&](size_t off) {
        double v;
        std::memcpy(&v, bytes.data() + off, 8);
        return v;
    };
    // Edges are stored in pairs, the two halves of a pair in separate arrays of 32-byte lines. One
    // list has its arrays at 3272 and 3624 and its count at 3976; the other has them at 64 and
    // 1664, its count at 3264, and begins with nine grid pairs that must be skipped.
    int32_t second, pairs;
    std::memcpy(&second, bytes.data() + 3976, 4);
    std::memcpy(&pairs, bytes.data() + 3264, 4);
    std::vector<size_t> lines;
    for (int i = 0; i < second; ++i)
        lines.insert(lines.end(), {3272 + 32 * size_t(i), 3624 + 32 * size_t(i)});
    for (int i = 9; i < pairs; ++i) // after the grid
        lines.insert(lines.end(), {64 + 32 * size_t(i), 1664 + 32 * size_t(i)});
    const double L = l.rectL, T = l.rectT, W = l.rectR - l.rectL, H = l.rectB - l.rectT;
    std::vector<std::pair<double, double>> ends;
    // Turns pixels back into xy: the position in the plot becomes a fraction of its size and is
    // scaled to the diagram's range. The y fraction is flipped because rows count downwards.
    // Offsets 0 and 16 are the two ends of a line.
    for (size_t off : lines)
        for (size_t k : {size_t(0), size_t(16)})
            ends.push_back({(at(off + k) - L) / W * kCieXRange, (1 - (at(off + k + 8) - T) / H) * kCieYRange});
    return ends;
}

TEST(ChromaticityOptions, EachTriangleFromItsBitAtItsPublishedPrimaries)
{
    EXPECT_TRUE(triangleEnds(0).empty());
    uint32_t all = 0;
    for (const Gamut &g : gamuts()) {
        SCOPED_TRACE(g.name);
        all |= g.bit;
        // Three edges need two pairs, so a lone triangle gives 4 lines and 8 ends with one edge
        // stored twice. The two triangles of Rec. 601 have six edges, which fill three pairs
        // exactly and give 12 ends.
        const auto ends = triangleEnds(g.bit);
        // Three edges, the odd one paired with itself; Rec. 601 has two triangles.
        EXPECT_EQ(ends.size(), g.bit == DF_TRI_601 ? 12u : 8u);
        for (auto [x, y] : {std::pair{g.rx, g.ry}, std::pair{g.gx, g.gy}, std::pair{g.bx, g.by}}) {
            // Starts far above the tolerance, so a structure without any ends fails here instead
            // of passing unseen.
            double nearest = 1;
            for (const auto &e : ends)
                nearest = std::min(nearest, std::hypot(e.first - x, e.second - y));
            EXPECT_LE(nearest, 0.002) << x << ", " << y;
        }
    }
    EXPECT_EQ(gamutsOf(all).size(), 16u) << "fifteen bits, Rec. 601 with two triangles";
    // Sixteen triangles have 48 edges, an even number, so no edge is doubled and the count is
    // exactly six ends per triangle.
    EXPECT_EQ(triangleEnds(all).size(), 16u * 6);
}

TEST(ChromaticityOptions, InvertAndBlackChangeTheBackground)
{
    const Frame f = solidFrame(32, 8, 300, 400, 700);
    // Draws the whole diagram and returns the pixel at one xy position without its alpha. The
    // conversion is the inverse of the one in triangleEnds, with y flipped again.
    auto corner = [&](uint32_t flags, double x, double y) {
        ScopeSource src = ScopeSource::whole(f);
        src.type = DT_CHROMATICITY;
        src.flags = flags;
        ScopeScratch scratch;
        Plane img;
        drawChromaticity(src, pool(), scratch, &img);
        const int px = int(x / kCieXRange * kCieSize), py = int((1 - y / kCieYRange) * kCieSize);
        return img.bgraData()[size_t(py) * kCieSize + px] & 0xFFFFFF;
    };
    // Black here also shows that the frame's own trace does not cover this point, so the colour
    // found in the next check is the background's.
    EXPECT_EQ(corner(0, 0.3, 0.3), 0u);
    EXPECT_NE(corner(DF_CHROMA_NOT_BLACK, 0.3, 0.3), 0u) << "the diagram's colours behind the trace";
    EXPECT_EQ(corner(DF_CHROMA_NOT_BLACK, 0.75, 0.8), 0u) << "outside the spectral locus";
    EXPECT_EQ(corner(DF_CHROMA_INVERT, 0.75, 0.8), 0xFFFFFFu);
    // The light display keeps the diagram's hues: green stays green.
    const uint32_t green = corner(DF_CHROMA_INVERT | DF_CHROMA_NOT_BLACK, 0.2, 0.7);
    EXPECT_GT((green >> 8) & 0xFF, green & 0xFF);
    EXPECT_GT((green >> 8) & 0xFF, (green >> 16) & 0xFF);
    EXPECT_GT(green & 0xFF, 0x80u) << "lightened";
}

// HOME has to be set, because a std::string cannot be built from the null pointer that getenv
// returns for an unset variable.
std::string home()
{
    return std::getenv("HOME");
}

// Reads the log from the start on each call and gives 0 if it does not exist yet. The log grows
// during a test, so callers take the count before and after a command and compare the two.
size_t logLines(const char *word)
{
    // The board's log lines go to standard error and the log file; the
    // test main gives every test its own state folder.
    size_t n = 0;
    const std::string dir = std::string(std::getenv("XDG_STATE_HOME")) + "/Korvane/zivereraz.log";
    std::ifstream in(dir);
    std::string line;
    while (std::getline(in, line))
        n += line.find(word) != std::string::npos;
    return n;
}

TEST(HsFiles, SaveWritesWhatLoadReadsBack)
{
    Frame f = solidFrame(64, 16, 500, 400, 800); // a saturated red
    HsTables tables;
    // The high bits of a command choose the table and the low 16 bits the action: 1 measures from
    // a frame, 2 loads, 0xFFFF clears. Saving differs between the two tables: 4 for the
    // calibration and 3 for the curve.
    for (int32_t object : {0, 0x40000000}) {
        SCOPED_TRACE(object);
        ASSERT_TRUE(applyHsCommand(object | 1, "", &f, &tables));
        const HsTable measured = object ? tables.curve : tables.calibration;
        // A measured table is scaled so that its highest bin is 1.
        EXPECT_FLOAT_EQ(*std::max_element(measured.begin(), measured.end()), 1.0f);
        const std::string path = home() + "/table" + std::to_string(object) + ".hssc";
        ASSERT_TRUE(applyHsCommand(object | (object ? 3 : 4), path, nullptr, &tables));
        // Clearing before the load matters: otherwise the set flag and the values left from the
        // measurement would satisfy the checks even if the load did nothing.
        ASSERT_TRUE(applyHsCommand(object | 0xFFFF, "", nullptr, &tables));
        EXPECT_FALSE(object ? tables.curveSet : tables.calibrationSet);
        ASSERT_TRUE(applyHsCommand(object | 2, path, nullptr, &tables));
        EXPECT_TRUE(object ? tables.curveSet : tables.calibrationSet);
        const HsTable loaded = object ? tables.curve : tables.calibration;
        for (int i = 0; i < kHsBins; ++i)
            EXPECT_NEAR(loaded[size_t(i)], measured[size_t(i)], 1e-6);
    }
    // An emulation file (written by hand, as another device's) loads too.
    HsTable shift{};
    for (int i = 0; i < kHsBins; ++i)
        shift[size_t(i)] = 0.5f;
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before the next line loads it.
    std::ofstream(home() + "/emu.json") << hsFileText(HsObject::Emulation, shift);
    ASSERT_TRUE(applyHsCommand(0x10000002, home() + "/emu.json", nullptr, &tables));
    EXPECT_TRUE(tables.emulationSet);
}

TEST(HsFiles, BadFilesChangeNothingAndLogOneLineEach)
{
    HsTables tables;
    Frame f = solidFrame(64, 16, 500, 400, 800);
    // Gives the tables a real calibration first, so that a failed load has something it could
    // damage.
    ASSERT_TRUE(applyHsCommand(1, "", &f, &tables));
    const HsTables before = tables;
    HsTable table{};
    const std::string good = hsFileText(HsObject::Calibration, table);
    // Apart from the empty and the huge text, each case changes a valid file in one way, so its
    // rejection points to a single check in the reader.
    const std::string cases[] = {
        "",                                                  // empty
        good.substr(0, good.size() / 2),                     // cut short
        "HSSC 1\ncurve\n" + good.substr(good.find("0.0")),  // another object's
        std::string(good).replace(good.find("0.0"), 3, "x.0"), // not a number
        std::string(good).replace(good.find("0.0"), 3, "7.0"), // out of range
        good + "0.5\n",                                      // too long
        std::string(100000, '1'),                            // far too large
    };
    int n = 0;
    for (const std::string &text : cases) {
        SCOPED_TRACE(n);
        const std::string path = home() + "/bad" + std::to_string(n++) + ".hssc";
        std::ofstream(path, std::ios::binary) << text;
        // Taken anew for each file, so the check below demands exactly one more line: neither
        // silence nor a second message.
        const size_t logged = logLines("H/S scope");
        EXPECT_FALSE(applyHsCommand(2, path, nullptr, &tables));
        EXPECT_EQ(logLines("H/S scope"), logged + 1);
        EXPECT_TRUE(tables.calibration == before.calibration);
        EXPECT_TRUE(tables.calibrationSet);
    }
    const size_t logged = logLines("H/S scope");
    EXPECT_FALSE(applyHsCommand(2, home() + "/missing.hssc", nullptr, &tables));
    EXPECT_FALSE(applyHsCommand(4, home() + "/no/such/folder/out.hssc", nullptr, &tables));
    EXPECT_FALSE(applyHsCommand(0x10000001, "", &f, &tables)) << "an emulation is only loaded";
    // One line for each of the three refusals: a file that does not exist, a folder that cannot be
    // written to and a measurement the emulation does not offer.
    EXPECT_EQ(logLines("H/S scope"), logged + 3);
    EXPECT_TRUE(tables.calibration == before.calibration);
}

TEST(HsFiles, ScopeShowsCalibrationAndCurve)
{
    HistogramCounts counts{};
    counts[0][10] = 5;
    HsTables hs;
    hs.curveSet = hs.calibrationSet = true;
    // The two tables get different levels and are drawn in different colours, so one cannot hide
    // the other from the search.
    hs.curve.fill(0.5f);
    hs.calibration.fill(0.25f);
    Plane img;
    // Looks for an exact match of the whole pixel, alpha included, anywhere in the image; the
    // position of the drawing is not checked.
    auto has = [&](uint32_t colour) {
        for (size_t i = 0; i < size_t(img.width) * img.height; ++i)
            if (img.bgraData()[i] == colour)
                return true;
        return false;
    };
    // Both tables are marked as set, yet only the calibration's grey appears: it needs no flag,
    // while the yellow curve also waits for DF_HS_CURVE.
    drawHistogram(counts, 1, 128, 64, 2, &img, 0, &hs);
    EXPECT_TRUE(has(0xFF505050u));
    EXPECT_FALSE(has(0xFFFFFF00u)) << "the curve only with its bit";
    drawHistogram(counts, 1, 128, 64, 2, &img, DF_HS_CURVE, &hs);
    EXPECT_TRUE(has(0xFFFFFF00u));
}

} // namespace
