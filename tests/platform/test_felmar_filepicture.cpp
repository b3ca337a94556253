// A file's picture on the board's raster, against FFmpeg's decode of the
// same file (made here by ffmpeg) and against the BT.601/709/2020
// arithmetic: codes kept where nothing is converted, levels outside the
// legal range kept where a matrix or range is, chroma upsampled within each
// field, RGB of every depth on exact BT.709 codes, and the picture's shape.
#include "felmar_files.h"
#include "input/filesource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace felmar;
using namespace felmartest;

namespace {

constexpr int kW = 1920, kH = 1080;

// What ffprobe says of the file's first video stream (one entry).
std::string probe(const std::string &file, const std::string &entry)
{
    const std::string cmd = "ffprobe -v error -select_streams v:0 -show_entries stream=" + entry +
                            " -of default=nw=1:nk=1 \"" + file + "\"";
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// FFmpeg's decode of the first picture in the pixel format the decoder
// gives (so nothing converts it): planes of 8-bit or little-endian 16-bit
// codes, chroma subsampled by 1 << sx, 1 << sy.
struct Native {
    int w = 0, h = 0, sx = 0, sy = 0;
    std::vector<int> plane[3];
    int at(int c, int x, int y) const
    {
        const int cw = c ? w >> sx : w;
        return plane[c][size_t(c ? y >> sy : y) * cw + size_t(c ? x >> sx : x)];
    }
};

Native decodeNative(const std::string &dir, const std::string &file, const std::string &pixFmt, int w, int h,
                    int sx, int sy)
{
    const std::string raw = dir + "/native.raw";
    EXPECT_TRUE(ffmpeg("-i \"" + file + "\" -frames:v 1 -f rawvideo -pix_fmt " + pixFmt + " \"" + raw + "\""));
    const std::vector<uint8_t> b = readBytes(raw);
    const bool wide = pixFmt.find("p10") != std::string::npos || pixFmt.find("p12") != std::string::npos;
    Native n{w, h, sx, sy, {}};
    size_t at = 0;
    for (int c = 0; c < 3; ++c) {
        const size_t count = size_t(c ? w >> sx : w) * size_t(c ? h >> sy : h);
        for (size_t i = 0; i < count && at + (wide ? 1 : 0) < b.size(); ++i, at += wide ? 2 : 1)
            n.plane[c].push_back(wide ? b[at] | b[at + 1] << 8 : b[at]);
        EXPECT_EQ(n.plane[c].size(), count) << "plane " << c << " of " << pixFmt;
    }
    return n;
}

struct Weights {
    double kr, kb;
};
constexpr Weights kBt601{0.299, 0.114}, kBt709{0.2126, 0.0722}, kBt2020{0.2627, 0.0593};

int tenBit(double v) { return int(std::clamp(std::floor(v + 0.5), 0.0, 1023.0)); }

// R'G'B' (0..1, unclipped) to 10-bit studio Y'CbCr in the raster's matrix.
std::array<int, 3> studioCodes(double r, double g, double b, Weights m)
{
    const double y = m.kr * r + (1 - m.kr - m.kb) * g + m.kb * b;
    return {tenBit(64 + 876 * y), tenBit(512 + 896 * (b - y) / (2 * (1 - m.kb))),
            tenBit(512 + 896 * (r - y) / (2 * (1 - m.kr)))};
}

// Y'CbCr codes of `depth` bits in matrix `in` (full or studio range) as the
// raster's 10-bit codes in matrix `out`: through R'G'B', never clipped.
std::array<int, 3> rasterCodes(int y, int cb, int cr, int depth, bool full, Weights in, Weights out)
{
    const double unit = double(1 << (depth - 8)), top = double((1 << depth) - 1);
    const double yn = full ? y / top : (y / unit - 16) / 219;
    const double pb = full ? (cb - (1 << (depth - 1))) / top : (cb / unit - 128) / 224;
    const double pr = full ? (cr - (1 << (depth - 1))) / top : (cr / unit - 128) / 224;
    const double r = yn + 2 * (1 - in.kr) * pr, b = yn + 2 * (1 - in.kb) * pb;
    const double g = (yn - in.kr * r - in.kb * b) / (1 - in.kr - in.kb);
    return studioCodes(r, g, b, out);
}

FramePtr firstPicture(const std::string &file, int w = kW, int h = kH)
{
    auto source = FileSource::open(file, w, h);
    EXPECT_TRUE(source) << file;
    return source ? source->frameAt(0) : nullptr;
}

// Six bands across the picture, as 8-bit codes: Y 254/4 on neutral
// chroma, Cb 250/8 and Cr 250/8 on the same luma; levels well outside the
// legal range that a clipping conversion loses.
const char *const kBands = "geq=lum='if(mod(trunc(6*X/W),2),4,254)':"
                           "cb='if(between(trunc(6*X/W),2,3),if(mod(trunc(6*X/W),2),8,250),128)':"
                           "cr='if(gte(trunc(6*X/W),4),if(mod(trunc(6*X/W),2),8,250),128)'";

struct Coding {
    const char *name;
    const char *codec;   // encoder and its options
    const char *pixFmt;  // as coded and as decoded
    int depth, sx, sy;   // of the decoded codes
    const char *matrix;  // the colorspace tag, "" for none
    const char *range;   // "tv", "pc"
    const char *decoded = nullptr; // where the decoder gives another format
};
void PrintTo(const Coding &c, std::ostream *os) { *os << c.name; }

class FileCodes : public testing::TestWithParam<Coding> {};

// Line 500 of the board's frame against FFmpeg's decode: unchanged codes
// where the file's matrix and range are the raster's, the matrix
// arithmetic where they are not; only the band edges (where the 4:4:4
// chroma filter blends) are left out.
TEST_P(FileCodes, KeepLevelsOutsideTheLegalRange)
{
    const Coding &c = GetParam();
    const std::string dir = testFolder();
    const std::string file = dir + "/bands.mkv";
    const std::string tags = std::string(*c.matrix ? " -colorspace " + std::string(c.matrix) : "") +
                             " -color_range " + c.range;
    ASSERT_TRUE(ffmpeg("-f lavfi -i color=black:s=1920x1080 -frames:v 1 -vf \"format=yuv444p," + std::string(kBands) +
                       ",format=" + c.pixFmt + "\" " + c.codec + tags + " \"" + file + "\""));
    const std::string decoded = c.decoded ? c.decoded : c.pixFmt;
    ASSERT_EQ(probe(file, "pix_fmt"), decoded);
    ASSERT_EQ(probe(file, "color_space"), *c.matrix ? c.matrix : "unknown");
    const bool full = std::string(c.range) == "pc";
    const std::string matrix = c.matrix;
    const Weights in = matrix == "bt470bg" || matrix == "smpte170m" ? kBt601
                       : std::string(c.matrix) == "bt2020nc" ? kBt2020
                                                             : kBt709;
    const Weights raster = std::string(c.matrix) == "bt2020nc" ? kBt2020 : kBt709;
    const Native n = decodeNative(dir, file, decoded, kW, kH, c.sx, c.sy);
    const FramePtr f = firstPicture(file);
    ASSERT_TRUE(f);
    constexpr int kRow = 500, kBand = kW / 6, kEdge = 8;
    int checked = 0, wrong = 0;
    std::string first;
    for (int x = 0; x < kW; x += 2) {
        if (x % kBand < kEdge || x % kBand >= kBand - kEdge)
            continue;
        const auto want = rasterCodes(n.at(0, x, kRow), n.at(1, x, kRow), n.at(2, x, kRow), c.depth, full, in, raster);
        const int got[3] = {f->row(kRow)[x], f->cbRow(kRow)[x / 2], f->crRow(kRow)[x / 2]};
        for (int k = 0; k < 3; ++k, ++checked)
            if (got[k] != want[size_t(k)] && wrong++ == 0)
                first = "x " + std::to_string(x) + " component " + std::to_string(k) + ": " + std::to_string(got[k]) +
                        ", the arithmetic gives " + std::to_string(want[size_t(k)]);
    }
    EXPECT_GT(checked, 2000);
    EXPECT_EQ(wrong, 0) << first;
    // A studio-range file's super-white and sub-black are on the raster.
    if (!full) {
        EXPECT_GT(*std::max_element(f->row(kRow), f->row(kRow) + kW), 940);
        EXPECT_LT(*std::min_element(f->row(kRow), f->row(kRow) + kW), 64);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileCodes,
    testing::Values(
        Coding{"utvideo422_bt601", "-c:v utvideo", "yuv422p", 8, 1, 0, "bt470bg", "tv"},
        Coding{"ffv1_420_untagged_full", "-c:v ffv1", "yuv420p", 8, 1, 1, "", "pc"},
        Coding{"ffv1_444_bt601_full", "-c:v ffv1", "yuv444p", 8, 0, 0, "bt470bg", "pc"},
        Coding{"ffv1_422p10_bt2020", "-c:v ffv1", "yuv422p10le", 10, 1, 0, "bt2020nc", "tv"},
        Coding{"ffv1_420p12_bt601", "-c:v ffv1", "yuv420p12le", 12, 1, 1, "bt470bg", "tv"},
        Coding{"ffv1_444p12_bt709_full", "-c:v ffv1", "yuv444p12le", 12, 0, 0, "bt709", "pc"},
        Coding{"x264_420_bt601", "-c:v libx264 -qp 0 -preset ultrafast", "yuv420p", 8, 1, 1, "bt470bg", "tv"},
        Coding{"x264_422p10_bt709", "-c:v libx264 -qp 0 -preset ultrafast", "yuv422p10le", 10, 1, 0, "bt709", "tv"},
        Coding{"prores4444_untagged", "-c:v prores_ks -profile:v 4444", "yuv444p10le", 12, 0, 0, "", "tv",
               "yuv444p12le"},
        Coding{"prores422_untagged", "-c:v prores_ks -profile:v 3", "yuv422p10le", 10, 1, 0, "", "tv"}),
    [](const testing::TestParamInfo<Coding> &info) { return std::string(info.param.name); });

// Interlaced 4:2:0: the top field's chroma is Cb 60, the bottom field's
// Cb 190; each field's lines take their own field's chroma, as FFmpeg's
// field-aware conversion (scale=interl=1) gives them, whether the frames
// say they are interlaced or only the stream's field order does.
struct Fields {
    const char *name;
    const char *codec;
};
void PrintTo(const Fields &f, std::ostream *os) { *os << f.name; }
class InterlacedChroma : public testing::TestWithParam<Fields> {};

TEST_P(InterlacedChroma, StaysInItsOwnField)
{
    const std::string dir = testFolder();
    const std::string file = dir + "/fields.mkv", ref = dir + "/fields422.raw";
    ASSERT_TRUE(ffmpeg("-f lavfi -i color=black:s=1920x1080:r=30000/1001 -frames:v 1 -vf \"format=yuv444p,"
                       "geq=lum=128:cb='if(mod(Y,2),190,60)':cr=128,scale=interl=1,format=yuv420p\" " +
                       std::string(GetParam().codec) + " \"" + file + "\""));
    ASSERT_NE(probe(file, "field_order"), "progressive");
    ASSERT_TRUE(ffmpeg("-i \"" + file + "\" -frames:v 1 -vf scale=interl=1,format=yuv422p10le -f rawvideo \"" + ref + "\""));
    const std::vector<uint8_t> b = readBytes(ref);
    ASSERT_EQ(b.size(), size_t(kW) * kH * 4);
    const Native n = decodeNative(dir, file, "yuv420p", kW, kH, 1, 1);
    const FramePtr f = firstPicture(file);
    ASSERT_TRUE(f);
    const size_t cbAt = size_t(kW) * kH * 2;
    ASSERT_TRUE(f->facts);
    EXPECT_TRUE(f->facts->interlaced);
    for (int y = 0; y < 8; ++y) {
        SCOPED_TRACE(y);
        // A field's first line: its field's first chroma row alone (plane
        // row 0 for the top field, 1 for the bottom).
        if (y < 2) {
            EXPECT_EQ(f->cbRow(y)[kW / 4], 4 * n.at(1, kW / 2, 2 * y));
        }
        const size_t at = cbAt + 2 * (size_t(y) * (kW / 2) + kW / 4);
        EXPECT_NEAR(f->cbRow(y)[kW / 4], b[at] | b[at + 1] << 8, 8) << "FFmpeg's field-aware conversion";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, InterlacedChroma,
    testing::Values(Fields{"mpeg2_tff", "-c:v mpeg2video -q:v 2 -flags +ilme+ildct -top 1"},
                    Fields{"x264_interlaced", "-c:v libx264 -qp 0 -preset ultrafast -x264-params interlaced=1:tff=1 -field_order tt"},
                    Fields{"ffv1_field_order_only", "-c:v ffv1 -field_order tt"}),
    [](const testing::TestParamInfo<Fields> &info) { return std::string(info.param.name); });

// Full-scale RGB bands of every depth and format: white, black, the
// primaries and secondaries on exact BT.709 codes (white 940, black 64),
// and no level beyond them anywhere on the line (the 4:4:4 to 4:2:2 chroma
// filter blends at an edge, it never overshoots).
struct Rgb {
    const char *name;
    const char *format; // the file's pixel format
    const char *codec;
    const char *file;
};
void PrintTo(const Rgb &r, std::ostream *os) { *os << r.name; }
class RgbDepths : public testing::TestWithParam<Rgb> {};

// R, G, B of the eight bands, left to right.
constexpr int kRgbBands[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};

TEST_P(RgbDepths, FullScaleLandsOnBt709Codes)
{
    const Rgb &r = GetParam();
    const std::string dir = testFolder();
    const std::string file = dir + "/" + r.file;
    // Each band full scale or zero in 16 bits, then to the file's format.
    auto band = [](int c) {
        std::string e = "if(eq(trunc(8*X/W),0)," + std::to_string(kRgbBands[0][c] * 65535) + ",";
        for (int i = 1; i < 8; ++i)
            e += "if(eq(trunc(8*X/W)," + std::to_string(i) + ")," + std::to_string(kRgbBands[i][c] * 65535) + ",";
        return e + "0" + std::string(8, ')');
    };
    ASSERT_TRUE(ffmpeg("-f lavfi -i color=black:s=1920x1080 -frames:v 1 -vf \"format=gbrp16le,geq=r='" + band(0) +
                       "':g='" + band(1) + "':b='" + band(2) + "',format=" + r.format + "\" " + r.codec + " \"" + file + "\""));
    constexpr int kRow = 540, kBand = kW / 8, kEdge = 8;
    // R'G'B' of the line as the file holds it: the bands' full scale and
    // zero, which integer codes hold exactly; a half-float file's values
    // as FFmpeg decodes them (its conversion to float is not exact).
    std::vector<std::array<double, 3>> rgb(kW);
    for (int x = 0; x < kW; ++x)
        for (int c = 0; c < 3; ++c)
            rgb[size_t(x)][size_t(c)] = kRgbBands[x / kBand][c];
    if (std::string(r.format) == "gbrpf32le") {
        const std::string raw = dir + "/floats.raw";
        ASSERT_TRUE(ffmpeg("-i \"" + file + "\" -f rawvideo -pix_fmt gbrpf32le \"" + raw + "\""));
        const std::vector<uint8_t> b = readBytes(raw);
        ASSERT_EQ(b.size(), size_t(kW) * kH * 12);
        const int plane[3] = {2, 0, 1}; // G, B, R planes
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c) {
                float v;
                std::memcpy(&v, b.data() + 4 * ((size_t(plane[c]) * kH + kRow) * kW + size_t(x)), sizeof v);
                rgb[size_t(x)][size_t(c)] = v;
            }
    }
    const FramePtr f = firstPicture(file);
    ASSERT_TRUE(f);
    EXPECT_EQ(studioCodes(1, 1, 1, kBt709)[0], 940);
    EXPECT_EQ(studioCodes(0, 0, 0, kBt709)[0], 64);
    int lo[3] = {1023, 1023, 1023}, hi[3] = {0, 0, 0};
    for (const auto &v : rgb) {
        const auto codes = studioCodes(v[0], v[1], v[2], kBt709);
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], codes[size_t(k)]);
            hi[k] = std::max(hi[k], codes[size_t(k)]);
        }
    }
    std::string wrong;
    for (int x = 0; x < kW; x += 2) {
        const int got[3] = {f->row(kRow)[x], f->cbRow(kRow)[x / 2], f->crRow(kRow)[x / 2]};
        const auto want = studioCodes(rgb[size_t(x)][0], rgb[size_t(x)][1], rgb[size_t(x)][2], kBt709);
        for (int k = 0; k < 3; ++k) {
            const bool inside = x % kBand >= kEdge && x % kBand < kBand - kEdge;
            if (wrong.empty() && ((inside && got[k] != want[size_t(k)]) || got[k] < lo[k] || got[k] > hi[k]))
                wrong = "x " + std::to_string(x) + " component " + std::to_string(k) + ": " + std::to_string(got[k]) +
                        (inside ? ", BT.709 gives " + std::to_string(want[size_t(k)]) : ", beyond the line's levels");
        }
    }
    EXPECT_EQ(wrong, "");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RgbDepths,
    testing::Values(Rgb{"png8", "rgb24", "-c:v png", "bands.png"},
                    Rgb{"png16", "rgb48be", "-c:v png", "bands16.png"},
                    Rgb{"tiff16", "rgb48le", "-c:v tiff", "bands.tif"},
                    Rgb{"dpx10", "gbrp10le", "-c:v dpx", "bands.dpx"},
                    Rgb{"r210", "gbrp10le", "-c:v r210", "bands_r210.mov"},
                    Rgb{"ffv1_gbrp10", "gbrp10le", "-c:v ffv1", "bands_gbrp10.mkv"},
                    Rgb{"exr_half", "gbrpf32le", "-c:v exr -format half", "bands.exr"}),
    [](const testing::TestParamInfo<Rgb> &info) { return std::string(info.param.name); });

