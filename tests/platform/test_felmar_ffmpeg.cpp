// The board's scopes, grabs and line data against FFmpeg on frames FFmpeg
// makes here: scope images as distributions on coarse grids, grabs byte
// for byte (v210) or by PSNR (JPEG), line data sample for sample.
#include "engine/scopeoptions.h"
#include "engine/scopes.h"
#include "engine/structures.h"
#include "felmar_files.h"
#include "felmar_frames.h"
#include "input/filesource.h"
#include "input/stillfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace felmar;
using namespace felmartest;

namespace {

// Two kinds of code lean on these: makeFrames scales each source to them, and the readers of
// FFmpeg's raw images use kW as the row length. A raw image carries no size of its own, so a wrong
// kW would shear the picture instead of raising an error. kW must stay even, since the 4:2:2
// chroma planes are kW / 2 wide.
constexpr int kW = 1920, kH = 1080;

// Reads a file as little-endian 16-bit words, whatever the byte order of the host: the bytes AC 03
// give 0x03AC, which is 940. An odd last byte is dropped. The "le" in the pixel formats asked of
// FFmpeg has to match this.
std::vector<uint16_t> readWords(const std::string &path)
{
    const std::vector<uint8_t> b = readBytes(path);
    std::vector<uint16_t> w(b.size() / 2);
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = uint16_t(b[2 * i] | b[2 * i + 1] << 8);
    return w;
}

// A frame FFmpeg makes from a lavfi source: yuv422p10le in NUT (BT.709,
// studio range) and the same frame as raw v210.
struct Made {
    // Paths, not contents. A test may fill just one of the two, and must then pass loadMade the
    // `raw` value that picks the filled one.
    std::string nut, v210;
};

// Frames of named sources, all from one run: a start of ffmpeg costs more
// than its work on a frame.
std::vector<Made> makeFrames(const std::string &dir, const std::vector<std::pair<std::string, std::string>> &sources,
                             int w = kW, int h = kH)
{
    // Both outputs of a source go through this same chain, so the NUT and the v210 file hold the
    // same samples. The matrix and range are spelled out because the RGB sources have to be
    // converted, and the scopes under test read the result as BT.709 studio range.
    const std::string frame = "-frames:v 1 -vf \"scale=" + std::to_string(w) + ":" + std::to_string(h) +
                              ":out_color_matrix=bt709:out_range=tv,format=yuv422p10le\" ";
    std::vector<Made> made;
    std::string inputs, outputs;
    for (const auto &[name, source] : sources) {
        made.push_back({dir + "/" + name + ".nut", dir + "/" + name + ".v210"});
        // The entry is pushed before this line, so made.size() - 1 is the number of the input just
        // added: the third source is input 2. Without an explicit map FFmpeg would choose one
        // input by itself for each output.
        const std::string map = "-map " + std::to_string(made.size() - 1) + ":v ";
        inputs += "-f lavfi -i \"" + source + "\" ";
        // The colour tags go on the NUT output only, since raw v210 has no header to keep them in.
        // FFmpeg applies options to the next output named, so map and frame are repeated before
        // each file.
        outputs += map + frame + "-colorspace bt709 -color_primaries bt709 -color_trc bt709 -c:v rawvideo \"" +
                   made.back().nut + "\" " + map + frame + "-c:v v210 -f rawvideo \"" + made.back().v210 + "\" ";
    }
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and this
    // function returns one. After a failed run the paths still go back to the caller, whose own
    // checks then fail as well.
    EXPECT_TRUE(ffmpeg(inputs + outputs));
    return made;
}

Made makeFrame(const std::string &dir, const std::string &name, const std::string &source, int w = kW, int h = kH)
{
    return makeFrames(dir, {{name, source}}, w, h).front();
}

// The frame as the board reads each container.
Frame loadMade(const Made &m, bool raw, int w = kW, int h = kH)
{
    // Stays a default Frame if the file can't be opened. The caller goes on after the EXPECT
    // below, so a test that indexes into the samples should check the size first, as the waveform
    // test does with f.width.
    Frame f;
    if (raw) {
        EXPECT_TRUE(loadStill(m.v210, w, h, &f));
        return f;
    }
    auto source = FileSource::open(m.nut, w, h);
    EXPECT_TRUE(source);
    if (source)
        f = *source->frameAt(0);
    // The frame was copied out of the source above, so it outlives the FileSource, which closes at
    // the end of this function.
    return f;
}

void expectAgree(const Cells &ours, const Cells &theirs, const char *what)
{
    // Agreement is taken in both orders, each at least 0.9, so a pass doesn't rest on the measure
    // being symmetric: a trace with much too little in it and one with much too much both have to
    // answer for it. The check for an empty set keeps a scope that drew nothing from passing on a
    // ratio over no cells.
    SCOPED_TRACE(what);
    EXPECT_FALSE(ours.empty());
    EXPECT_GE(agreement(ours, theirs), 0.9) << ours.size() << " cells of ours, " << theirs.size() << " of FFmpeg's";
    EXPECT_GE(agreement(theirs, ours), 0.9) << ours.size() << " cells of ours, " << theirs.size() << " of FFmpeg's";
}

// FFmpeg's lit pixels: those not of the image's most common value.
template <typename F> void forLit(const std::vector<uint16_t> &img, F &&f)
{
    // The background is found by counting, not taken to be zero, as FFmpeg's filters may fill it
    // with another value. This holds only while the trace covers less of the image than the
    // background does. An empty image calls f for nothing.
    std::map<uint16_t, size_t> freq;
    for (uint16_t v : img)
        ++freq[v];
    uint16_t bg = 0;
    size_t most = 0;
    // The map runs in rising order and the comparison is strict, so of two equally common values
    // the smaller one is the background.
    for (const auto &[v, n] : freq)
        if (n > most)
            most = n, bg = v;
    // Indices reach f in rising order, that is top row first; the solid-colour test depends on
    // this when it keeps the last one.
    for (size_t i = 0; i < img.size(); ++i)
        if (img[i] != bg)
            f(i);
}

// One cell is 32 columns of a 1920 wide image (16 of a 960 wide chroma plane) by 16 codes of 10
// bits. That is coarse enough to forgive differences in rounding and trace brightness, and fine
// enough to show a shifted level.
constexpr int kColumnBins = 60, kLevelBins = 64;

// The output options that write FFmpeg's column waveform of one component
// to out. Several outputs go to one run over the input: a start of ffmpeg
// costs more than its work on one frame.
std::string waveformOutput(const std::string &out, const std::string &format, int component, const char *plane,
                           const std::string &before = "")
{
    // `before` is pasted straight in front of the scale filter, so a filter passed there must end
    // in a comma. Neighbour scaling repeats each chroma sample when 4:2:2 becomes 4:4:4; an
    // interpolating one would add levels between the samples that our trace doesn't have. FFmpeg
    // reads `components` as a bit mask, hence 1, 2 and 4 for the three planes. Only one plane is
    // extracted, so the file has one word a pixel.
    return "-vf \"" + before + "scale=in_color_matrix=bt709:in_range=tv:flags=neighbor+full_chroma_int," +
           "format=" + format + ",waveform=mode=column:display=overlay:intensity=0.9:components=" +
           std::to_string(component) + ",extractplanes=" + plane + "\" -f rawvideo -pix_fmt gray10le \"" + out + "\" ";
}

// Column x level cells of such a waveform; RGB traces are full-range
// codes, taken to studio levels.
Cells waveformCells(const std::string &out, bool fullRange)
{
    // The image is taken to be kW wide with code 1023 in row 0, as FFmpeg draws a 10-bit column
    // waveform.
    const std::vector<uint16_t> img = readWords(out);
    Cells cells;
    forLit(img, [&](size_t i) {
        const int x = int(i % kW), row = int(i / kW);
        int level = 1023 - row;
        // Full-range code 0 goes to 64 and 1023 to 64 + 876 = 940, the studio levels at which our
        // RGB traces stand. Without this black and white would land four or five cells away from
        // ours.
        if (fullRange)
            level = 64 + level * 876 / 1023;
        // Column 1919 falls in bin 1919 * 60 / 1920 = 59 and level 940 in bin 940 * 64 / 1024 =
        // 58. The clamp keeps rows below the 1024th, whose level would be negative, in the lowest
        // bin.
        cells.insert({x * kColumnBins / kW, std::clamp(level, 0, 1023) * kLevelBins / 1024});
    });
    return cells;
}

// Cells of our own trace on the same grid as waveformCells. Both axes are scaled by the plane's
// own size, so planes of different widths compare: column 480 of a 960 wide chroma plane gives bin
// 30, as does column 960 of FFmpeg's 1920 wide image. With 1024 rows, row r stands for code 1023 -
// r.
Cells ourWaveform(const Plane &p)
{
    Cells cells;
    for (int r = 0; r < p.height; ++r)
        for (int x = 0; x < p.width; ++x)
            if (p.r16Data()[size_t(r) * p.width + x])
                cells.insert({x * kColumnBins / p.width, (1023 - r * 1024 / p.height) * kLevelBins / 1024});
    return cells;
}

// One parameter of the scope suites. The strings are literals, so the pointers stay valid while
// GoogleTest holds copies.
struct Source {
    const char *name;
    const char *lavfi;
    bool raw; // read from v210, else from the NUT file
};
// Named by what it is: GoogleTest would list the raw bytes, pointers among
// them, and the tests' names would change from one run to the next.
void PrintTo(const Source &source, std::ostream *os) { *os << source.name; }
// Order matters: the chromaticity suite below picks entries 0 and 2 by index. The `raw` flags
// differ on purpose of coverage, so that both the still loader and the media decoder feed the
// scopes.
const Source kSources[] = {{"testsrc2", "testsrc2=s=1920x1080", true},
                           // The brighter half of the stripes: FFmpeg's chromaticity
                           // scope takes 16-bit linear light, in which the darkest
                           // pixels fall onto a few arbitrary points.
                           {"rgbtestsrc", "rgbtestsrc=s=3840x1080,crop=1920:1080:1920:0", false},
                           {"smpte", "smptehdbars=s=1920x1080", true}};

// Has no state; it ties the tests to the Source parameter. FfmpegChromaticity derives from it to
// get a suite name of its own, and with that its own list of sources.
class FfmpegScopes : public testing::TestWithParam<Source> {};

// One FFmpeg run writes six waveforms of the NUT frame (Y, Cb, Cr, then R, G, B); after that our
// traces are drawn one by one and compared with the files. The file names are built from the plane
// letter in both places and have to stay in step.
TEST_P(FfmpegScopes, WaveformsAgreeWithFfmpegs)
{
    const std::string dir = testFolder();
    const Made m = makeFrame(dir, GetParam().name, GetParam().lavfi);
    const Frame f = loadMade(m, GetParam().raw);
    ASSERT_EQ(f.width, kW);
    // The matrix is set by hand on the next line to the one makeFrames used, since a frame read
    // from raw v210 brings no tag that names it.
    ScopeSource src = ScopeSource::whole(f);
    src.matrix = Matrix::Bt709;
    struct Comp {
        Component c;
        int ffComponent;
        const char *plane;
        int width;
    };
    // Our chroma planes get one column per 4:2:2 chroma sample, half the luma width, while
    // FFmpeg's images are all kW wide after 4:4:4 conversion. The relative column bins make up for
    // that.
    const Comp comps[] = {Comp{Component::Y, 1, "y", kW}, Comp{Component::Cb, 2, "u", kW / 2},
                          Comp{Component::Cr, 4, "v", kW / 2}};
    // The RGB parade: FFmpeg's components 1, 2, 4 are R, G, B.
    const std::pair<int, const char *> rgbComps[] = {{1, "r"}, {2, "g"}, {4, "b"}};
    std::string outputs;
    for (const Comp &c : comps)
        outputs += waveformOutput(dir + "/wave_" + c.plane + ".raw", "yuv444p10le", c.ffComponent, c.plane);
    for (const auto &[component, plane] : rgbComps)
        outputs += waveformOutput(dir + "/wave_rgb_" + plane + ".raw", "gbrp10le", component, plane);
    ASSERT_TRUE(ffmpeg("-i \"" + m.nut + "\" " + outputs));

    for (const Comp &c : comps) {
        Plane p;
        // With 1024 rows each 10-bit code has a row of its own, so no level is merged before the
        // cells are formed.
        p.resize(c.width, 1024, true);
        drawWaveform(src, pool(), c.c, &p);
        expectAgree(ourWaveform(p), waveformCells(dir + "/wave_" + c.plane + ".raw", false), c.plane);
    }
    Plane rgb[3];
    // drawRgbWaveforms fills the three planes in a single call, in the order red, green, blue.
    // rgbComps and names follow the same order, and the loop below pairs them by index.
    Plane *outs[3] = {&rgb[0], &rgb[1], &rgb[2]};
    for (Plane &p : rgb)
        p.resize(kW, 1024, true);
    drawRgbWaveforms(src, pool(), outs);
    const char *names[3] = {"red", "green", "blue"};
    for (int k = 0; k < 3; ++k)
        expectAgree(ourWaveform(rgb[k]), waveformCells(dir + "/wave_rgb_" + rgbComps[k].second + ".raw", true),
                    names[k]);
}

// Draws our vectorscope with one pixel per pair of chroma codes and groups the lit points into 64
// x 64 cells of 16 codes. Code 512, neutral chroma, opens cell 32. The result compares directly
// with vectorCells, with no flip of either axis.
Cells ourVector(const Frame &f)
{
    ScopeScratch scratch;
    Plane p;
    p.resize(1024, 1024, true);
    drawVector(ScopeSource::whole(f), pool(), scratch, &p);
    Cells cells;
    for (const Point &pt : litPoints(p))
        cells.insert({pt.x / 16, pt.y / 16});
    return cells;
}

// The output options that write FFmpeg's vectorscope to out, and its cells.
std::string vectorOutput(const std::string &out)
{
    // The 10-bit input format makes FFmpeg's scope 1024 x 1024, the size vectorCells divides by.
    // An 8-bit format would give a 256 square and wrong cells.
    return "-vf \"format=yuv422p10le,vectorscope=mode=gray,extractplanes=y\" -f rawvideo -pix_fmt gray10le \"" + out +
           "\" ";
}

Cells vectorCells(const std::string &out)
{
    Cells cells;
    // Word i is column i % 1024 of row i / 1024; dividing by 16 gives the same cells as ourVector.
    forLit(readWords(out), [&](size_t i) { cells.insert({int(i % 1024) / 16, int(i / 1024) / 16}); });
    return cells;
}

TEST_P(FfmpegScopes, VectorscopeAgreesWithFfmpegs)
{
    const std::string dir = testFolder();
    const Made m = makeFrame(dir, GetParam().name, GetParam().lavfi);
    const std::string out = dir + "/vector.raw";
    ASSERT_TRUE(ffmpeg("-i \"" + m.nut + "\" " + vectorOutput(out)));
    expectAgree(ourVector(loadMade(m, GetParam().raw)), vectorCells(out), "vector");
}

// Bar heights per code of FFmpeg's stacked histogram, each band normalised.
std::vector<std::vector<double>> ffmpegHistogram(const std::string &dir, const Made &m)
{
    // The image is 1024 wide, a column per code, with three bands stacked in it. Each band has 200
    // rows of bars and starts 212 rows below the one before, so band 1 begins at row 212 and band
    // 2 at row 424; the 12 rows between are skipped.
    const std::string out = dir + "/histogram.raw";
    EXPECT_TRUE(ffmpeg("-i \"" + m.nut + "\" -vf \"format=yuv422p10le,histogram=display_mode=stack:"
                       "levels_mode=linear:components=7,extractplanes=y\" -f rawvideo -pix_fmt gray10le \"" + out + "\""));
    const std::vector<uint16_t> img = readWords(out);
    std::vector<std::vector<double>> bands(3, std::vector<double>(1024, 0));
    // A bar's height is the count of non-zero pixels in its column, from 0 to 200. That needs no
    // knowledge of whether the bars grow up or down.
    for (int band = 0; band < 3; ++band)
        for (int x = 0; x < 1024; ++x)
            for (int r = 0; r < 200; ++r)
                bands[size_t(band)][size_t(x)] += img[size_t(band * 212 + r) * 1024 + x] != 0;
    return bands;
}

TEST_P(FfmpegScopes, HistogramAgreesWithFfmpegs)
{
    const std::string dir = testFolder();
    const Made m = makeFrame(dir, GetParam().name, GetParam().lavfi);
    const Frame f = loadMade(m, GetParam().raw);
    HistogramCounts counts;
    ScopeScratch scratch;
    histogramCounts(ScopeSource::whole(f), pool(), scratch, 0, &counts);
    Plane img;
    // Asked for with bars as high as FFmpeg's, 200 rows, but here the bands follow each other
    // without a gap, hence band * 200 below against band * 212 in ffmpegHistogram.
    drawHistogram(counts, 3, 1024, 200, 0, &img);
    const auto theirs = ffmpegHistogram(dir, m);
    for (int band = 0; band < 3; ++band) {
        // The mask leaves out the top byte, the alpha of a BGRA pixel, so that an opaque black
        // pixel counts as unlit.
        std::vector<double> ours(1024, 0);
        for (int x = 0; x < 1024; ++x)
            for (int r = 0; r < 200; ++r)
                ours[size_t(x)] += (img.bgraData()[size_t(band * 200 + r) * 1024 + x] & 0xFFFFFF) != 0;
        // Each band is divided by its own sum before comparing, so the test is about the shape of
        // the histogram and not the scale of its bars. The sum of differences runs from 0 for
        // equal shapes to 2 for ones with no code in common; the limit of 0.1 is reached when 5 %
        // of the bar area sits at other codes.
        double sumA = 0, sumB = 0, l1 = 0;
        for (int x = 0; x < 1024; ++x) {
            sumA += ours[size_t(x)];
            sumB += theirs[size_t(band)][size_t(x)];
        }
        // Both sums are divisors further down, and an empty band would make the distance NaN.
        ASSERT_GT(sumA, 0);
        ASSERT_GT(sumB, 0);
        for (int x = 0; x < 1024; ++x)
            l1 += std::abs(ours[size_t(x)] / sumA - theirs[size_t(band)][size_t(x)] / sumB);
        EXPECT_LE(l1, 0.1) << "band " << band;
    }
}

// In units of CIE x and y. A pixel of FFmpeg's 512 wide diagram is about 0.002, so a cell is some
// ten pixels across.
constexpr double kXyCell = 0.02;

// The output options that write FFmpeg's chromaticity diagram to out, on
// linear light made by zscale.
std::string xyOutput(const std::string &out)
{
    // The conversion to linear light runs in 32-bit float and drops to 16 bits only for ciescope,
    // which is told not to apply a gamma of its own. Gamut triangles and the white point are off,
    // as their pixels would be taken for chromaticities. The output has four words a pixel, which
    // is the step xyPoints uses.
    return "-vf \"zscale=matrixin=709:transferin=709:primariesin=709:rangein=limited:transfer=linear:primaries=709:"
           "matrix=gbr:npl=100,format=gbrpf32le,format=rgb48le,ciescope=system=rec709:cie=xyy:gamuts=0:size=512:"
           "showwhite=0:corrgamma=0:contrast=0,format=rgba64le\" -f rawvideo \"" + out + "\" ";
}

// FFmpeg's chromaticity points in such a diagram: the pixels that differ
// from its diagram of a black frame.
std::vector<std::pair<double, double>> xyPoints(const std::string &dir, const std::string &out)
{
    const std::string black = dir + "/black.nut", ref = dir + "/cie_ref.raw";
    // The reference diagram is rendered once per folder and reused: the solid-colour test calls
    // this for five colours and needs the same one each time. It goes through xyOutput too, so a
    // change of its options reaches both images; a reference left over from other options would
    // not match.
    if (!std::filesystem::exists(ref)) {
        EXPECT_TRUE(ffmpeg("-f lavfi -i color=c=black:s=64x64 -frames:v 1 -vf \"scale=out_color_matrix=bt709:"
                           "out_range=tv,format=yuv422p10le\" -c:v rawvideo \"" + black + "\""));
        EXPECT_TRUE(ffmpeg("-i \"" + black + "\" " + xyOutput(ref)));
    }
    // The diagram's own background is coloured, so forLit's single most common value can't
    // separate the points from it; a pixel by pixel difference can. Whatever mark the black frame
    // leaves is in both images when a point doesn't cover it, and drops out.
    const std::vector<uint16_t> a = readWords(ref), b = readWords(out);
    std::vector<std::pair<double, double>> xy;
    // Alpha is not compared. The bound takes the shorter file, so a run that wrote nothing yields
    // no points, and the callers check for an empty result.
    for (size_t i = 0; i + 3 < std::min(a.size(), b.size()); i += 4)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) {
            // Pixels 0 to 511 span x from 0 to 1, and rows count downwards while y grows upwards.
            // Column 169 of row 342 gives x = 169 / 511 = 0.331 and y = 1 - 342 / 511 = 0.331.
            const size_t px = i / 4;
            xy.push_back({double(px % 512) / 511, 1 - double(px / 512) / 511});
        }
    return xy;
}

