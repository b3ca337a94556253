// The board's audio scopes against FFmpeg on audio FFmpeg makes here: the
// spectrum's bins against showfreqs with the same window and length, the
// audio vector against avectorscope and the sample histogram against
// ahistogram as lit cells of coarse grids.
#include "audio/audiofeed.h"
#include "audio/spectrum.h"
#include "audiodump.h"
#include "engine/audioflags.h"
#include "engine/audioimages.h"
#include "engine/avsyncpanels.h"
#include "engine/otherimages.h"
#include "engine/structures.h"
#include "felmar_files.h"
#include "input/input.h"

#include <felmar_sim.h>
#include <mcblock.h>
#include <pontel_sim.h>
#include <zivereraz.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace felmar;
using namespace felmartest;

namespace {

std::vector<float> readFloats(const std::string &path)
{
    const std::vector<uint8_t> b = readBytes(path);
    std::vector<float> f(b.size() / 4);
    std::memcpy(f.data(), b.data(), f.size() * 4);
    return f;
}

// FFmpeg makes `seconds` of a lavfi expression as raw 32-bit float.
std::vector<float> makeAudio(const std::string &dir, const std::string &expr, int channels, double seconds)
{
    const std::string path = dir + "/audio.f32";
    EXPECT_TRUE(ffmpeg("-f lavfi -i \"aevalsrc=" + expr + ":s=48000:d=" + std::to_string(seconds) +
                       "\" -f f32le -c:a pcm_f32le \"" + path + "\""));
    std::vector<float> s = readFloats(path);
    EXPECT_EQ(s.size() % size_t(channels), 0u);
    return s;
}

// Feeds the board interleaved stereo samples 0..frames.
void feedBoard(const std::vector<float> &stereo, size_t frames)
{
    std::vector<int32_t> words(frames * 2);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = int32_t(std::clamp(double(stereo[i]) * 2147483648.0, -2147483648.0, 2147483647.0));
    felmarSimPushAudio(words.data(), frames, 2);
}

// The board's image of an audio scope type W x H (the panel 16 wider and 28
// higher).
Plane ourScope(int32_t type, uint32_t flags, int W, int H)
{
    const Layout l = layoutFor(type, flags, W + 16, H + 28, 1920, 1080);
    Plane p;
    drawAudioScope(l, &p);
    EXPECT_EQ(p.width, W);
    EXPECT_EQ(p.height, H);
    return p;
}

Cells ourCells(const Plane &p, int columns, int rows)
{
    Cells c;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if ((p.bgraData()[size_t(y) * p.width + x] & 0xFFFFFF) != 0)
                c.insert({x * columns / p.width, y * rows / p.height});
    return c;
}

// FFmpeg's gray picture's lit cells; mirrorX/mirrorY turn it as ours is drawn.
Cells theirCells(const std::vector<uint8_t> &gray, int W, int H, int columns, int rows, bool mirrorX, bool mirrorY)
{
    Cells c;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (gray[size_t(y) * W + x] > 20)
                c.insert({(mirrorX ? W - 1 - x : x) * columns / W, (mirrorY ? H - 1 - y : y) * rows / H});
    return c;
}

void expectAgree(const Cells &ours, const Cells &theirs)
{
    EXPECT_GT(ours.size(), 10u);
    EXPECT_GE(agreement(ours, theirs), 0.9) << ours.size() << " cells of ours, " << theirs.size() << " of FFmpeg's";
    EXPECT_GE(agreement(theirs, ours), 0.9) << ours.size() << " cells of ours, " << theirs.size() << " of FFmpeg's";
}

// Each test starts and ends with the board as after loading.
template <typename Base> class OnFreshBoard : public Base {
protected:
    void SetUp() override { felmarSimReset(); }
    void TearDown() override { felmarSimReset(); }
};
using BoardAudioScopes = OnFreshBoard<testing::Test>;

// --- Spectrum ---------------------------------------------------------------

struct WindowCase {
    audio::Window ours;
    const char *theirs;
    size_t length;
};
// Named by what it is: GoogleTest would list the raw bytes, pointers among
// them, and the tests' names would change from one run to the next.
void PrintTo(const WindowCase &c, std::ostream *os) { *os << c.theirs << ' ' << c.length; }

class SpectrumAgainstShowfreqs : public testing::TestWithParam<WindowCase> {};

// Two tones centred on bins 100 (0.5) and 300 (0.05) and one between bins
// 600 and 601 (0.25): the peaks land on the same bins, and the levels
// around the off-bin tone (the window's main lobe and side lobes) agree
// within 1 dB wherever FFmpeg's picture has them above its floor.
TEST_P(SpectrumAgainstShowfreqs, PeakBinsAndSideLobes)
{
    const WindowCase c = GetParam();
    const std::string dir = testFolder();
    const double n = double(c.length), bin = 48000.0 / n;
    const int k1 = int(c.length / 20), k2 = int(3 * c.length / 20), k3 = int(6 * c.length / 20);
    char expr[256];
    std::snprintf(expr, sizeof expr, "0.5*sin(2*PI*%.6f*t)+0.05*sin(2*PI*%.6f*t)+0.25*sin(2*PI*%.6f*t)", k1 * bin,
                  k2 * bin, (k3 + 0.5) * bin);
    const std::vector<float> samples = makeAudio(dir, expr, 1, 1.0);
    ASSERT_GE(samples.size(), 4 * c.length);
    // FFmpeg: one column per bin, 120 dB over 1024 rows (calibrated below).
    const int W = int(c.length / 2), H = 1024;
    const std::string raw = dir + "/freqs.gray";
    ASSERT_TRUE(ffmpeg("-f f32le -ar 48000 -ac 1 -i \"" + dir + "/audio.f32\" -lavfi \"showfreqs=s=" +
                       std::to_string(W) + "x" + std::to_string(H) + ":mode=dot:ascale=log:fscale=lin:win_size=" +
                       std::to_string(c.length) + ":win_func=" + c.theirs +
                       ":overlap=0:averaging=1:colors=white,format=gray\" -frames:v 3 -f rawvideo \"" + raw + "\""));
    const std::vector<uint8_t> frames = readBytes(raw);
    ASSERT_EQ(frames.size(), size_t(3 * W * H));
    const uint8_t *img = frames.data() + size_t(2 * W * H); // the third transform: samples 2n..3n
    std::vector<int> row(size_t(W), -1);
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H && row[size_t(x)] < 0; ++y)
            if (img[size_t(y) * W + x] > 20)
                row[size_t(x)] = y;

