// A small saturated area reaches every density display: an 8 x 8 magenta
// block on mid grey at 1920 x 1080 (32 chroma pairs among a million) shows
// as a clearly lit dot at the board's default intensity, in the vector's
// cell where FFmpeg's vectorscope lights it, while the grey's own dot stays
// at full scale.
#include "engine/scopes.h"
#include "felmar_files.h"
#include "felmar_frames.h"
#include "felmar_panelimage.h"
#include "input/filesource.h"
#include "testfiles.h"

#include <drawflags.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace felmar;
using namespace felmartest;

namespace {

constexpr int kW = 1920, kH = 1080;
// Clearly above a black background: every cell the block lights, and
// the brightest of them (the block's dot) brighter still.
constexpr int kLit = 24 * 257, kDot = 64 * 257;

struct Made {
    std::string grey, block;   // the frames (yuv422p10le NUT)
    std::string greyVector, blockVector; // FFmpeg's vectorscopes (color4) of them, luma
};

// Both frames and FFmpeg's vectorscopes of them, made in one run on first use.
const Made &made()
{
    static const Made m = [] {
        const std::string dir = std::string(std::getenv("HOME")) + "/smallarea";
        std::filesystem::create_directories(dir);
        Made m{dir + "/grey.nut", dir + "/block.nut", dir + "/grey_vector.raw", dir + "/block_vector.raw"};
        const std::string vector = "vectorscope=mode=color4,extractplanes=y";
        const std::string graph = "[0]split[g][b];[b]drawbox=x=1000:y=500:w=8:h=8:color=magenta:t=fill[m];"
                                  "[g]format=yuv422p10le,split[g0][g1];[m]format=yuv422p10le,split[m0][m1];"
                                  "[g1]" + vector + "[gv];[m1]" + vector + "[mv]";
        const std::string frame = " -frames:v 1 -colorspace bt709 -c:v rawvideo \"";
        const std::string raw = " -frames:v 1 -f rawvideo -pix_fmt gray10le \"";
        const bool ok = ffmpeg("-f lavfi -i \"color=c=0x808080:s=" + std::to_string(kW) + "x" + std::to_string(kH) +
                               ",format=yuv422p\" -filter_complex \"" + graph + "\" -map \"[g0]\"" + frame + m.grey +
                               "\" -map \"[m0]\"" + frame + m.block + "\" -map \"[gv]\"" + raw + m.greyVector +
                               "\" -map \"[mv]\"" + raw + m.blockVector + "\"");
        EXPECT_TRUE(ok);
        return m;
    }();
    return m;
}

Frame load(const std::string &path)
{
    auto source = FileSource::open(path, kW, kH);
    EXPECT_TRUE(source);
    return source ? *source->frameAt(0) : Frame{};
}

// A sample's brightness, 0..65535: an intensity, or a colour's brightest
// channel.
int level(const Plane &p, size_t i)
{
    if (p.r16)
        return p.r16Data()[i];
    const uint32_t c = p.bgraData()[i];
    return int(std::max({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF})) * 257;
}

// FFmpeg's lit pixels of a 1024 x 1024 vectorscope: those not of its
// background (its most common value).
std::vector<size_t> ffmpegLit(const std::string &path)
{
    const std::vector<uint8_t> b = readBytes(path);
    std::vector<uint16_t> w(b.size() / 2);
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = uint16_t(b[2 * i] | b[2 * i + 1] << 8);
    std::map<uint16_t, size_t> freq;
    for (uint16_t v : w)
        ++freq[v];
    const uint16_t bg = std::max_element(freq.begin(), freq.end(), [](auto &a, auto &c) { return a.second < c.second; })->first;
    std::vector<size_t> lit;
    for (size_t i = 0; i < w.size(); ++i)
        if (w[i] != bg)
            lit.push_back(i);
    return lit;
}

TEST(SmallArea, TheVectorLightsEveryCellFfmpegLightsForTheBlock)
{
    const Made &m = made();
    const Frame grey = load(m.grey), block = load(m.block);
    ASSERT_EQ(block.width, kW);
    const std::vector<size_t> greyLit = ffmpegLit(m.greyVector), blockLit = ffmpegLit(m.blockVector);
    ASSERT_EQ(greyLit.size(), 1u) << "the grey is one dot";
    std::vector<size_t> blockCells;
    std::set_difference(blockLit.begin(), blockLit.end(), greyLit.begin(), greyLit.end(),
                        std::back_inserter(blockCells));
    ASSERT_FALSE(blockCells.empty()) << "FFmpeg shows the block";

    ScopeScratch scratch;
    Plane ours, greyOurs;
    for (auto [frame, plane] : {std::pair{&grey, &greyOurs}, std::pair{&block, &ours}}) {
        plane->resize(1024, 1024, true);
        drawVector(ScopeSource::whole(*frame), pool(), scratch, plane);
    }
    for (size_t at : blockCells)
        EXPECT_GE(level(ours, at), kDot) << "the block's cell " << at % 1024 << "," << at / 1024;
    for (const Plane *p : {&greyOurs, &ours})
        EXPECT_EQ(level(*p, greyLit[0]), 65535) << "the grey's dot";
}

struct Display {
    const char *name;
    int32_t type;
    uint32_t flags;
};
void PrintTo(const Display &d, std::ostream *os) { *os << d.name; }
const Display kDisplays[] = {{"vector", DT_VECTOR, 0},
                             {"vector colour trace", DT_VECTOR, DF_COLOR},
                             {"YCbCr vector", DT_YCBCR_VECTOR, 0},
                             {"luma Q vector", DT_LUMA_Q_VECTOR, 0},
                             {"colour cube", DT_COLOR_CUBE, 0},
                             {"chromaticity", DT_CHROMATICITY, 0},
                             {"waveform", DT_WAVE, 0},
                             {"luma waveform", DT_WAVE, DF_ONLY_LUMA},
                             {"YCbCr parade", DT_WAVE, DF_PARADE},
                             {"RGB overlay", DT_WAVE_RGB, DF_OVERLAY},
                             {"RGB parade", DT_WAVE_RGB, DF_PARADE},
                             {"YRGB parade", DT_WAVE_5, DF_PARADE}};

class SmallAreaDisplays : public testing::TestWithParam<Display> {};

// At a six-panel and a one-panel size: the pixels the block lights that
// the grey leaves dark are all visibly lit, the brightest a clear dot, and
// the grey's own trace stays at full scale.
TEST_P(SmallAreaDisplays, ShowTheBlockAsAClearDotBesideTheGreysFullOne)
{
    const Made &m = made();
    const Frame grey = load(m.grey), block = load(m.block);
    ASSERT_EQ(block.width, kW);
    const Display &d = GetParam();
    for (auto [w, h] : {std::pair{640, 360}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const std::vector<Plane> before = panelImage(grey, d.type, d.flags, w, h),
                                 after = panelImage(block, d.type, d.flags, w, h);
        ASSERT_EQ(before.size(), after.size());
        ASSERT_FALSE(after.empty());
        int greyMost = 0, greyMostAfter = 0, newlyLit = 0, faintest = 65535, brightest = 0;
        for (size_t k = 0; k < after.size(); ++k) {
            const Plane &a = after[k], &b = before[k];
            ASSERT_TRUE(a.width == b.width && a.height == b.height && a.r16 == b.r16);
            for (size_t i = 0; i < size_t(a.width) * size_t(a.height); ++i) {
                const int was = level(b, i), now = level(a, i);
                greyMost = std::max(greyMost, was);
                if (was) {
                    greyMostAfter = std::max(greyMostAfter, now);
                } else if (now) {
                    ++newlyLit;
                    faintest = std::min(faintest, now);
                    brightest = std::max(brightest, now);
                }
            }
        }
        EXPECT_GE(greyMost, 65535 - 257) << "the grey's trace";
        EXPECT_GE(greyMostAfter, greyMost) << "the grey's trace beside the block";
        ASSERT_GT(newlyLit, 0) << "the block shows nowhere";
        EXPECT_GE(faintest, kLit) << "a faint cell of the block, of " << newlyLit;
        EXPECT_GE(brightest, kDot) << "the block's dot";
    }
}

INSTANTIATE_TEST_SUITE_P(DensityDisplays, SmallAreaDisplays, testing::ValuesIn(kDisplays),
                         [](const testing::TestParamInfo<Display> &info) { return testNameOf(info.param.name); });

} // namespace