// Turns the lit pixels of our diagram back into x and y. It takes the pixel's centre, hence the
// 0.5, and scales by kCieXRange and kCieYRange because our diagram needn't span 0 to 1 as FFmpeg's
// does. The row is flipped so that y grows upwards.
std::vector<std::pair<double, double>> ourXy(const Frame &f)
{
    ScopeSource src = ScopeSource::whole(f);
    src.matrix = Matrix::Bt709;
    ScopeScratch scratch;
    Plane img;
    drawChromaticity(src, pool(), scratch, &img);
    std::vector<std::pair<double, double>> xy;
    for (const Point &p : litPoints(img))
        xy.push_back({(p.x + 0.5) / kCieSize * kCieXRange, (1 - (p.y + 0.5) / kCieSize) * kCieYRange});
    return xy;
}

Cells xyCells(const std::vector<std::pair<double, double>> &xy)
{
    // Works on x and y and not on pixels, which lets two diagrams of different size and range
    // share one grid. The point (0.3127, 0.3290) falls in cell (15, 16).
    Cells c;
    for (const auto &p : xy)
        c.insert({int(p.first / kXyCell), int(p.second / kXyCell)});
    return c;
}

// rgbtestsrc is left out here: FFmpeg's scope of the whole frame shows a
// point (about x 0.27, y 0.53) that none of its parts shows, while its pure
// primaries are already checked by the solid colours.
class FfmpegChromaticity : public FfmpegScopes {};