    audio::Spectrum spectrum;
    std::vector<float> m;
    ASSERT_TRUE(spectrum.compute(samples.data() + 2 * c.length, c.length, c.ours, &m));
    ASSERT_EQ(m.size(), c.length / 2 + 1);
    auto db = [&](int k) { return 20 * std::log10(std::max(1e-12f, m[size_t(k)])); };

    // The peaks: bins 100 and 300 are local maxima on both sides, 20 dB apart.
    for (int k : {k1, k2}) {
        EXPECT_GT(m[size_t(k)], m[size_t(k - 1)]);
        EXPECT_GT(m[size_t(k)], m[size_t(k + 1)]);
        ASSERT_GE(row[size_t(k)], 0);
        EXPECT_LT(row[size_t(k)], row[size_t(k - 1)] < 0 ? H : row[size_t(k - 1)] + 1) << "bin " << k;
        EXPECT_LT(row[size_t(k)], row[size_t(k + 1)] < 0 ? H : row[size_t(k + 1)] + 1) << "bin " << k;
    }
    EXPECT_NEAR(db(k1) - db(k2), 20.0, 0.05);
    EXPECT_NEAR(db(k1), 20 * std::log10(0.5), 0.05) << "a bin-centred sine reads its level";
    const double dbPerRow = 20.0 / (row[size_t(k2)] - row[size_t(k1)]);
    // Around the off-bin tone, relative to bin k3.
    int compared = 0;
    for (int k = k3 - 8; k <= k3 + 9; ++k) {
        const int r = row[size_t(k)];
        if (r < 0 || r > H - 40)
            continue; // FFmpeg's floor
        const double theirs = -(r - row[size_t(k3)]) * dbPerRow, ours = db(k) - db(k3);
        EXPECT_NEAR(ours, theirs, 1.0) << "bin " << k;
        ++compared;
    }
    EXPECT_GE(compared, 6);
}

INSTANTIATE_TEST_SUITE_P(Windows, SpectrumAgainstShowfreqs,
                         testing::Values(WindowCase{audio::Window::None, "rect", 2048},
                                         WindowCase{audio::Window::Hann, "hann", 2048},
                                         WindowCase{audio::Window::Hann, "hann", 256},
                                         WindowCase{audio::Window::Bartlett, "bartlett", 1024},
                                         WindowCase{audio::Window::Welch, "welch", 2048},
                                         WindowCase{audio::Window::Blackman, "blackman", 512},
                                         WindowCase{audio::Window::BlackmanHarris, "bharris", 2048},
                                         WindowCase{audio::Window::Nuttall, "nuttall", 2048},
                                         WindowCase{audio::Window::Gauss25, "gauss", 2048},
                                         WindowCase{audio::Window::FlatTop, "flattop", 2048}));