// Edges of 4:4:4 Y'CbCr chroma (Cb 1000 next to 64) keep within the
// levels the picture holds.
TEST(ChromaFilter, PutsNoLevelBeyondThePictures)
{
    const std::string dir = testFolder();
    const std::string file = dir + "/edge.mkv";
    ASSERT_TRUE(ffmpeg("-f lavfi -i color=black:s=1920x1080 -frames:v 1 -vf \"format=yuv444p10le,"
                       "geq=lum=512:cb='if(mod(trunc(X/7),2),1000,64)':cr=512\" -c:v ffv1 "
                       "-colorspace bt709 \"" + file + "\""));
    const Native n = decodeNative(dir, file, "yuv444p10le", kW, kH, 0, 0);
    const auto [lo, hi] = std::minmax_element(n.plane[1].begin(), n.plane[1].end());
    const FramePtr f = firstPicture(file);
    ASSERT_TRUE(f);
    const auto [ours0, ours1] = std::minmax_element(f->cb.begin(), f->cb.end());
    EXPECT_GE(*ours0, *lo);
    EXPECT_LE(*ours1, *hi);
    EXPECT_GT(*ours1 - *ours0, 800) << "the edge is there at all";
}

// The picture's display shape (size x sample shape) kept on the 16:9
// raster: a white disc, round on a display, is as wide as it is high on
// the raster, inside black bars; a picture within a few samples of the
// raster is put there sample for sample with a black border.
struct Shape {
    const char *name;
    int w, h;
    const char *sar;
    int x, y, placedW, placedH; // where it must go
    bool scaled;
};
void PrintTo(const Shape &s, std::ostream *os) { *os << s.name; }
class PictureShape : public testing::TestWithParam<Shape> {};