TEST_P(FfmpegChromaticity, AgreesWithFfmpegs)
{
    const std::string dir = testFolder();
    const Made m = makeFrame(dir, GetParam().name, GetParam().lavfi);
    const std::string out = dir + "/cie.raw";
    ASSERT_TRUE(ffmpeg("-i \"" + m.nut + "\" " + xyOutput(out)));
    expectAgree(xyCells(ourXy(loadMade(m, GetParam().raw))), xyCells(xyPoints(dir, out)), "xy");
}

// GoogleTest builds the test names from this and accepts letters, digits and underscores only,
// each name once per suite. A new entry in kSources has to keep to that.
auto sourceName = [](const testing::TestParamInfo<Source> &info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Frames, FfmpegScopes, testing::ValuesIn(kSources), sourceName);
INSTANTIATE_TEST_SUITE_P(Frames, FfmpegChromaticity, testing::Values(kSources[0], kSources[2]), sourceName);

// Solid colours: the one level, chroma point and xy point agree closely.
constexpr int kSolidW = 192, kSolidH = 108;

// Every pixel of such a frame is the same, so each scope must come down to a single place, and the
// check can be much tighter than the 90 % of cells asked of the patterns. Our side reads the v210
// files and FFmpeg reads the NUT files of the same frames.
TEST(FfmpegSolidColours, LevelsChromaAndXyAgree)
{
    const std::string dir = testFolder();
    const std::string colours[] = {"red", "green", "blue", "yellow", "white", "gray", "0x3060C0"};
    std::vector<std::pair<std::string, std::string>> sources;
    for (const std::string &colour : colours)
        sources.push_back({"solid_" + colour, "color=c=" + colour});
    const std::vector<Made> made = makeFrames(dir, sources, kSolidW, kSolidH);
    // FFmpeg's waveform, vectorscope and (of a colour) chromaticity diagram
    // of each frame, from one run.
    auto isColoured = [](const std::string &colour) { return colour != "gray" && colour != "white"; };
    // Files are numbered by frame, and the same lambda names them for writing and for reading.
    // Only coloured frames get a "cie" file.
    auto raw = [&](const char *what, size_t i) { return dir + "/" + what + std::to_string(i) + ".raw"; };
    std::string inputs, outputs;
    for (size_t i = 0; i < made.size(); ++i) {
        const std::string map = "-map " + std::to_string(i) + ":v ";
        inputs += "-i \"" + made[i].nut + "\" ";
        // The map stands before each output, as it holds for the next one only. The brackets
        // around the conditional keep it from swallowing the whole sum to its left.
        outputs += map + "-vf \"waveform=mode=column:display=overlay:components=1,extractplanes=y\" "
                         "-f rawvideo -pix_fmt gray10le \"" + raw("y", i) + "\" " +
                   map + vectorOutput(raw("vector", i)) + (isColoured(colours[i]) ? map + xyOutput(raw("cie", i)) : "");
    }
    ASSERT_TRUE(ffmpeg(inputs + outputs));
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(colours[i]);
        const Frame f = loadMade(made[i], true, kSolidW, kSolidH);
        const std::string yRaw = raw("y", i), vectorRaw = raw("vector", i), xyRaw = raw("cie", i);
        const bool coloured = isColoured(colours[i]);
        // The level of Y: ours against FFmpeg's raw samples of the same frame.
        int theirLevel = -1;
        const std::vector<uint16_t> w = readWords(yRaw);
        // Keeps the level of the last lit pixel, which is the lowest lit row. If nothing is lit,
        // theirLevel stays at -1. The division uses kSolidW because the waveform is as wide as
        // this small frame, not kW.
        forLit(w, [&](size_t i) { theirLevel = 1023 - int(i / kSolidW); });
        Plane p;
        p.resize(kSolidW, 1024, true);
        drawWaveform(ScopeSource::whole(f), pool(), Component::Y, &p);
        const std::vector<int> rows = litRows(p);
        // A solid frame has one luma code, so a second lit row would mean that the trace spreads
        // or that decoding altered some pixels. The level may then differ from FFmpeg's by 10
        // codes, about 1 % of the scale.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_LE(std::abs((1023 - rows[0]) - theirLevel), 10);

        const Cells ours = ourVector(f), theirs = vectorCells(vectorRaw);
        // One cell is asked of ours alone; FFmpeg's set need only have something in it. The step
        // of one cell allowed below also covers a point next to a cell's edge: codes 527 and 528
        // differ by one, yet lie in cells 32 and 33.
        ASSERT_EQ(ours.size(), 1u);
        ASSERT_FALSE(theirs.empty());
        // Cells are 16 codes: one cell apart at most is within 1 % of full scale plus the cell.
        EXPECT_LE(std::abs(ours.begin()->first - theirs.begin()->first), 1);
        EXPECT_LE(std::abs(ours.begin()->second - theirs.begin()->second), 1);

        if (coloured) {
            const auto a = ourXy(f), b = xyPoints(dir, xyRaw);
            ASSERT_FALSE(a.empty());
            ASSERT_FALSE(b.empty());
            // The tolerance is about two and a half pixels of FFmpeg's diagram, where a pixel is 1
            // / 511 = 0.00196. That allows for the two diagrams having different pixel grids.
            EXPECT_NEAR(a.front().first, b.front().first, 0.005);
            EXPECT_NEAR(a.front().second, b.front().second, 0.005);
        }
    }
}

} // namespace