// --- Audio vector -------------------------------------------------------------

struct VectorCase {
    uint32_t flags;
    const char *mode;
    bool mirrorX, mirrorY; // FFmpeg's left to the right; its R axis down
};
void PrintTo(const VectorCase &c, std::ostream *os) { *os << c.mode; }

using VectorAgainstAvectorscope = OnFreshBoard<testing::TestWithParam<VectorCase>>;

// The last 2048 samples of two tones of different frequency and level, as
// FFmpeg draws the same 2048 samples as one frame.
TEST_P(VectorAgainstAvectorscope, LitCellsAgree)
{
    const VectorCase c = GetParam();
    const std::string dir = testFolder();
    const std::vector<float> s = makeAudio(dir, "0.6*sin(2*PI*440*t)|0.3*sin(2*PI*660*t+1)+0.2*sin(2*PI*97*t)", 2, 1.0);
    const int W = 400, H = 400;
    const std::string raw = dir + "/vector.gray";
    ASSERT_TRUE(ffmpeg("-f f32le -ar 48000 -ac 2 -i \"" + dir + "/audio.f32\" -lavfi \"avectorscope=mode=" +
                       std::string(c.mode) +
                       ":s=400x400:r=375/16:draw=dot:scale=lin:zoom=1:rc=255:gc=255:bc=255:ac=255:rf=255:gf=255:bf=255:af=255,"
                       "format=gray\" -frames:v 3 -f rawvideo \"" + raw + "\""));
    const std::vector<uint8_t> frames = readBytes(raw);
    ASSERT_EQ(frames.size(), size_t(3 * W * H));
    const std::vector<uint8_t> third(frames.begin() + 2 * W * H, frames.end());
    feedBoard(s, 3 * 2048);
    const Plane ours = ourScope(DT_AUDIO_VECTOR, c.flags, W, H);
    expectAgree(ourCells(ours, 50, 50), theirCells(third, W, H, 50, 50, c.mirrorX, c.mirrorY));
}

INSTANTIATE_TEST_SUITE_P(Modes, VectorAgainstAvectorscope,
                         testing::Values(VectorCase{0x02000000, "lissajous", true, false},
                                         VectorCase{0x01000000, "lissajous_xy", false, true},
                                         VectorCase{0x04000000, "polar", true, false}));

// --- Audio histogram ----------------------------------------------------------

struct HistogramCase {
    uint32_t flags;
    const char *ascale, *scale;
};
void PrintTo(const HistogramCase &c, std::ostream *os) { *os << c.ascale << ' ' << c.scale; }

using HistogramAgainstAhistogram = OnFreshBoard<testing::TestWithParam<HistogramCase>>;

TEST_P(HistogramAgainstAhistogram, LitCellsAgree)
{
    const HistogramCase c = GetParam();
    const std::string dir = testFolder();
    const std::vector<float> s =
        makeAudio(dir, "0.7*sin(2*PI*441*t)*sin(2*PI*3*t)|0.2*sin(2*PI*1003*t)+0.05*sin(2*PI*5*t)", 2, 1.0);
    const int W = 400, H = 200;
    const std::string raw = dir + "/histogram.gray";
    ASSERT_TRUE(ffmpeg("-f f32le -ar 48000 -ac 2 -i \"" + dir + "/audio.f32\" -lavfi \"ahistogram=s=400x200:r=375/16:"
                       "rheight=1:dmode=single:slide=replace:ascale=" + std::string(c.ascale) + ":scale=" + c.scale +
                       ",format=gray\" -frames:v 6 -f rawvideo \"" + raw + "\""));
    const std::vector<uint8_t> frames = readBytes(raw);
    ASSERT_EQ(frames.size(), size_t(6 * W * H));
    const std::vector<uint8_t> sixth(frames.begin() + 5 * W * H, frames.end());
    feedBoard(s, 6 * 2048);
    const Plane ours = ourScope(DT_AUDIO_HISTOGRAM, c.flags, W, H);
    expectAgree(ourCells(ours, 50, 25), theirCells(sixth, W, H, 50, 25, false, false));
}

