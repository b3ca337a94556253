// Every video scope counts every sample: a thin feature (a one-line row, a
// three-line stripe, a two-line bar, a one-pixel column) drawn by FFmpeg on
// grey changes each scope's image about as much at each of four phases
// (lines 100-103, columns 1000-1003), at a six-panel and a one-panel size.
// A scope that counted a sampling of the lines or columns would miss the
// feature at some phases. The types are the scope-type table's, so a new
// type is held to this too; the picture, the pages and the audio displays,
// whose images follow no picture sample by design, are left out.
#include "engine/videoscope.h"
#include "felmar_files.h"
#include "felmar_frames.h"
#include "felmar_panelimage.h"
#include "input/filesource.h"

#include <scopetypes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace felmar;
using namespace felmartest;

namespace {

constexpr int kW = 1920, kH = 1080, kPhases = 4;
// Mid grey, and the feature's colour in 10-bit codes: an orange whose R'
// lies beyond 100 %, so that every video scope has a reason to show it,
// the gamut display too. FFmpeg draws the box in red on grey, then moves
// each plane's two values to these (8-bit codes, a quarter of them).
constexpr int kGrey[3] = {504, 512, 512}, kColour[3] = {800, 300, 848};
constexpr const char *kToCodes = "lutyuv=y='if(lt(val,110),200,126)':u='if(lt(val,110),75,128)':"
                                 "v='if(gt(val,200),212,128)'";

// A box at phase 0; phase k moves a row, stripe or bar k lines down and a
// column k pixels right.
struct Feature {
    const char *name;
    int x, y, w, h;
    bool column;
};
const Feature kFeatures[] = {{"one-line row", 0, 100, kW, 1, false},
                             {"three-line stripe", 0, 100, kW, 3, false},
                             {"two-line bar", 700, 100, 300, 2, false},
                             {"one-pixel column", 1000, 0, 1, kH, true}};
constexpr int kFeatureCount = int(std::size(kFeatures));

struct Size {
    const char *name;
    int w, h;
};
const Size kSizes[] = {{"six-panel", 640, 360}, {"one-panel", 1920, 1080}};
constexpr int kSizeCount = int(std::size(kSizes));

void box(const Feature &f, int phase, int *x0, int *y0, int *x1, int *y1)
{
    *x0 = f.x + (f.column ? phase : 0);
    *y0 = f.y + (f.column ? 0 : phase);
    *x1 = *x0 + f.w - 1;
    *y1 = *y0 + f.h - 1;
}

std::string framePath(int feature, int phase)
{
    static const std::string dir = [] {
        const std::string d = std::string(std::getenv("HOME")) + "/thinfeatures";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir + "/" + (feature < 0 ? std::string("grey") : std::to_string(feature) + "_" + std::to_string(phase)) +
           ".nut";
}

// The grey frame and every feature at every phase, made by FFmpeg in one
// run (yuv422p10le, 1080-line HD) on first use.
bool madeFrames()
{
    static const bool made = [] {
        const int frames = 1 + kFeatureCount * kPhases;
        std::string graph = "[0]split=" + std::to_string(frames);
        for (int i = 0; i < frames; ++i)
            graph += "[s" + std::to_string(i) + "]";
        std::string maps;
        auto add = [&](int i, int feature, int phase, const std::string &draw) {
            graph += ";[s" + std::to_string(i) + "]" + draw + kToCodes + ",format=yuv422p10le[o" +
                     std::to_string(i) + "]";
            maps += "-map \"[o" + std::to_string(i) + "]\" -frames:v 1 -colorspace bt709 -c:v rawvideo \"" +
                    framePath(feature, phase) + "\" ";
        };
        add(0, -1, 0, "");
        for (int f = 0; f < kFeatureCount; ++f)
            for (int k = 0; k < kPhases; ++k) {
                int x0, y0, x1, y1;
                box(kFeatures[f], k, &x0, &y0, &x1, &y1);
                add(1 + f * kPhases + k, f, k,
                    "drawbox=x=" + std::to_string(x0) + ":y=" + std::to_string(y0) + ":w=" +
                        std::to_string(x1 - x0 + 1) + ":h=" + std::to_string(y1 - y0 + 1) + ":color=red:t=fill,");
            }
        return ffmpeg("-f lavfi -i \"color=c=gray:s=" + std::to_string(kW) + "x" + std::to_string(kH) +
                      ",format=yuv422p\" -filter_complex \"" + graph + "\" " + maps);
    }();
    return made;
}

Frame loadFrame(int feature, int phase)
{
    auto source = FileSource::open(framePath(feature, phase), kW, kH);
    EXPECT_TRUE(source);
    return source ? *source->frameAt(0) : Frame{};
}

std::vector<Plane> imageOf(const Frame &f, int32_t type, const Size &size)
{
    return panelImage(f, type, 0, size.w, size.h);
}

// How much an image differs from another: the sum of every sample's
// difference, an intensity's in 1/256 of its range, a colour's per
// channel in 8-bit steps.
double change(const std::vector<Plane> &a, const std::vector<Plane> &b)
{
    double sum = 0;
    EXPECT_EQ(a.size(), b.size());
    for (size_t p = 0; p < std::min(a.size(), b.size()); ++p) {
        const Plane &pa = a[p], &pb = b[p];
        EXPECT_TRUE(pa.width == pb.width && pa.height == pb.height && pa.r16 == pb.r16);
        const size_t n = size_t(pa.width) * size_t(pa.height);
        for (size_t i = 0; i < n; ++i) {
            if (pa.r16) {
                sum += std::abs(int(pa.r16Data()[i]) - int(pb.r16Data()[i])) / 256.0;
                continue;
            }
            const uint32_t ca = pa.bgraData()[i], cb = pb.bgraData()[i];
            for (int shift = 0; shift < 24; shift += 8)
                sum += std::abs(int(ca >> shift & 0xFF) - int(cb >> shift & 0xFF));
        }
    }
    return sum;
}

// The types of the scope-type table whose images follow the picture's
// samples: not the picture itself, nor a page (status, IP timing, stream
// information, ANC packets, A/V sync, the data view) or an audio display.
std::vector<int32_t> videoScopeTypes()
{
    std::vector<int32_t> types;
    for (const scopetype::Row *row = scopetype::begin(); row != scopetype::end(); ++row) {
        const int32_t t = row->drawn;
        if (!isPicture(t) && !isPage(row->control) && !isAudioScope(t) && !isAudioMeter(t) &&
            std::find(types.begin(), types.end(), t) == types.end())
            types.push_back(t);
    }
    return types;
}

class ThinFeatures : public testing::TestWithParam<int32_t> {};

TEST(ThinFeatureFrames, HoldTheFeatureWhereItIsDrawn)
{
    ASSERT_TRUE(madeFrames());
    for (int f = 0; f < kFeatureCount; ++f)
        for (int k = 0; k < kPhases; ++k) {
            SCOPED_TRACE(testing::Message() << kFeatures[f].name << " at phase " << k);
            const Frame frame = loadFrame(f, k);
            ASSERT_EQ(frame.width, kW);
            ASSERT_EQ(frame.height, kH);
            int x0, y0, x1, y1;
            box(kFeatures[f], k, &x0, &y0, &x1, &y1);
            int inside = 0, outside = 0;
            for (int r = 0; r < kH; ++r)
                for (int x = 0; x < kW; ++x) {
                    const bool in = x >= x0 && x <= x1 && r >= y0 && r <= y1;
                    const bool coloured = frame.row(r)[x] == kColour[0] && frame.cbRow(r)[x / 2] == kColour[1] &&
                                          frame.crRow(r)[x / 2] == kColour[2];
                    inside += in && coloured;
                    outside += !in && frame.row(r)[x] != kGrey[0];
                }
            EXPECT_EQ(inside, kFeatures[f].w * kFeatures[f].h);
            EXPECT_EQ(outside, 0);
        }
}

TEST_P(ThinFeatures, ChangeTheImageAboutEquallyAtEveryPhase)
{
    ASSERT_TRUE(madeFrames());
    const int32_t type = GetParam();
    std::vector<std::vector<Plane>> base;
    {
        const Frame grey = loadFrame(-1, 0);
        for (const Size &size : kSizes) {
            base.push_back(imageOf(grey, type, size));
            ASSERT_FALSE(base.back().empty());
        }
    }
    for (int f = 0; f < kFeatureCount; ++f) {
        std::vector<std::vector<double>> changes(kSizeCount, std::vector<double>(kPhases));
        for (int k = 0; k < kPhases; ++k) {
            const Frame frame = loadFrame(f, k);
            for (int s = 0; s < kSizeCount; ++s)
                changes[size_t(s)][size_t(k)] = change(imageOf(frame, type, kSizes[s]), base[size_t(s)]);
        }
        for (int s = 0; s < kSizeCount; ++s) {
            const std::vector<double> &c = changes[size_t(s)];
            const double most = *std::max_element(c.begin(), c.end());
            testing::Message phases;
            for (int k = 0; k < kPhases; ++k)
                phases << " " << (kFeatures[f].column ? "column " : "line ")
                       << (kFeatures[f].column ? kFeatures[f].x : kFeatures[f].y) + k << ": " << c[size_t(k)];
            SCOPED_TRACE(testing::Message() << kFeatures[f].name << " in a " << kSizes[s].name << " panel ("
                                            << kSizes[s].w << "x" << kSizes[s].h << "), change at" << phases);
            EXPECT_GT(most, 0) << "seen at no phase";
            for (int k = 0; k < kPhases; ++k)
                EXPECT_GE(c[size_t(k)], most / 2) << "phase " << k << " shows less than half of the most";
        }
    }
}

std::string typeName(const testing::TestParamInfo<int32_t> &info)
{
    const scopetype::Row *row = scopetype::find(info.param);
    return row && row->httpName ? row->httpName : "type" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(VideoScopes, ThinFeatures, testing::ValuesIn(videoScopeTypes()), typeName);

} // namespace