namespace {

// The scopedump tool over the board, on a file FFmpeg made.
std::string scopedump(const std::string &args)
{
    // The result is a shell command for std::system: callers put their own quotes around file
    // names and may add a redirection. An exit status of 0 is what they take as success.
    return std::string(VIREMO_BINARY_DIR) + "/bin/scopedump " + args;
}

// PSNR in dB of a JPEG against the frame it was grabbed from, both taken to 8-bit RGB. The psnr
// filter reports in FFmpeg's log and not in a file, so the log is sent to one and searched. The
// info level is needed, as the summary line isn't printed at quieter ones.
double psnrOf(const std::string &dir, const std::string &jpeg, const std::string &nut)
{
    const std::string log = dir + "/psnr.txt";
    const bool ok = ffmpeg("-i \"" + jpeg + "\" -i \"" + nut + "\" -lavfi \"[0]format=rgb24[a];[1]scale=in_color_matrix=bt709:"
                           "in_range=tv,format=rgb24[b];[a][b]psnr\" -f null - 2> \"" + log + "\" -v info");
    EXPECT_TRUE(ok);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The number follows the eight characters of "average:", and atof stops at the first character
    // that isn't part of it. A log without the word gives 0, which fails the caller's limit. Equal
    // pictures are reported as "inf", which atof reads as infinity and which passes.
    const size_t at = text.find("average:");
    return at == std::string::npos ? 0 : std::atof(text.c_str() + at + 8);
}

TEST(FfmpegGrabs, V210IsBitExactAndJpegKeepsTheFrame)
{
    const std::string dir = testFolder();
    const Made m = makeFrame(dir, "testsrc2", "testsrc2=s=1920x1080");
    const std::vector<uint8_t> expected = readBytes(m.v210);
    // Raw v210 packs 6 pixels into 16 bytes, so a row of 1920 takes 5120 bytes. Checking FFmpeg's
    // file first keeps a failed run from being compared with an equally empty grab.
    ASSERT_EQ(expected.size(), v210RowBytes(kW) * kH);
    // From the media file through the decoder, and from the raw still.
    const std::string fromFile = dir + "/from_file.v210";
    // This path unpacks planar samples from the NUT file and packs them again, so equality covers
    // the decoder, the frame in between and the v210 writer. The second half of the check below
    // starts from v210 and covers the unpacker.
    ASSERT_EQ(std::system(scopedump("--source \"" + m.nut + "\" --grab \"" + fromFile + "\"").c_str()), 0);
    EXPECT_TRUE(readBytes(fromFile) == expected);
    Frame still;
    ASSERT_TRUE(loadStill(m.v210, kW, kH, &still));
    const std::string fromStill = dir + "/from_still.v210";
    ASSERT_TRUE(writeV210(still, fromStill));
    EXPECT_TRUE(readBytes(fromStill) == expected);

    const std::string jpeg = dir + "/grab.jpg";
    ASSERT_EQ(std::system(scopedump("--source \"" + m.nut + "\" --grab \"" + jpeg + "\" --quality 95").c_str()), 0);
    // 40 dB in 8 bits means a mean square error of at most 255 * 255 / 10000 = 6.5, or about 2.5
    // codes of typical error.
    EXPECT_GE(psnrOf(dir, jpeg, m.nut), 40.0);
}

TEST(FfmpegGrabs, StillsLoadWhatFfmpegWrote)
{
    const std::string dir = testFolder();
    const Made m = makeFrame(dir, "bars", "smptehdbars=s=1920x1080");
    // 8-bit UYVY and JPEG of the same picture land within a few codes of it.
    const std::string uyvy = dir + "/bars.yuv", jpeg = dir + "/bars.jpg";
    // Two outputs of one run: the options up to the first file name shape the UYVY, the rest the
    // JPEG. The JPEG is made at half size, 960 x 540, yet is loaded below at the full raster, so
    // the loader's scaling is tested along with its decoding.
    ASSERT_TRUE(ffmpeg("-i \"" + m.nut + "\" -pix_fmt uyvy422 -f rawvideo \"" + uyvy + "\" "
                       "-vf scale=960:540:in_color_matrix=bt709:in_range=tv,format=rgb24 "
                       "-pix_fmt yuvj444p -q:v 1 \"" + jpeg + "\""));
    Frame reference, fromUyvy, fromJpeg;
    ASSERT_TRUE(loadStill(m.v210, kW, kH, &reference));
    ASSERT_TRUE(loadStill(uyvy, kW, kH, &fromUyvy));
    ASSERT_TRUE(loadStill(jpeg, kW, kH, &fromJpeg));
    // Mean distance in luma codes; chroma isn't compared. The loop runs over f.y and reads the
    // reference at the same index, which needs both frames to have been loaded at one raster.
    auto meanError = [&](const Frame &f) {
        double sum = 0;
        for (size_t i = 0; i < f.y.size(); ++i)
            sum += std::abs(int(f.y[i]) - int(reference.y[i]));
        return sum / double(f.y.size());
    };
    // An 8-bit code spans four 10-bit ones, so rounding alone can be off by 2 codes. The JPEG gets
    // a wider limit, since its half size softens the edges between the bars.
    EXPECT_LT(meanError(fromUyvy), 3.0);
    EXPECT_LT(meanError(fromJpeg), 12.0);
    Frame wrong;
    // Raw UYVY has no header, so its length is the clue to its raster: 1920 * 1080 * 2 = 4147200
    // bytes against the 1843200 that 1280 x 720 would need.
    EXPECT_FALSE(loadStill(uyvy, 1280, 720, &wrong)) << "a still of another raster is refused";
    // The same JPEG cut short decodes to a picture half made up: refused.
    const std::vector<uint8_t> bytes = readBytes(jpeg);
    const std::string cut = dir + "/cut.jpg";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before loadStill opens it.
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                               std::streamsize(bytes.size() * 6 / 10));
    EXPECT_FALSE(loadStill(cut, kW, kH, &wrong)) << "a JPEG cut short is refused";
}