INSTANTIATE_TEST_SUITE_P(Scales, HistogramAgainstAhistogram,
                         testing::Values(HistogramCase{0x10000000, "lin", "lin"},
                                         HistogramCase{0x11000000, "lin", "sqrt"},
                                         HistogramCase{0x12000000, "lin", "cbrt"},
                                         HistogramCase{0x14000000, "lin", "log"},
                                         HistogramCase{0x18000000, "lin", "rlog"},
                                         HistogramCase{0x20000000, "log", "lin"},
                                         HistogramCase{0x24000000, "log", "log"},
                                         HistogramCase{0x21000000, "log", "sqrt"}));

// --- Every option changes what the board draws ------------------------------

// Two different tones on the first pair, a click in channel 0 after 300 ms
// of quiet (a transient), and DC on channel 5.
void feedOptionSignal()
{
    constexpr size_t kFrames = 24000;
    std::vector<int32_t> s(kFrames * 16, 0);
    const double pi = std::acos(-1.0);
    for (size_t i = 0; i < kFrames; ++i) {
        const double t = double(i) / 48000;
        s[i * 16 + 0] = i > 14400 ? int32_t(0.5 * 2147483647.0 * std::sin(2 * pi * 997 * t)) : 0;
        s[i * 16 + 1] = int32_t(0.2 * 2147483647.0 * std::sin(2 * pi * 3001 * t + 1));
        s[i * 16 + 5] = int32_t(0.3 * 2147483647.0);
    }
    felmarSimPushAudio(s.data(), kFrames, 16);
}

std::vector<uint8_t> drawn(int32_t type, uint32_t flags)
{
    const Layout l = layoutFor(type, flags, 640, 360, 1920, 1080);
    Plane p;
    if (type == DT_AUDIO_METERS || type == DT_SURROUND_METERS)
        drawAudioMeters(l, &p);
    else
        drawAudioScope(l, &p);
    std::vector<uint8_t> bytes = p.data;
    const std::vector<uint8_t> structure = buildStructure(l, 0);
    bytes.insert(bytes.end(), structure.begin(), structure.end());
    return bytes;
}

TEST_F(BoardAudioScopes, EveryOptionChangesTheImageOrTheStructure)
{
    feedOptionSignal();
    const struct {
        const char *option;
        int32_t type;
        uint32_t a, b;
    } cases[] = {
        {"meter scale SMPTE", 19, 1, 2},
        {"meter scale EBU", 19, 2, 4},
        {"transience alert", 19, 1, 9},
        {"surround 5.1", 20, 0, 0x10000003},
        {"surround 7.1", 20, 0x10000003, 0x20000066},
        {"surround config", 20, 0x10000003, 0x10000005},
        {"surround offset", 20, 0x10000003, 0x10000203},
        {"spectrum length 512", 128, 0x01000000, 0x02000000},
        {"spectrum length 2048", 128, 0x03000000, 0x04000000},
        {"spectrum amplitude", 128, 0x14000000, 0x24000000},
        {"spectrum axis", 128, 0x04001000, 0x04002000},
        {"spectrum stereo", 128, 0x04100000, 0x04200000},
        {"spectrum resolution", 128, 0x04000000, 0x04010000},
        {"vector xy", 130, 0x02000000, 0x01000000},
        {"vector polar", 130, 0x02000000, 0x04000000},
        {"histogram amplitude", 132, 0x10000000, 0x20000000},
        {"histogram sqrt", 132, 0, 0x01000000},
        {"histogram cbrt", 132, 0, 0x02000000},
        {"histogram log", 132, 0, 0x04000000},
        {"histogram rlog", 132, 0, 0x08000000},
    };
    for (const auto &c : cases)
        EXPECT_NE(drawn(c.type, c.a), drawn(c.type, c.b)) << c.option;
    for (uint32_t f = 1; f < uint32_t(audio::kWindowCount); ++f)
        EXPECT_NE(drawn(128, 0x04000000), drawn(128, 0x04000000 | f << 8)) << "window function " << f;
}