TEST_P(PictureShape, IsKeptInsideBlackBars)
{
    const Shape &s = GetParam();
    const std::string dir = testFolder();
    const std::string file = dir + "/disc.mkv";
    const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
    // The disc's radius is a third of the display height: in samples, wider
    // or narrower by the sample shape.
    ASSERT_TRUE(ffmpeg("-f lavfi -i color=black:s=" + size + " -frames:v 1 -vf \"setsar=" + s.sar +
                       ",format=yuv422p,geq=lum='if(lt(hypot((X-W/2)*" + s.sar + ",Y-H/2),H/3),235,16)':cb=128:cr=128\" "
                       "-c:v utvideo -colorspace bt709 \"" + file + "\""));
    const FramePtr f = firstPicture(file);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->facts);
    EXPECT_EQ(f->facts->width, s.w);
    EXPECT_EQ(f->facts->height, s.h);
    EXPECT_EQ(f->facts->scaled, s.scaled);
    EXPECT_EQ(f->facts->placedX, s.x);
    EXPECT_EQ(f->facts->placedY, s.y);
    EXPECT_EQ(f->facts->placedWidth, s.placedW);
    EXPECT_EQ(f->facts->placedHeight, s.placedH);
    // Black outside the placed picture, the disc's extent inside it.
    int outside = 0, left = kW, right = -1, top = kH, bottom = -1;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int v = f->row(y)[x];
            const bool in = x >= s.x && x < s.x + s.placedW && y >= s.y && y < s.y + s.placedH;
            outside += !in && (v != 64 || f->cbRow(y)[x / 2] != 512 || f->crRow(y)[x / 2] != 512);
            if (v > 500)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EXPECT_EQ(outside, 0) << "samples that are not black outside the picture";
    ASSERT_GT(right, left);
    const double roundness = double(right - left + 1) / (bottom - top + 1);
    EXPECT_NEAR(roundness, 1.0, 0.02) << "the disc's width over its height on the raster";
    if (!s.scaled) {
        // Sample for sample: FFmpeg's decoded codes x4 at their place.
        const Native n = decodeNative(dir, file, "yuv422p", s.w, s.h, 1, 0);
        int wrong = 0;
        for (int y = 0; y < s.h; y += 7)
            for (int x = 0; x < s.w; ++x)
                wrong += f->row(s.y + y)[s.x + x] != 4 * n.at(0, x, y);
        EXPECT_EQ(wrong, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PictureShape,
    testing::Values(Shape{"sd576_4x3", 720, 576, "16/15", 240, 0, 1440, 1080, true},
                    Shape{"dci4k", 4096, 2160, "1", 0, 34, 1920, 1012, true},
                    Shape{"near_1918x1078", 1918, 1078, "1", 0, 0, 1918, 1078, false},
                    Shape{"hd_anamorphic_1440", 1440, 1080, "4/3", 0, 0, 1920, 1080, true}),
    [](const testing::TestParamInfo<Shape> &info) { return std::string(info.param.name); });

} // namespace