TEST(FfmpegLineData, RowsMatchFfmpegsSamples)
{
    const std::string dir = testFolder();
    const Made m = makeFrame(dir, "testsrc2", "testsrc2=s=1920x1080");
    const std::string raw = dir + "/planes.raw";
    ASSERT_TRUE(ffmpeg("-i \"" + m.nut + "\" -f rawvideo -pix_fmt yuv422p10le \"" + raw + "\""));
    const std::vector<uint16_t> planes = readWords(raw);
    // The file holds the three planes one after the other: 1920 * 1080 words of Y, then 960 * 1080
    // each of Cb and Cr. The pointers refer into `planes`, which must stay unchanged while they
    // are used.
    const uint16_t *y = planes.data(), *cb = y + kW * kH, *cr = cb + kW / 2 * kH;
    // The first row, one inside and the last, kH - 1, so that an error of one row at either edge
    // of the frame shows.
    for (int row : {0, 100, 1079}) {
        SCOPED_TRACE(row);
        const std::string out = dir + "/line.json";
        ASSERT_EQ(std::system(scopedump("--source \"" + m.nut + "\" --line-data " + std::to_string(row) + " > \"" +
                                        out + "\"").c_str()), 0);
        std::ifstream in(out);
        const std::string json((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(json.find("\"format\":1"), std::string::npos);
        EXPECT_NE(json.find("\"samples_per_pixel\":2"), std::string::npos);
        const size_t at = json.find("\"samples\":[");
        ASSERT_NE(at, std::string::npos);
        std::vector<int> samples;
        // A small reader for a flat list of integers: 11 is the length of the key with its colon
        // and bracket, strtol leaves `end` behind the number, and a comma there is stepped over.
        // It stops at the closing bracket or the end of the text.
        for (const char *p = json.c_str() + at + 11; *p && *p != ']';) {
            char *end;
            samples.push_back(int(std::strtol(p, &end, 10)));
            p = *end == ',' ? end + 1 : end;
        }
        // Two samples a pixel, 3840 in all. The loop below indexes up to 2 * x + 3 with x at most
        // 1918, that is 3839, so this has to hold before it runs.
        ASSERT_EQ(samples.size(), size_t(2 * kW));
        int wrong = 0;
        // Two pixels share one Cb and one Cr, in the order Cb, Y, Cr, Y. For row 100 and x = 2, c
        // is 100 * 960 + 1 = 96001: samples 4 and 6 are the chroma at 96001, samples 5 and 7 the
        // luma at 192002 and 192003. Mismatches are counted, so a bad row gives one failure with
        // its size and not thousands.
        for (int x = 0; x < kW; x += 2) {
            const size_t c = size_t(row) * (kW / 2) + x / 2;
            wrong += samples[size_t(2 * x)] != cb[c];
            wrong += samples[size_t(2 * x + 1)] != y[size_t(row) * kW + x];
            wrong += samples[size_t(2 * x + 2)] != cr[c];
            wrong += samples[size_t(2 * x + 3)] != y[size_t(row) * kW + x + 1];
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace

namespace {

TEST(FfmpegFileInput, DamagedFilePlaysToItsLastGoodFrameAndLoops)
{
    const std::string dir = testFolder();
    const std::string clip = dir + "/clip.avi", cut = dir + "/cut.avi", junk = dir + "/junk.mov";
    // In MJPEG each frame is a picture of its own, so those before the cut still decode
    // completely. The cut also takes away the AVI index, which is written at the end of the file.
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=s=320x180:r=25 -frames:v 25 -c:v mjpeg -q:v 3 \"" + clip + "\""));
    const std::vector<uint8_t> bytes = readBytes(clip);
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                               std::streamsize(bytes.size() * 6 / 10));
    std::ofstream(junk, std::ios::binary) << std::string(4096, 'x');
    EXPECT_FALSE(FileSource::open(junk, 320, 180)) << "not a media file";

    auto source = FileSource::open(cut, 320, 180);
    ASSERT_TRUE(source);
    const FramePtr first = source->frameAt(0);
    ASSERT_TRUE(first);
    // Three seconds of a clip that breaks off after about half a second.
    int repeats = 0;
    FramePtr previous = first;
    // Asks for frames at 25 a second, from 0.04 s up to 2.96 s, far past the end of what is left
    // of the clip. Each request must return a frame of the right width, also where the damaged
    // part begins.
    for (int n = 1; n < 75; ++n) {
        const FramePtr f = source->frameAt(n / 25.0);
        ASSERT_TRUE(f) << "frame " << n;
        ASSERT_EQ(f->width, 320);
        // Counts returns to the first picture. The pointer test skips a frame that is merely held
        // from the request before; the sample comparison recognises the first picture even if it
        // comes back as a new object.
        if (f != previous && f->y == first->y)
            ++repeats;
        previous = f;
    }
    // What is left of the clip lasts a little over half a second, so there is time for more than
    // two restarts in three seconds; the limit leaves room for where exactly it breaks off.
    EXPECT_GE(repeats, 2) << "the clip starts again after its last good frame";
}

// A relative name with a colon names a file, not a protocol.
TEST(FfmpegFileInput, RelativeNameWithAColonIsOpenedAsAFile)
{
    const std::string dir = testFolder();
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=s=320x180:r=25 -frames:v 5 -c:v mjpeg \"" + dir + "/made.avi\""));
    std::filesystem::rename(dir + "/made.avi", dir + "/clip:1.avi");
    const std::filesystem::path was = std::filesystem::current_path();
    // The working directory belongs to the whole process. It is put back right after the open and
    // before the ASSERT, because a failing ASSERT leaves the test at once and later tests would
    // run in the wrong folder.
    std::filesystem::current_path(dir);
    auto source = FileSource::open("clip:1.avi", 320, 180);
    std::filesystem::current_path(was);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->frameAt(0));
}

} // namespace