// The drawing threads keep what depends only on the options and the size
// (window tables, the spectrum's bins per column); an image must come out
// the same after any other image as on a thread that drew nothing before.
TEST_F(BoardAudioScopes, AnImageDoesNotDependOnWhatTheThreadDrewBefore)
{
    feedOptionSignal();
    const struct {
        int32_t type;
        uint32_t flags;
        int w, h;
    } cases[] = {
        {128, 0x04000100, 640, 360}, {128, 0x01000100, 640, 360}, {128, 0x04001100, 640, 360},
        {128, 0x04200A00, 640, 360}, {128, 0x02201500, 640, 360}, {128, 0x04000100, 333, 201},
        {128, 0x14000000, 333, 201}, {132, 0x24000000, 640, 360}, {132, 0x11000000, 333, 201},
        {130, 0x04000000, 640, 360}, {128, 0x04000300, 1100, 300},
    };
    auto draw = [](const auto &c, Plane *p) {
        drawAudioScope(layoutFor(c.type, c.flags, c.w, c.h, 1920, 1080), p);
        return p->data;
    };
    std::vector<std::vector<uint8_t>> fresh;
    for (const auto &c : cases)
        std::thread([&] {
            Plane p;
            fresh.push_back(draw(c, &p));
        }).join();
    Plane reused;
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(cases); ++i) {
            const size_t k = round == 0 ? i : std::size(cases) - 1 - i;
            Plane own;
            EXPECT_TRUE(draw(cases[k], &reused) == fresh[k]) << "case " << k << " round " << round;
            EXPECT_TRUE(draw(cases[k], &own) == fresh[k]) << "case " << k << " round " << round;
        }
}

// Whole images, rows and single pixels, around the block the fill copies.
TEST(BoardImages, FillRectSetsExactlyTheClippedRectangle)
{
    const struct {
        int w, h, l, t, r, b;
    } cases[] = {
        {1, 1, 0, 0, 1, 1},          {37, 29, 0, 0, 37, 29},       {1024, 3, 0, 0, 1024, 3},
        {1025, 2, 0, 1, 1025, 2},    {2049, 5, -4, -2, 3000, 9},   {3000, 2, 1, 0, 2999, 2},
        {700, 7, 699, 0, 700, 7},    {70, 70, 10, 20, 10, 60},     {70, 70, 50, 20, 10, 60},
        {70, 70, 10, 60, 50, 20},    {700, 10, 0, 3, 700, 4},      {64, 64, 70, 0, 90, 64},
    };
    for (const auto &c : cases) {
        Plane p;
        p.resize(c.w, c.h, false);
        std::fill(p.bgraData(), p.bgraData() + size_t(c.w) * c.h, 0x01020304u);
        fillRect(&p, c.l, c.t, c.r, c.b, 0x00A0B0C0u);
        size_t wrong = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const bool inside = x >= c.l && x < c.r && y >= c.t && y < c.b;
                wrong += p.bgraData()[size_t(y) * c.w + x] != (inside ? 0xFFA0B0C0u : 0x01020304u);
            }
        EXPECT_EQ(wrong, 0u) << c.w << "x" << c.h << " " << c.l << "," << c.t << " " << c.r << "," << c.b;
    }
}

