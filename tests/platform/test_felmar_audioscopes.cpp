// The board's audio scopes against FFmpeg on audio FFmpeg makes here: the
// spectrum's bins against showfreqs with the same window and length, the
// audio vector against avectorscope and the sample histogram against
// ahistogram as lit cells of coarse grids.
#include "audio/audiofeed.h"
#include "audio/spectrum.h"
#include "engine/audioflags.h"
#include "engine/otherimages.h"
#include "engine/structures.h"

#include <felmar_sim.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace felmar;

namespace {

std::string testFolder()
{
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char &c : name)
        if (c == '/')
            c = '_';
    const std::string dir = std::string(std::getenv("HOME")) + "/" + name;
    std::filesystem::create_directories(dir);
    return dir;
}

bool ffmpeg(const std::string &args)
{
    const std::string cmd = "ffmpeg -nostdin -v error -y " + args;
    return std::system(cmd.c_str()) == 0;
}

std::vector<uint8_t> readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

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

using Cells = std::set<std::pair<int, int>>;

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

// The share of one side's cells that have a lit neighbour (within one cell)
// on the other side.
double agreement(const Cells &a, const Cells &b)
{
    if (a.empty())
        return b.empty() ? 1.0 : 0.0;
    size_t near = 0;
    for (const auto &c : a) {
        bool found = false;
        for (int dx = -1; dx <= 1 && !found; ++dx)
            for (int dy = -1; dy <= 1 && !found; ++dy)
                found = b.count({c.first + dx, c.second + dy}) > 0;
        near += found;
    }
    return double(near) / a.size();
}

void expectAgree(const Cells &ours, const Cells &theirs)
{
    EXPECT_GT(ours.size(), 10u);
    EXPECT_GE(agreement(ours, theirs), 0.9) << ours.size() << " cells of ours, " << theirs.size() << " of FFmpeg's";
    EXPECT_GE(agreement(theirs, ours), 0.9) << ours.size() << " cells of ours, " << theirs.size() << " of FFmpeg's";
}

class BoardAudioScopes : public testing::Test {
protected:
    void SetUp() override { felmarSimReset(); }
    void TearDown() override { felmarSimReset(); }
};

// --- Spectrum ---------------------------------------------------------------

struct WindowCase {
    audio::Window ours;
    const char *theirs;
    size_t length;
};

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

class VectorAgainstAvectorscope : public testing::TestWithParam<VectorCase> {
protected:
    void SetUp() override { felmarSimReset(); }
    void TearDown() override { felmarSimReset(); }
};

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
    const Plane ours = ourScope(kDrawAudioVector, c.flags, W, H);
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

class HistogramAgainstAhistogram : public testing::TestWithParam<HistogramCase> {
protected:
    void SetUp() override { felmarSimReset(); }
    void TearDown() override { felmarSimReset(); }
};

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
    const Plane ours = ourScope(kDrawAudioHistogram, c.flags, W, H);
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

} // namespace