namespace {

// The options of the board's scopes against FFmpeg's filters doing the same.

// The rows of FFmpeg's graticule lines of a 10-bit column waveform in a
// scale (its "lowpass" filter is its plain waveform), top to bottom.
std::vector<int> ffmpegGraticuleRows(const std::string &dir, const std::string &scale)
{
    // The picture is a 256 wide black frame, so that little but the graticule is drawn. Of the
    // three planes written only the first, Y, is read: 1024 rows of 256 words.
    const std::string out = dir + "/graticule.raw";
    EXPECT_TRUE(ffmpeg("-f lavfi -i color=c=black:s=256x16 -frames:v 1 -vf \"format=yuv422p10le,waveform=mode=column:"
                       "filter=lowpass:scale=" + scale + ":graticule=green:display=overlay:components=1\" "
                       "-f rawvideo -pix_fmt yuv444p10le \"" + out + "\""));
    const std::vector<uint16_t> img = readWords(out);
    std::vector<int> rows;
    // A row counts as a line if its most common value isn't 0: a line runs across the width, while
    // the pixels of a label leave most of a row at the background. The size test ends the loop
    // early on a short file, and the caller's check for five rows then fails.
    for (int r = 0; r < 1024 && size_t(r + 1) * 256 <= img.size(); ++r) {
        std::map<uint16_t, int> freq;
        for (int x = 0; x < 256; ++x)
            ++freq[img[size_t(r) * 256 + x]];
        const auto most = std::max_element(freq.begin(), freq.end(),
                                           [](const auto &a, const auto &b) { return a.second < b.second; });
        if (most->first != 0)
            rows.push_back(r);
    }
    return rows;
}

// Compares positions and not pictures: FFmpeg's from the rows of its lines, ours from the labels
// in the structure the board builds. Both become shares of the trace's height, so the two images
// may differ in size.
TEST(FfmpegOptions, IreAndMillivoltScalesPutTheirValuesWhereFfmpegDoes)
{
    const std::string dir = testFolder();
    // FFmpeg draws five lines: 0, 25, 50, 75, 100 IRE and 0, 175, 350, 525, 700 mV.
    struct Scale {
        uint32_t field;
        const char *name;
        double step;
    };
    for (const Scale &sc : {Scale{DF_SCALE_IRE, "ire", 25}, Scale{DF_SCALE_MV, "millivolts", 175}}) {
        SCOPED_TRACE(sc.name);
        const std::vector<int> rows = ffmpegGraticuleRows(dir, sc.name);
        ASSERT_EQ(rows.size(), 5u);
        // With luma alone the trace area holds one band, and rectT to rectB is then the full
        // height of a single scale.
        const uint32_t flags = sc.field | DF_ONLY_LUMA;
        const Layout l = layoutFor(DT_WAVE, flags, 640, 1024, 1920, 1080);
        const std::vector<uint8_t> bytes = buildStructure(l, 0);
        const DecodedStructure d = decodeStructure(DT_WAVE, flags, bytes.data(), bytes.size());
        ASSERT_GE(d.labels.size(), 2u);
        // Our scale: value -> share of the trace's height, from our first and last label.
        const auto &lo = d.labels.front(), &hi = d.labels.back();
        // Our scale is recovered from two labels, taking the text as the value and the middle of
        // the box as its position. Values in between follow a straight line, so the labels needn't
        // be the same ones FFmpeg draws. The two values must differ, as their difference is a
        // divisor.
        const double v0 = std::atof(lo.text.c_str()), v1 = std::atof(hi.text.c_str());
        const double y0 = (lo.box[1] + lo.box[3]) / 2.0, y1 = (hi.box[1] + hi.box[3]) / 2.0;
        const double passH = l.rectB - l.rectT;
        for (size_t i = 0; i < rows.size(); ++i) {
            // Rows come from top to bottom, so the first has the highest value: with five rows and
            // a step of 25, i = 0 is 100 IRE and i = 4 is 0.
            const double value = sc.step * double(rows.size() - 1 - i);
            const double ours = (y0 + (value - v0) * (y1 - y0) / (v1 - v0) - l.rectT) / passH;
            const double theirs = (rows[i] + 0.5) / 1024;
            // The tolerance is one level cell, 1 / 64 of the height or 16 codes.
            EXPECT_NEAR(ours, theirs, 1.0 / kLevelBins) << value;
        }
    }
}

TEST(FfmpegOptions, LowPassWaveformAgreesWithFfmpegsFilteredFrame)
{
    const std::string dir = testFolder();
    // White lines two pixels wide in every six, detail fine enough for the filter to change the
    // levels and not just soften edges.
    const Made m = makeFrame(dir, "stripes", "color=c=black:s=1920x1080,drawgrid=w=6:h=1080:t=2:c=white");
    const Frame f = loadMade(m, true);
    ScopeSource src = ScopeSource::whole(f);
    src.type = DT_WAVE;
    src.flags = DF_LOWPASS;
    Plane p;
    p.resize(kW, 1024, true);
    drawWaveform(src, pool(), Component::Y, &p);
    const Cells ours = ourWaveform(p);
    const std::string filteredRaw = dir + "/filtered.raw", plainRaw = dir + "/plain.raw";
    // The kernel sums to 16 and is divided by it, so flat areas keep their level. A white pixel
    // between one white and one black neighbour gets 10 of the 16 parts: its level falls from 940
    // to about 64 + 876 * 10 / 16 = 611. The second output is the same frame without the filter.
    ASSERT_TRUE(ffmpeg("-i \"" + m.nut + "\" " +
                       waveformOutput(filteredRaw, "yuv444p10le", 1, "y",
                                      "convolution=0m='1 4 6 4 1':0rdiv=0.0625:0mode=row,") +
                       waveformOutput(plainRaw, "yuv444p10le", 1, "y")));
    const Cells filtered = waveformCells(filteredRaw, false), plain = waveformCells(plainRaw, false);
    expectAgree(ours, filtered, "low pass");
    // Without this, a DF_LOWPASS that did nothing could go unnoticed wherever the two traces are
    // alike.
    EXPECT_LT(agreement(ours, plain), 0.5) << "the filter changes the trace";
}

TEST(FfmpegOptions, ParadeAgreesWithFfmpegsParade)
{
    // FFmpeg's column parade puts Y, Cb and Cr side by side; ours are the
    // parade's three planes.
    const std::string dir = testFolder();
    const Made m = makeFrame(dir, "testsrc2", "testsrc2=s=1920x1080");
    const Frame f = loadMade(m, true);
    const std::string out = dir + "/parade.raw";
    ASSERT_TRUE(ffmpeg("-i \"" + m.nut + "\" -vf \"scale=flags=neighbor+full_chroma_int,format=yuv444p10le,"
                       "waveform=mode=column:display=parade:components=7:intensity=0.9,extractplanes=y\" "
                       "-f rawvideo -pix_fmt gray10le \"" + out + "\""));
    const std::vector<uint16_t> img = readWords(out);
    // Three images of kW columns side by side. The size is asserted because the part index x / kW
    // below picks an element of a three-element array.
    ASSERT_EQ(img.size(), size_t(3 * kW) * 1024);
    Cells theirs[3];
    forLit(img, [&](size_t i) {
        const int x = int(i % (3 * kW)), row = int(i / (3 * kW));
        // The operators run from left to right, so the column is first taken within its part and
        // then binned: x = 2400 is part 1, Cb, at column 480 and bin 15.
        theirs[x / kW].insert({x % kW * kColumnBins / kW, (1023 - row) * kLevelBins / 1024});
    });
    ScopeSource src = ScopeSource::whole(f);
    src.type = DT_WAVE;
    src.flags = DF_PARADE;
    const Component parts[3] = {Component::Y, Component::Cb, Component::Cr};
    for (int k = 0; k < 3; ++k) {
        Plane p;
        // k is 0 for luma only; the chroma planes are half as wide, as in the waveform test.
        p.resize(k ? kW / 2 : kW, 1024, true);
        drawWaveform(src, pool(), parts[k], &p);
        expectAgree(ourWaveform(p), theirs[k], k == 0 ? "y" : k == 1 ? "cb" : "cr");
    }
}

// Our vectorscope cells of a frame with options, on a 1024 plane.
Cells ourVectorWith(const Frame &f, uint32_t flags, Plane *out = nullptr)
{
    // Like ourVector, but with the scope's type and option flags set. If `out` is given, the plane
    // is moved there after the cells are read, so that the caller can look at the pixels' colours.
    ScopeSource src = ScopeSource::whole(f);
    src.type = DT_VECTOR;
    src.flags = flags;
    ScopeScratch scratch;
    Plane p;
    p.resize(1024, 1024, true);
    drawVector(src, pool(), scratch, &p);
    Cells cells;
    for (const Point &pt : litPoints(p))
        cells.insert({pt.x / 16, pt.y / 16});
    if (out)
        *out = std::move(p);
    return cells;
}

TEST(FfmpegOptions, VectorLowPassAgreesWithFfmpegsChromaFilter)
{
    const std::string dir = testFolder();
    const Made m = makeFrame(dir, "testsrc2", "testsrc2=s=1920x1080");
    const Frame f = loadMade(m, true);
    const std::string out = dir + "/vector.raw";
    // The 1 2 1 kernel, divided by 4, runs along the rows of planes 1 and 2 while they are still
    // 4:2:2, so it spans neighbouring chroma samples and not neighbouring pixels. Luma passes
    // unfiltered.
    ASSERT_TRUE(ffmpeg("-i \"" + m.nut + "\" -vf \"format=yuv422p10le,convolution=1m='1 2 1':1rdiv=0.25:1mode=row:"
                       "2m='1 2 1':2rdiv=0.25:2mode=row,vectorscope=mode=gray,extractplanes=y\" "
                       "-f rawvideo -pix_fmt gray10le \"" + out + "\""));
    Cells theirs;
    forLit(readWords(out), [&](size_t i) { theirs.insert({int(i % 1024) / 16, int(i / 1024) / 16}); });
    const Cells ours = ourVectorWith(f, DF_LOWPASS);
    expectAgree(ours, theirs, "vector low pass");
    // Averaging across an edge creates chroma values between the two colours, which light cells
    // that the plain trace leaves dark. This shows that the flag has an effect of its own.
    EXPECT_GT(ours.size(), ourVectorWith(f, 0).size()) << "the edges' filtered chroma lies between the colours";
}

TEST(FfmpegOptions, ColourTraceHasFfmpegsColour)
{
    const std::string dir = testFolder();
    const std::string colours[] = {"red", "blue", "0x30C060", "yellow", "magenta"};
    std::vector<std::pair<std::string, std::string>> sources;
    for (const std::string &colour : colours)
        sources.push_back({"solid_" + colour, "color=c=" + colour});
    const std::vector<Made> made = makeFrames(dir, sources, 192, 108);
    // FFmpeg's color4 shows each point in the colour of its chroma, as ours
    // does (color3 tints the same colours towards white); each frame's from
    // one run.
    std::string inputs, outputs;
    for (size_t i = 0; i < made.size(); ++i) {
        inputs += "-i \"" + made[i].nut + "\" ";
        outputs += "-map " + std::to_string(i) + ":v -vf \"format=yuv422p10le,vectorscope=mode=color4,format=rgb48le\" "
                   "-f rawvideo \"" + dir + "/color4_" + std::to_string(i) + ".raw\" ";
    }
    ASSERT_TRUE(ffmpeg(inputs + outputs));
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(colours[i]);
        const Frame f = loadMade(made[i], true, 192, 108);
        Plane p;
        const Cells ours = ourVectorWith(f, DF_COLOR, &p);
        ASSERT_EQ(ours.size(), 1u);
        // The lit points all lie in one cell, as asserted above, so the first one's colour stands
        // for the trace.
        const std::vector<Point> lit = litPoints(p);
        const uint32_t px = p.bgraData()[size_t(lit[0].y) * p.width + lit[0].x];
        const std::vector<uint16_t> rgb = readWords(dir + "/color4_" + std::to_string(i) + ".raw");
        // FFmpeg's image has a background too, so its point is taken as the pixel with the largest
        // sum of R, G and B. `at` is an index of words, three to a pixel, hence the at / 3 below.
        size_t at = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            if (rgb[i] + rgb[i + 1] + rgb[i + 2] > rgb[at] + rgb[at + 1] + rgb[at + 2])
                at = i;
        EXPECT_LE(std::abs(int(at / 3 % 1024) / 16 - ours.begin()->first), 1);
        EXPECT_LE(std::abs(int(at / 3 / 1024) / 16 - ours.begin()->second), 1);
        // Angle of a colour around the grey axis, in degrees: red 0, green 120, blue -120. Scaling
        // all three channels leaves it unchanged, which is why our 8-bit pixel can be held against
        // FFmpeg's 16-bit one.
        auto hue = [](double r, double g, double b) {
            return std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / M_PI;
        };
        const double mine = hue(px >> 16 & 0xFF, px >> 8 & 0xFF, px & 0xFF),
                     theirs = hue(rgb[at], rgb[at + 1], rgb[at + 2]);
        // remainder brings the difference into -180 to 180, so that hues on both sides of the seam
        // are near each other: 179 against -179 is 358, which becomes -2.
        EXPECT_LE(std::abs(std::remainder(mine - theirs, 360.0)), 20.0) << mine << " against " << theirs;
    }
}