TEST_F(BoardAudioScopes, MonitoredPairChoosesTheChannelsAndAnyOtherPairIsSilent)
{
    std::vector<int32_t> s(4096 * 16);
    for (size_t i = 0; i < 4096; ++i)
        for (int c = 0; c < 16; ++c)
            s[i * 16 + size_t(c)] = int32_t((c + 1) * 0x01000000);
    felmarSimPushAudio(s.data(), 4096, 16);
    pontelSimSetTime(1000);
    uint64_t handle = avOpen(1, 0xFFFF, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
    ASSERT_NE(handle, 0u);
    const struct {
        int32_t pair;
        float first, second; // in units of 1/128 of full scale
    } cases[] = {{0, 1, 2}, {3, 7, 8}, {7, 15, 16}, {8, 0, 0}, {-1, 0, 0}, {INT32_MAX, 0, 0}, {INT32_MIN, 0, 0}};
    for (const auto &c : cases) {
        MEDIACMD cmd = mediaCmdSet(MCV_AUDIO_MONITOR_PAIR, c.pair, MCMD_MASK_VALUE);
        EXPECT_GT(avSetMode(&handle, &cmd), 0);
        float a[64], b[64];
        audio::recentPair(a, b, 64);
        EXPECT_FLOAT_EQ(a[63] * 128, c.first) << "pair " << c.pair;
        EXPECT_FLOAT_EQ(b[63] * 128, c.second) << "pair " << c.pair;
        const Plane wave = ourScope(DT_AUDIO_WAVE, 0, 400, 200);
        // Each channel a flat trace of 400 points in its own band, at its level.
        const float level[2] = {c.first / 128, c.second / 128};
        for (int ch = 0; ch < 2; ++ch) {
            const int row = int(std::lround(ch * 100 + 50 - level[ch] * 49));
            for (int y = ch * 100; y < ch * 100 + 100; ++y) {
                size_t lit = 0;
                for (int x = 0; x < 400; ++x)
                    lit += (wave.bgraData()[size_t(y) * 400 + size_t(x)] & 0xFFFFFF) != 0;
                EXPECT_EQ(lit, y == row ? 400u : 0u) << "pair " << c.pair << " channel " << ch << " row " << y;
            }
        }
    }
    avClose(&handle);
}

TEST(BoardMeters, SurroundLayoutsPlaceTheChannelsByConfigurationAndOffset)
{
    const struct {
        uint32_t flags;
        std::vector<std::string> names;
        std::vector<int> channels;
    } cases[] = {
        {0x10000003, {"L", "C", "R", "LS", "RS", "LFE"}, {0, 2, 1, 4, 5, 3}},
        {0x10000004, {"L", "C", "R", "LS", "RS", "LFE"}, {0, 1, 2, 3, 4, 5}},
        {0x10000005, {"L", "C", "R", "LS", "RS", "LFE"}, {1, 0, 2, 3, 4, 5}},
        {0x10000006, {"L", "C", "R", "LS", "RS", "LFE"}, {0, 4, 1, 2, 3, 5}},
        {0x10000203, {"L", "C", "R", "LS", "RS", "LFE"}, {2, 4, 3, 6, 7, 5}},
        {0x10000099, {"L", "C", "R", "LS", "RS", "LFE"}, {0, 2, 1, 4, 5, 3}}, // unknown code: SMPTE
        {0x20000066, {"L", "C", "R", "LSS", "RSS", "LSR", "RSR", "LFE"}, {0, 2, 1, 4, 5, 6, 7, 3}},
        {0x20000064, {"L", "C", "R", "LSS", "RSS", "LSR", "RSR", "LFE"}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {0x20000065, {"L", "C", "R", "LSS", "RSS", "LSR", "RSR", "LFE"}, {0, 2, 1, 6, 7, 4, 5, 3}},
        {0x20000067, {"L", "C", "R", "LS", "RS", "BSL", "BSR", "LFE"}, {0, 1, 2, 3, 4, 6, 7, 5}},
        // Offset 10 of 7.1: channels 16 and 17 do not exist and read silent.
        {0x20000A66, {"L", "C", "R", "LSS", "RSS", "LSR", "RSR", "LFE"}, {10, 12, 11, 14, 15, -1, -1, 13}},
        // The offset field holds at most 10.
        {0x20000F66, {"L", "C", "R", "LSS", "RSS", "LSR", "RSR", "LFE"}, {10, 12, 11, 14, 15, -1, -1, 13}},
    };
    for (const auto &c : cases) {
        const MeterGeometry g = meterGeometry(layoutFor(DT_SURROUND_METERS, c.flags, 640, 360, 1920, 1080));
        ASSERT_EQ(g.bars.size(), c.names.size()) << std::hex << c.flags;
        for (size_t i = 0; i < g.bars.size(); ++i) {
            EXPECT_EQ(g.bars[i].name, c.names[i]) << std::hex << c.flags << " bar " << i;
            EXPECT_EQ(g.bars[i].channel, c.channels[i]) << std::hex << c.flags << " bar " << i;
        }
    }
}

// sox makes tones whose RMS is 20 and 18 dB below full scale (peaks 0.1414
// and 0.1778); the board's readings show them at 0 VU on the SMPTE and EBU
// scales, and the meter panel, which places its labels by the whole dB of
// the reading, puts them on its "+4" (SMPTE RP155) and "0" (EBU R68) marks.
TEST(BoardMeters, SoxTonesReadZeroVuOnTheirScales)
{
    const std::string dir = testFolder();
    const struct {
        double peak;
        uint32_t scale;
        const char *name;
        int panelMark; // the meter panel's label amplitude for 0 VU
    } cases[] = {{0.1414214, 2, "SMPTE dBVU", 6552}, {0.1778279, 4, "EBU dBVU", 8000}};
    for (const auto &c : cases) {
        const std::string wav = dir + "/tone.wav";
        const std::string cmd = "sox -n -r 48000 -c 2 -b 24 \"" + wav + "\" synth 1 sine 1000 vol " + std::to_string(c.peak);
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        char *text = nullptr;
        size_t size = 0;
        FILE *out = open_memstream(&text, &size);
        ASSERT_EQ(runAudioDump(wav.c_str(), 1.0, out, c.scale), 0);
        std::fclose(out);
        const std::string all(text, size);
        std::free(text);
        const std::string last = all.substr(all.rfind("{\"t\""));
        EXPECT_NE(last.find(std::string("\"scale\":\"") + c.name + "\""), std::string::npos) << last;
        double vu = 99, word = 0;
        ASSERT_EQ(std::sscanf(last.c_str() + last.find("\"rms_db\":[") + 10, "%lf", &vu), 1);
        ASSERT_EQ(std::sscanf(last.c_str() + last.find("\"rms\":[") + 7, "%lf", &word), 1);
        EXPECT_NEAR(vu, 0.0, 0.1) << c.name;
        EXPECT_EQ(int(20 * std::log10(word)), int(20 * std::log10(double(c.panelMark)))) << c.name;
    }
    // Without a scale the lines stay as they were.
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    ASSERT_EQ(runAudioDump("bars75", 0.2, out), 0);
    std::fclose(out);
    EXPECT_EQ(std::string(text, size).find("rms_db"), std::string::npos);
    std::free(text);
}

// --- A/V sync ----------------------------------------------------------------

struct SyncCase {
    const char *input;
    uint32_t flags;
    int32_t x, y;                 // probe
    uint32_t whole, hundredths;   // capture distance
    int32_t pair;
    bool measured;
    double offsetMs;
};
void PrintTo(const SyncCase &c, std::ostream *os) { *os << c.input << " flags 0x" << std::hex << c.flags; }

class AvSyncOfTheSimulatedInput : public testing::TestWithParam<SyncCase> {
protected:
    void SetUp() override
    {
        pontelSimSetTime(1000);
        felmarSimReset();
    }
    void TearDown() override
    {
        kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>("bars75"), nullptr, 1);
        felmarSimReset();
    }
};

// The input plays frame after frame as the engine's worker takes it; the
// display's measurement runs on each frame (150 frames: two flashes). With
// `other`, a second source pushes its sound to the board between the
// input's frames, as the engine's own worker does: the measurement must not
// read it.
AvSyncReading measureSync(const SyncCase &c, felmar::Input *other = nullptr)
{
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>(c.input), nullptr, 1);
    VIDSIGNALRASTER raster;
    EXPECT_EQ(vidSignalFormatRaster(FELMAR_SIM_DEFAULT_FORMAT, &raster), 0);
    pontelSimSetTime(1000);
    audio::restoreDefaults();
    felmar::Input input;
    AvSyncPanels panels;
    AvSyncPanels::Panel set[kSyncPanels];
    set[2].shown = true;
    set[2].flags = c.flags;
    set[2].probe.x = c.x;
    set[2].probe.y = c.y;
    set[2].probe.distanceWhole = c.whole;
    set[2].probe.distanceHundredths = c.hundredths;
    // The pair as the program sends it.
    MEDIACMD pair;
    std::memset(&pair, 0, sizeof pair);
    pair.command = MCMD_SET_VALUE;
    pair.valueId = MCV_AUDIO_MONITOR_PAIR;
    pair.value = c.pair;
    int64_t result = 0;
    audio::answer(&pair, 4112, 0xFFFF, &result);
    for (uint32_t n = 0; n < 150; ++n) {
        const InputFrame f = input.produce(n, raster, -1);
        if (other)
            other->produce(n + 37, raster, -1);
        panels.frame(f, raster, set);
    }
    EXPECT_FALSE(panels.reading(1).measured) << "a panel that shows no A/V sync measures nothing";
    return panels.reading(2);
}

TEST_P(AvSyncOfTheSimulatedInput, MeasuresTheOffsetWithinOneMillisecond)
{
    const SyncCase c = GetParam();
    const AvSyncReading r = measureSync(c);
    EXPECT_EQ(r.measured, c.measured);
    if (c.measured) {
        EXPECT_NEAR(r.offsetMs, c.offsetMs, 1.0);
    }
}

// Another source pushing sound meanwhile (here 37 frames ahead, more than
// the pairing window) changes nothing.
TEST_P(AvSyncOfTheSimulatedInput, ReadsOnlyTheSoundOfItsOwnInput)
{
    const SyncCase c = GetParam();
    felmar::Input other;
    const AvSyncReading r = measureSync(c, &other);
    EXPECT_EQ(r.measured, c.measured);
    if (c.measured) {
        EXPECT_NEAR(r.offsetMs, c.offsetMs, 1.0);
    }
}

constexpr uint32_t kWhite = 0x02000000, kBlack = 0x03000000, kChange = 0x05000000, kEbu = 0x10000000;
constexpr uint32_t kSilence = 0x80000000, kPulse = 0x40000000, kMetres = 0x40, kFeet = 0x20, kPixels = 0x1;

INSTANTIATE_TEST_SUITE_P(
    Patterns, AvSyncOfTheSimulatedInput,
    testing::Values(SyncCase{"avsync:+40", kWhite, 50, 50, 0, 0, 0, true, 40},
                    SyncCase{"avsync:-120", kWhite, 50, 50, 0, 0, 0, true, -120},
                    SyncCase{"avsync:+40", kWhite | kMetres, 50, 50, 34, 30, 0, true, 140},
                    SyncCase{"avsync:-120", kWhite | kMetres, 50, 50, 34, 30, 0, true, -20},
                    SyncCase{"avsync:+40", kWhite | kFeet, 50, 50, 112, 53, 0, true, 140},
                    SyncCase{"avsync:+40", kWhite, 50, 50, 34, 30, 0, true, 40}, // direct: no correction
                    SyncCase{"avsync:-120,black,pulse", kBlack | kPulse, 50, 50, 0, 0, 3, true, -120},
                    SyncCase{"avsync:+40,silence", kChange | kSilence, 50, 50, 0, 0, 7, true, 40},
                    SyncCase{"avsync:-120", kChange | kPixels, 960, 540, 0, 0, 0, true, -120},
                    SyncCase{"avsync:+40", kEbu, 50, 50, 0, 0, 0, false, 0},       // not recognised
                    SyncCase{"avsync:+40", kWhite, 5, 5, 0, 0, 0, false, 0},       // probe off the flash
                    SyncCase{"avsync:+40", kWhite | kPixels, 50, 50, 0, 0, 0, false, 0},
                    SyncCase{"avsync:+40", kWhite, 50, 50, 0, 0, 8, false, 0}));   // silent pair