TEST(FfmpegOptions, GamutTrianglesLieOnFfmpegsAndThePublishedPrimaries)
{
    const std::string dir = testFolder();
    const std::string black = dir + "/black.nut";
    ASSERT_TRUE(ffmpeg("-f lavfi -i color=c=black:s=64x64 -frames:v 1 -c:v rawvideo -pix_fmt rgb48le \"" + black + "\""));
    const std::string scope = "ciescope=system=rec709:cie=xyy:size=1024:showwhite=0:corrgamma=0:contrast=0:gamuts=";
    // The triangles FFmpeg has: ebu and smpte are Rec. 601's 625 and 525 lines.
    const std::map<std::string, std::string> theirs = {{"BT.601 625", "ebu"}, {"BT.601 525", "smpte"},
                                                       {"BT.709", "rec709"}, {"BT.2020", "rec2020"},
                                                       {"P3", "dcip3"}};
    // FFmpeg's diagram without triangles and with each, from one run.
    auto rendered = [&](const std::string &gamut) { return dir + "/cie_" + gamut + ".raw"; };
    // Each output has the same diagram with one triangle, and "0" has none. Its difference from
    // the "0" image is then the triangle alone.
    std::string outputs = "-vf \"" + scope + "0,format=rgba64le\" -f rawvideo \"" + rendered("0") + "\"";
    for (const auto &[name, gamut] : theirs)
        outputs += " -vf \"" + scope + gamut + ",format=rgba64le\" -f rawvideo \"" + rendered(gamut) + "\"";
    ASSERT_TRUE(ffmpeg("-i \"" + black + "\" " + outputs));
    const std::vector<uint16_t> none = readWords(rendered("0"));
    for (const Gamut &g : gamuts()) {
        SCOPED_TRACE(g.name);
        // Ours: the structure's edges end at the published vertices.
        const Layout l = layoutFor(DT_CHROMATICITY, g.bit, 640, 640, 1920, 1080);
        const std::vector<uint8_t> bytes = buildStructure(l, 0);
        int32_t second;
        // The structure is read as raw bytes. The count at 3976 holds for two arrays of 32-byte
        // records, at 3272 and 3624, each record being two points of two doubles; the arrays are
        // 352 bytes apart, which is room for 11 records. memcpy is used because the byte buffer
        // holds no objects of these types. A change to the layout in buildStructure has to be
        // followed here.
        std::memcpy(&second, bytes.data() + 3976, 4);
        std::vector<std::pair<double, double>> ends;
        for (int i = 0; i < second; ++i)
            for (size_t off : {3272 + 32 * size_t(i), 3624 + 32 * size_t(i)})
                for (size_t k : {size_t(0), size_t(16)}) {
                    double x, y;
                    std::memcpy(&x, bytes.data() + off + k, 8);
                    std::memcpy(&y, bytes.data() + off + k + 8, 8);
                    // From the layout's pixels back to x and y: the share of the rectangle's width
                    // or height times the diagram's range, with y flipped.
                    ends.push_back({(x - l.rectL) / (l.rectR - l.rectL) * kCieXRange,
                                    (1 - (y - l.rectT) / (l.rectB - l.rectT)) * kCieYRange});
                }
        const auto it = theirs.find(g.name);
        std::vector<uint16_t> lines;
        if (it != theirs.end())
            lines = readWords(rendered(it->second));
        for (auto [vx, vy] : {std::pair{g.rx, g.ry}, std::pair{g.gx, g.gy}, std::pair{g.bx, g.by}}) {
            // Starts far above the tolerance, so a structure without any edge fails. The nearest
            // end is looked for because the order of the edges isn't assumed.
            double nearest = 1;
            for (const auto &e : ends)
                nearest = std::min(nearest, std::hypot(e.first - vx, e.second - vy));
            EXPECT_LE(nearest, 0.002) << "published " << vx << ", " << vy;
            if (lines.empty())
                continue;
            // FFmpeg's triangle passes within 0.002 (and half a pixel) of the same vertex.
            double theirNearest = 1;
            for (size_t i = 0; i + 3 < std::min(lines.size(), none.size()); i += 4)
                if (lines[i] != none[i] || lines[i + 1] != none[i + 1] || lines[i + 2] != none[i + 2]) {
                    const size_t px = i / 4;
                    theirNearest = std::min(theirNearest, std::hypot(double(px % 1024) / 1023 - vx,
                                                                     1 - double(px / 1024) / 1023 - vy));
                }
            // Adds half a pixel of the 1024 wide diagram, 0.5 / 1023 or about 0.0005, to the 0.002
            // allowed for ours.
            EXPECT_LE(theirNearest, 0.0025) << "FFmpeg's " << it->second;
        }
    }
}