// The probe, distance and clock host are kept per panel as the program
// sends them; a host without its end inside the block is not taken.
TEST_F(BoardAudioScopes, SyncSettingsAreKeptPerPanel)
{
    pontelSimSetTime(1000);
    uint64_t handle = avOpen(1, 0xFFFF, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
    ASSERT_NE(handle, 0u);
    auto send = [&](uint32_t command, uint32_t id, int32_t panel, int32_t v2, int32_t v3, const char *text) {
        MEDIACMD cmd = mediaCmdValue(command, id, text ? MCMD_MASK_VALUE_TEXT : MCMD_MASK_VALUES);
        cmd.index = panel;
        cmd.value2 = v2;
        cmd.value3 = v3;
        if (text)
            std::strncpy(cmd.text, text, sizeof cmd.text - 1);
        EXPECT_GT(avSetMode(&handle, &cmd), 0);
        return cmd;
    };
    send(MCMD_SET_VALUE, MCV_AVSYNC_POS, 5, 10, 20, nullptr);
    send(MCMD_SET_VALUE, MCV_AVSYNC_DISTANCE, 5, 34, 30, nullptr);
    send(MCMD_SET_VALUE, MCV_AVSYNC_CLOCK, 5, -1, -1, "pool.ntp.org");
    MEDIACMD got = send(MCMD_GET_VALUE, MCV_AVSYNC_POS, 5, -1, -1, nullptr);
    EXPECT_EQ(got.value2, 10);
    EXPECT_EQ(got.value3, 20);
    got = send(MCMD_GET_VALUE, MCV_AVSYNC_POS, 4, -1, -1, nullptr);
    EXPECT_EQ(got.value2, 50) << "another panel keeps the centre";
    got = send(MCMD_GET_VALUE, MCV_AVSYNC_DISTANCE, 5, -1, -1, nullptr);
    EXPECT_EQ(got.value2, 34);
    EXPECT_EQ(got.value3, 30);
    felmarSimSettle();
    avClose(&handle);
}

TEST(AvSyncSignal, ParsesOffsetAndVariantsAndRefusesTheRest)
{
    AvSyncSignal s;
    EXPECT_TRUE(AvSyncSignal::parse("avsync:+40", &s));
    EXPECT_DOUBLE_EQ(s.offsetMs(), 40);
    EXPECT_TRUE(AvSyncSignal::parse("avsync:-120,black,pulse", &s));
    EXPECT_DOUBLE_EQ(s.offsetMs(), -120);
    for (const char *bad : {"avsync:", "avsync:abc", "avsync:+600", "avsync:40,loud", "avsync:nan", "bars75"})
        EXPECT_FALSE(AvSyncSignal::parse(bad, &s)) << bad;
}

} // namespace