TEST(FfmpegOptions, PqScaleLinesMeetZscalesLight)
{
    const std::string dir = testFolder();
    for (int nits : {100, 1000, 4000}) {
        SCOPED_TRACE(nits);
        // White of linear light 1.0 is `nits` cd/m2 for zscale's npl; the
        // board reads the frame as raw v210.
        const Made m{"", dir + "/pq.v210"};
        // zscale encodes the light as PQ (SMPTE ST 2084), with npl setting how many cd/m2 the
        // value 1.0 means. The result is one luma code, whose place on our trace must coincide
        // with the line labelled with the same number.
        ASSERT_TRUE(ffmpeg("-f lavfi -i color=c=white:s=192x108 -frames:v 1 -vf \"format=gbrpf32le,zscale="
                           "transferin=linear:primariesin=709:matrixin=gbr:transfer=smpte2084:primaries=2020:"
                           "matrix=2020_ncl:range=limited:npl=" + std::to_string(nits) +
                           ",format=yuv422p10le\" -c:v v210 -f rawvideo \"" + m.v210 + "\""));
        const Frame f = loadMade(m, true, 192, 108);
        const uint32_t flags = DF_ST2084 | 0x600 | DF_ONLY_LUMA; // up to 4000 cd/m2
        const Layout l = layoutFor(DT_WAVE, flags, 640, 360, 1920, 1080);
        ScopeSource src = ScopeSource::whole(f);
        src.type = DT_WAVE;
        src.flags = flags;
        Plane p;
        // The plane is exactly as high as the layout's trace area, so row 0 of the plane is rectT
        // of the layout and the label's position needs only that offset taken off.
        p.resize(192, l.rectB - l.rectT, true);
        drawWaveform(src, pool(), Component::Y, &p);
        const std::vector<int> rows = litRows(p);
        ASSERT_EQ(rows.size(), 1u);
        const std::vector<uint8_t> bytes = buildStructure(l, 0);
        const DecodedStructure d = decodeStructure(DT_WAVE, flags, bytes.data(), bytes.size());
        // The label is matched by its whole text, so 100 doesn't find 1000. The ASSERT that
        // follows is needed before `line` is dereferenced.
        const auto line = std::find_if(d.labels.begin(), d.labels.end(),
                                       [&](const StructureLabel &s) { return s.text == std::to_string(nits); });
        ASSERT_NE(line, d.labels.end());
        const double y = (line->box[1] + line->box[3]) / 2.0 - l.rectT;
        // One cell: one of the scale's codes, in rows of this plane.
        const LevelAxis axis = levelAxis(DT_WAVE, flags);
        // Plane rows per code of the scale. When the plane has fewer rows than the scale has codes
        // this is below 1, and the tolerance falls back to one row; half a row is added for the
        // rounding to pixel centres.
        const double cell = double(p.height) / (axis.band[0].hi - axis.band[0].lo + 1);
        EXPECT_NEAR(rows[0] + 0.5, y, std::max(1.0, cell) + 0.5);
    }
}

// scopedump takes the whole word: the IRE scale is not the digital one.
TEST(FfmpegOptions, ScopedumpTakesTheFlagsWord)
{
    const std::string dir = testFolder();
    std::string texts[2];
    int i = 0;
    // The same picture is asked for twice with only the flags word changed, so a difference
    // between the two texts comes from that word.
    for (const char *flags : {"0", "0x08000000"}) {
        const std::string json = dir + "/wave" + std::to_string(i) + ".json";
        ASSERT_EQ(std::system(scopedump("--type 3 --flags " + std::string(flags) + " --png \"" + dir + "/w.png\" --json \"" +
                                        json + "\"").c_str()), 0);
        std::ifstream in(json);
        texts[i++] = std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // The quotes belong to the search, so just a complete string matches: "1000" would not pass
    // for "100". The last check is the telling one: the digital label has to be gone, not merely
    // joined by the new one.
    EXPECT_NE(texts[0].find("\"940\""), std::string::npos);
    EXPECT_NE(texts[1].find("\"100\""), std::string::npos);
    EXPECT_EQ(texts[1].find("\"940\""), std::string::npos);
}

} // namespace

namespace {

// FFmpeg's share of pixels outside the broadcast range (signalstats BRNG)
// of a frame FFmpeg writes.
double ffmpegBrng(const std::string &dir, const std::string &nut)
{
    const std::string out = dir + "/brng.txt";
    // The metadata filter prints signalstats' values to a file. The inner quotes keep the path in
    // one piece for FFmpeg's filter parser.
    EXPECT_TRUE(ffmpeg("-i \"" + nut + "\" -vf \"signalstats=stat=brng,metadata=print:file='" + out +
                       "'\" -f null -"));
    const std::vector<uint8_t> bytes = readBytes(out);
    const std::string text(bytes.begin(), bytes.end());
    const std::string key = "lavfi.signalstats.BRNG=";
    const size_t at = text.find(key);
    // Gives the share as a fraction from 0 to 1, or -1 if the key isn't there, which fails the
    // caller's lower limit.
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + key.size());
}

} // namespace

TEST(FfmpegGamut, GamutBarsAgreeWithSignalstatsOnIllegalColours)
{
    // testsrc2 (legal colours) with three illegal blocks: super white and
    // sub black at neutral chroma, and a dark colour whose Cb and Cr lie
    // beyond their range (red and blue above 100 %, green below 0). Each
    // block puts all three of R', G', B' out of range, so each channel's
    // two bars add up to the share FFmpeg finds outside the broadcast range.
    const std::string dir = testFolder();
    // Each block is a quarter of the width by a third of the height, 1/12 of the frame. As
    // fractions of W and H the expressions fit the half-width chroma planes as well as luma. The
    // blocks don't overlap, so the sum of two conditions below works as "or".
    const std::string a = "lt(X,W/4)*lt(Y,H/3)", b = "gt(X,3*W/4)*gt(Y,2*H/3)", c = "lt(X,W/4)*gt(Y,2*H/3)";
    // The coloured block has Y 200, Cb 1000 and Cr 1020. In BT.709 that is Y' = 136 / 876 = 0.155,
    // Cb = 488 / 896 = 0.545 and Cr = 508 / 896 = 0.567, which gives R' = 1.05, G' = -0.21 and B'
    // = 1.17: all three outside 0 to 1.
    const std::string geq = "geq=lum='if(" + a + ",1000,if(" + b + ",16,if(" + c + ",200,lum(X,Y))))':cb='if(" + a +
                            "+" + b + ",512,if(" + c + ",1000,cb(X,Y)))':cr='if(" + a + "+" + b + ",512,if(" + c +
                            ",1020,cr(X,Y)))'";
    const std::string nut = dir + "/illegal.nut";
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=s=1920x1080 -frames:v 1 -vf \"scale=out_color_matrix=bt709:out_range=tv,"
                       "format=yuv422p10le," + geq + "\" -colorspace bt709 -c:v rawvideo \"" + nut + "\""));
    const double brng = ffmpegBrng(dir, nut);
    ASSERT_GT(brng, 0.2) << "FFmpeg finds the three blocks (a quarter of the frame)";
    const Frame f = loadMade(Made{nut, ""}, false);
    ScopeScratch scratch;
    // Two shares per channel, in the order R, G, B: the part above the range at 2 * ch, the part
    // below it at 2 * ch + 1.
    double share[6];
    gamutShares(ScopeSource::whole(f), pool(), scratch, share);
    const char *names[3] = {"R", "G", "B"};
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(share[2 * ch] + share[2 * ch + 1], brng, 0.02) << names[ch];
    // Above: the super white and the coloured block (red, blue); below: the
    // sub black (and green of the coloured block).
    EXPECT_NEAR(share[0], share[4], 0.01);
    // Red is below the range in the sub black block only, one of three equal blocks: about 0.083
    // of the frame when brng is 0.25. Green is below it in the coloured block too, which makes two
    // thirds, about 0.167.
    EXPECT_NEAR(share[1], brng / 3, 0.02);
    EXPECT_NEAR(share[3], 2 * brng / 3, 0.02);
}
