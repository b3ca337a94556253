#include "structures.h"

#include "engine/scopeoptions.h"
#include "engine/audioimages.h"
#include "engine/gamutbars.h"
#include "engine/plots.h"
#include "engine/scopes.h"
#include "input/testsignal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace felmar {

bool isPicture(int32_t type)
{
    return type == DT_PICTURE || type == DT_PICTURE_VIEW || type <= 0;
}

bool isAudioScope(int32_t type)
{
    return type == DT_AUDIO_SPECTRUM || type == DT_AUDIO_VECTOR || type == DT_AUDIO_PHASE ||
           type == DT_AUDIO_HISTOGRAM || type == DT_AUDIO_WAVE || type == DT_AUDIO_SCOPE_2;
}

bool isAudioMeter(int32_t type)
{
    return type == DT_AUDIO_METERS || type == DT_SURROUND_METERS || type == DT_LOUDNESS_METERS;
}

bool isPage(int32_t type)
{
    return type == DT_STATUS || type == DT_IP_TIMING || type == DT_IP_TIMING_ALT || type == DT_ANC ||
           type == DT_AV_SYNC || type == DT_STREAM_INFO || type == DT_DATA;
}

namespace {

bool isVectorFamily(int32_t t)
{
    return t == DT_VECTOR;
}

bool isWaveFamily(int32_t t)
{
    return t == DT_WAVE || t == DT_WAVE_RGB || t == DT_WAVE_5 || isPlot(t);
}

// The waveform's trace sits below three stacked passes unless one trace
// fills it (luma only or parade).
bool singleTrace(int32_t t, uint32_t f)
{
    // Only luma is not an option of the RGB waveform (its bit is part of "show illegal" there).
    return ((f & DF_ONLY_LUMA) && t != DT_WAVE_RGB) || (f & DF_PARADE) || isPlot(t);
}

// Y, Cb and Cr side by side in one trace (the stacked passes and the
// overlay mark the chroma otherwise; the RGB parade's columns share one
// scale).
bool ycbcrParade(int32_t t, uint32_t f)
{
    return (t == DT_WAVE || t == DT_WAVE_5) && (f & DF_PARADE) && !(f & (DF_ONLY_LUMA | DF_OVERLAY));
}

// The room left of a scale (and right of a YCbCr parade's) for its labels
// at the first label scale.
constexpr int kLabelMargin = 40;
// The panel share one label scale step takes, and the largest scale.
constexpr int kLabelStepW = 480, kLabelStepH = 400, kMostLabelScale = 4;
// A scale label's box at the first label scale: its height, and how far it
// reaches either side of its mark.
constexpr int kLabelBoxH = 14, kLabelHalf = kLabelBoxH / 2;

} // namespace

int labelScaleFor(int panelW, int panelH)
{
    return std::clamp(std::min(panelW / kLabelStepW, panelH / kLabelStepH), 1, kMostLabelScale);
}

Layout layoutFor(int32_t type, uint32_t flags, int panelW, int panelH, int rasterW, int rasterH)
{
    Layout l;
    l.type = type;
    l.flags = flags;
    l.panelW = std::max(panelW, 160);
    l.panelH = std::max(panelH, 120);
    // The fill answers the panel's size for scopes; above 100 so the panel takes it.
    l.answerW = std::max(l.panelW, 101);
    l.answerH = std::max(l.panelH, 101);
    l.rectL = 0;
    l.rectT = 0;
    l.rectR = l.panelW;
    l.rectB = l.panelH;
    l.labelScale = labelScaleFor(l.panelW, l.panelH);
    const int margin = kLabelMargin * l.labelScale;
    if (isPicture(type)) {
        l.answerW = rasterW;
        l.answerH = rasterH;
    } else if (isVectorFamily(type)) {
        const int m = int(0.9 * std::min(l.panelW, l.panelH));
        l.rectL = (l.panelW - m) / 2;
        l.rectT = (l.panelH - m) / 2;
        l.rectR = l.rectL + m;
        l.rectB = l.rectT + m;
        l.vectorSize = std::clamp(m & ~1, 256, 1024);
        // Textures of the vector are half as wide and twice as high as the
        // answer; answer so that they come out square. The vector's mesh
        // is half the answer wide and the answer high, and draws its row j
        // from texture row j * rows / texture height: answering the square's
        // side as the height gives one mesh row per row of the square plane.
        l.answerW = 2 * l.vectorSize;
        l.answerH = l.vectorSize;
    } else if (isWaveFamily(type)) {
        l.rectL = margin;
        // A YCbCr parade keeps a right margin for its chroma scale's labels.
        l.rectR = l.panelW - (ycbcrParade(type, flags) ? margin : 8);
        if (singleTrace(type, flags)) {
            l.rectT = 4;
            l.rectB = l.panelH - 4;
            l.passStep = l.rectB - l.rectT;
        } else {
            l.passStep = (l.panelH - 2) / 3;
            l.rectT = 0;
            l.rectB = 3 * l.passStep;
        }
        // Their traces are drawings of their own, not of the level axis.
        if (type == DT_LUMA_Q_VECTOR)
            placeLumaQVector(&l);
        else if (type == DT_COLOR_CUBE)
            placeColourCube(&l);
        if (type == DT_LUMA_Q_VECTOR || type == DT_COLOR_CUBE)
            l.passStep = l.rectB - l.rectT;
    } else if (type == DT_HISTOGRAM) {
        constexpr int kGap = 6;
        l.rectL = margin;
        l.rectR = l.panelW - 8;
        l.rectT = 4;
        // Below the last band: its ticks and their labels.
        const int foot = 6 + kLabelBoxH * l.labelScale;
        // Overlap: the three components share one band, so the passes of
        // the graticule fall on top of each other.
        const bool overlap = (flags & DF_OVERLAP) && !(flags & DF_ONLY_LUMA);
        const int bands = (flags & DF_ONLY_LUMA) || overlap ? 1 : 3;
        const int bandH = (l.panelH - foot - (bands - 1) * kGap) / bands;
        l.rectB = l.rectT + bandH;
        l.passStep = overlap ? 0 : bandH + kGap;
    } else if (type == DT_CHROMATICITY) {
        const int m = std::min(l.panelW, l.panelH) - 8;
        l.rectL = (l.panelW - m) / 2;
        l.rectT = (l.panelH - m) / 2;
        l.rectR = l.rectL + m;
        l.rectB = l.rectT + m;
    } else if (isAudioScope(type)) {
        l.rectL = 8;
        l.rectT = 8;
        l.rectR = l.panelW - 8;
        // Below the scope: a row of labels.
        l.rectB = l.panelH - (6 + kLabelBoxH * l.labelScale);
    }
    return l;
}

namespace {

class Writer {
public:
    explicit Writer(size_t size) : m_bytes(size, 0) {}
    void i32(size_t off, int32_t v) { put(off, &v, 4); }
    void u32(size_t off, uint32_t v) { put(off, &v, 4); }
    void i64(size_t off, int64_t v) { put(off, &v, 8); }
    void byte(size_t off, uint8_t v) { put(off, &v, 1); }
    void f64(size_t off, double v) { put(off, &v, 8); }
    void text(size_t off, const std::string &t, size_t room)
    {
        put(off, t.data(), std::min(t.size(), room - 1));
    }
    void intLine(size_t off, double x1, double y1, double x2, double y2)
    {
        i64(off, std::llround(x1));
        i64(off + 8, std::llround(y1));
        i64(off + 16, std::llround(x2));
        i64(off + 24, std::llround(y2));
    }
    void realLine(size_t off, double x1, double y1, double x2, double y2)
    {
        f64(off, x1);
        f64(off + 8, y1);
        f64(off + 16, x2);
        f64(off + 24, y2);
    }
    void box(size_t off, int l, int t, int r, int b)
    {
        i32(off, l);
        i32(off + 4, t);
        i32(off + 8, r);
        i32(off + 12, b);
    }
    void realBox(size_t off, double l, double t, double r, double b) { realLine(off, l, t, r, b); }
    std::vector<uint8_t> take() { return std::move(m_bytes); }

private:
    void put(size_t off, const void *p, size_t n)
    {
        if (off <= m_bytes.size() && n <= m_bytes.size() - off)
            std::memcpy(m_bytes.data() + off, p, n);
    }
    std::vector<uint8_t> m_bytes;
};

std::vector<uint8_t> vectorStructure(const Layout &l)
{
    Writer w(kVectorBytes);
    const double m = l.rectR - l.rectL, cx = l.rectL + m / 2, cy = l.rectT + m / 2;
    w.i64(56, std::llround(m / 2));
    w.i64(64, std::llround(cy));
    w.i64(72, std::llround(cx));
    // Axes, then two short centre ticks.
    w.intLine(400, l.rectL, cy, l.rectR, cy);
    w.intLine(432, cx, l.rectT, cx, l.rectB);
    w.intLine(464, cx - m / 2, cy - 0.5, cx - m / 2 + 6, cy - 0.5);
    w.intLine(496, cx + m / 2 - 6, cy - 0.5, cx + m / 2, cy - 0.5);
    // I and Q axes as angle markers.
    static const double kAngles[4] = {123, 303, 33, 213};
    for (int i = 0; i < 4; ++i) {
        const double a = kAngles[i] * M_PI / 180;
        w.intLine(528 + 32 * size_t(i), cx, cy, cx + std::cos(a) * m / 2, cy - std::sin(a) * m / 2);
    }
    w.intLine(656, cx - 4, cy, cx + 4, cy);
    w.intLine(688, cx, cy - 4, cx, cy + 4);
    const double skin = 123 * M_PI / 180;
    w.intLine(720, cx, cy, cx + std::cos(skin) * m / 2, cy - std::sin(skin) * m / 2);
    for (int set = 0; set < 2; ++set) {
        const double level = set == 0 ? 1.0 : 0.75;
        const size_t colours = set == 0 ? 752 : 3536, boxes = set == 0 ? 3440 : 6224;
        const double half = set == 0 ? 7 : 5;
        for (int i = 0; i < 6; ++i) {
            const BarCodes c = barCodes(kBarTargets[i].bar, level);
            double x, y;
            vectorPosition(c.cb, c.cr, int(m), &x, &y);
            x += l.rectL;
            y += l.rectT;
            const size_t o = colours + 448 * size_t(i);
            const double L = x - half, R = x + half, T = y - half, B = y + half, q = half / 2;
            // A box with a centre cross and corner brackets: 14 lines.
            const double lines[14][4] = {{L, T, R, T}, {R, T, R, B}, {R, B, L, B}, {L, B, L, T},
                                         {x - q, y, x + q, y}, {x, y - q, x, y + q},
                                         {L - 2, T - 2, L + q, T - 2}, {L - 2, T - 2, L - 2, T + q},
                                         {R + 2, T - 2, R - q, T - 2}, {R + 2, T - 2, R + 2, T + q},
                                         {L - 2, B + 2, L + q, B + 2}, {L - 2, B + 2, L - 2, B - q},
                                         {R + 2, B + 2, R - q, B + 2}, {R + 2, B + 2, R + 2, B - q}};
            for (int k = 0; k < 14; ++k)
                w.intLine(o + 32 * size_t(k), lines[k][0], lines[k][1], lines[k][2], lines[k][3]);
            const int boxW = 20 * l.labelScale, boxH = kLabelBoxH * l.labelScale;
            const int bl = int(std::lround(R + 4)), bt = int(std::lround(T)) - boxH;
            w.box(boxes + 16 * size_t(i), bl, bt, bl + boxW, bt + boxH);
        }
    }
    for (int i = 0; i < 6; ++i) {
        w.text(6320 + 3 * size_t(i), kBarTargets[i].label, 3);
        w.u32(6340 + 4 * size_t(i), kBarTargets[i].rgb);
    }
    return w.take();
}

std::vector<uint8_t> waveformStructure(const Layout &l)
{
    Writer w(kWaveformBytes);
    w.box(0, l.rectL, l.rectT, l.rectR, l.rectB);
    w.f64(32, l.panelW);
    w.f64(40, l.panelH);
    const int passH = singleTrace(l.type, l.flags) ? l.rectB - l.rectT : l.passStep;
    w.realLine(48, l.rectL, l.rectT, l.rectL, l.rectT + passH);
    w.realLine(80, l.rectR, l.rectT, l.rectR, l.rectT + passH);
    // The marks of the scale type, where the level axis shows their codes.
    const LevelAxis axis = levelAxis(l.type, l.flags);
    std::vector<ScaleMark> luma, chroma;
    waveformMarks(l.type, l.flags, &luma, &chroma);
    // A parade of Y, Cb and Cr in one pass: the luma scale over the luma
    // column, the chroma scale over the Cb and Cr columns with its labels in
    // the right margin.
    const bool parade = ycbcrParade(l.type, l.flags);
    const double lumaRight = parade ? l.rectL + (l.rectR - l.rectL) / 3.0 : l.rectR;
    constexpr uint32_t kMaxMarks = 50;
    auto put = [&](const std::vector<ScaleMark> &marks, double left, double right, int labelLeft, int labelRight,
                   size_t lines, size_t texts, size_t boxes) {
        uint32_t n = 0;
        for (const ScaleMark &m : marks) {
            double y;
            if (n == kMaxMarks || !axis.y(m.code, l.rectT, passH, &y))
                continue;
            w.realLine(lines + 32 * n, left, y, right, y);
            w.text(texts + 12 * n, m.text, 12);
            const int half = kLabelHalf * l.labelScale;
            w.box(boxes + 16 * n, labelLeft, int(y) - half, labelRight, int(y) + half);
            ++n;
        }
        return n;
    };
    const uint32_t n = put(luma, l.rectL, lumaRight, 2, l.rectL - 4, 112, 10908, 12108);
    w.u32(4912, n);
    w.u32(13708, n);
    const uint32_t count = put(chroma, l.rectL, l.rectR, 2, l.rectL - 4, 1712, 11508, 12908);
    w.u32(4916, count);
    w.u32(13712, count);
    uint32_t common = 0;
    if (axis.bands == 2) {
        // The seam between the high and the low band.
        double y = l.rectT + axis.band[0].bottom * passH;
        w.realLine(3312, l.rectL, y, l.rectR, y);
        common = 1;
    }
    if (parade) {
        // The one pass draws the common lines and the second label group.
        const uint32_t marks =
            put(chroma, lumaRight, l.rectR, l.rectR + 4, l.panelW - 2, 3312 + 32 * size_t(common), 14316, 15716);
        common += marks;
        w.u32(16520, marks);
    }
    w.u32(4920, common);
    w.byte(16524, 1); // draw the component captions
    w.i32(16536, l.passStep);
    return w.take();
}

// The plot family's structure: its lines as the chroma lines (solid) and
// the dashed chroma lines, its labels as the first group's chroma column;
// the header and the reference size place the trace as the waveform's do.
std::vector<uint8_t> plotStructure(const Layout &l)
{
    Writer w(kWaveformBytes);
    w.box(0, l.rectL, l.rectT, l.rectR, l.rectB);
    w.f64(32, l.panelW);
    w.f64(40, l.panelH);
    const PlotGraticule g = plotGraticule(l);
    constexpr uint32_t kMost = 50;
    uint32_t solid = 0, dashed = 0, labels = 0;
    for (const PlotGraticule::Line &line : g.lines) {
        uint32_t &n = line.dashed ? dashed : solid;
        if (n < kMost)
            w.realLine((line.dashed ? 6528 : 1712) + 32 * size_t(n++), line.x1, line.y1, line.x2, line.y2);
    }
    for (const PlotGraticule::Label &label : g.labels) {
        if (labels == kMost)
            break;
        w.text(11508 + 12 * size_t(labels), label.text, 12);
        w.box(12908 + 16 * size_t(labels), label.box[0], label.box[1], label.box[2], label.box[3]);
        ++labels;
    }
    w.u32(4916, solid);
    w.u32(8132, dashed);
    w.u32(13712, labels);
    w.i32(16536, l.passStep);
    return w.take();
}

std::vector<uint8_t> histogramStructure(const Layout &l)
{
    Writer w(kHistogramBytes);
    w.box(0, l.rectL, l.rectT, l.rectR, l.rectB);
    w.realLine(48, l.rectL, l.rectT, l.rectL, l.rectB);
    w.realLine(80, l.rectR, l.rectT, l.rectR, l.rectB);
    const ScaleMark marks[] = {{64, "0"}, {502, "50"}, {940, "100"}};
    const double width = l.rectR - l.rectL;
    uint32_t i = 0;
    for (const ScaleMark &m : marks) {
        const double x = l.rectL + (m.code + 0.5) * width / 1024;
        w.realLine(112 + 32 * i, x, l.rectT, x, l.rectB);
        w.realLine(1712 + 32 * i, x, l.rectB, x, l.rectB + 3);
        w.text(3844 + 9 * i, m.text, 9);
        w.u32(4296 + 4 * i, 3); // white
        constexpr int kTickLabelHalfW = 14;
        const int half = kTickLabelHalfW * l.labelScale;
        w.box(4504 + 16 * i, int(x) - half, l.rectB + 3, int(x) + half, l.rectB + 3 + kLabelBoxH * l.labelScale);
        ++i;
    }
    w.u32(3312, i);
    w.u32(4496, i);
    // The histogram target: black, white and mid grey lines by its bits.
    const struct {
        uint32_t bit;
        int code;
    } kTargets[] = {{DF_HISTO_TARGET_BLACK, 64}, {DF_HISTO_TARGET_WHITE, 940}, {DF_HISTO_TARGET_GREY, 502}};
    uint32_t targets = 0;
    for (const auto &t : kTargets)
        if (l.flags & t.bit) {
            const double x = l.rectL + (t.code + 0.5) * width / 1024;
            w.realLine(3320 + 32 * targets, x, l.rectT, x, l.rectB);
            ++targets;
        }
    w.u32(3640, targets);
    w.i32(5312, l.passStep);
    return w.take();
}

// The chromaticity diagram's axis labels' boxes.
constexpr double kCieLabelW = 24, kCieLabelH = 14;

std::vector<uint8_t> cieStructure(const Layout &l)
{
    Writer w(kCieBytes);
    const double L = l.rectL, T = l.rectT, W = l.rectR - l.rectL, H = l.rectB - l.rectT;
    w.realBox(0, L, T, l.rectR, l.rectB);
    auto px = [&](double x) { return L + x / kCieXRange * W; };
    auto py = [&](double y) { return T + (1 - y / kCieYRange) * H; };
    const double labelW = kCieLabelW * l.labelScale, labelH = kCieLabelH * l.labelScale;
    char text[8];
    int32_t pairs = 0;
    for (int i = 1; i <= 9; ++i, ++pairs) {
        const double x = std::min(0.1 * i, kCieXRange), y = 0.1 * i;
        w.realLine(64 + 32 * size_t(pairs), px(x), T, px(x), T + H);
        w.realLine(1664 + 32 * size_t(pairs), L, py(y), L + W, py(y));
        std::snprintf(text, sizeof text, "%.1f", x);
        w.text(3980 + 9 * size_t(pairs), i <= 8 ? text : "", 9);
        // Each label's box inside the panel: the diagram's last column and
        // top row lie on the panel's edges when it is as wide or as high.
        const double left = std::clamp(px(x) - labelW / 2, 0.0, l.panelW - labelW);
        w.realBox(4888 + 32 * size_t(pairs), left, T + H - labelH, left + labelW, T + H);
        std::snprintf(text, sizeof text, "%.1f", y);
        w.text(4430 + 9 * size_t(pairs), text, 9);
        const double top = std::clamp(py(y) - labelH / 2, 0.0, l.panelH - labelH);
        w.realBox(6488 + 32 * size_t(pairs), L, top, L + labelW, top + labelH);
    }
    w.i32(3264, pairs);
    w.i32(4880, pairs);
    // The triangles of the word's bits. Their edges fill the second set of
    // line pairs (11 pairs), then the pairs after the grid's; an odd last
    // edge is paired with itself.
    std::vector<std::array<double, 4>> edges;
    for (const Gamut &g : gamutsOf(l.flags)) {
        const double x[3] = {g.rx, g.gx, g.bx}, y[3] = {g.ry, g.gy, g.by};
        for (int e = 0; e < 3; ++e)
            edges.push_back({px(x[e]), py(y[e]), px(x[(e + 1) % 3]), py(y[(e + 1) % 3])});
    }
    if (edges.size() % 2)
        edges.push_back(edges.back());
    constexpr size_t kSecondPairs = 11, kGridPairs = 50;
    size_t second = 0;
    for (size_t i = 0; i + 1 < edges.size(); i += 2) {
        const auto &a = edges[i], &b = edges[i + 1];
        size_t first, other;
        if (second < kSecondPairs) {
            first = 3272 + 32 * second;
            other = 3624 + 32 * second;
            ++second;
        } else if (size_t(pairs) < kGridPairs) {
            first = 64 + 32 * size_t(pairs);
            other = 1664 + 32 * size_t(pairs);
            ++pairs;
        } else {
            break;
        }
        w.realLine(first, a[0], a[1], a[2], a[3]);
        w.realLine(other, b[0], b[1], b[2], b[3]);
    }
    w.i32(3264, pairs);
    w.i32(3976, int32_t(second));
    return w.take();
}

std::vector<uint8_t> gamutStructure(const Layout &l)
{
    Writer w(kBarGamutBytes);
    const GamutGeometry g = gamutGeometry(l.panelW, l.panelH, l.labelScale);
    const int L = g.left[0] - 8, R = g.right[kGamutBars - 1] + 8;
    // The scale's axis and its base; a tick and a text per mark.
    w.realLine(24, L, g.top, L, g.bottom);
    w.realLine(56, L, g.bottom, R, g.bottom);
    w.u32(16, 2);
    int32_t texts = 0;
    auto text = [&](const std::string &t, int left, int top, int right, int bottom) {
        w.text(3500 + 6 * size_t(texts), t, 6);
        w.box(3860 + 16 * size_t(texts), left, top, right, bottom);
        ++texts;
    };
    uint32_t ticks = 0;
    for (const GamutMark &m : kGamutMarks) {
        const double y = g.y(m.share);
        w.realLine(416 + 32 * size_t(ticks++), L - 5, y, m.share > 0 ? R : L, y);
        text(m.text, 2, int(y) - kLabelHalf * l.labelScale, L - 6, int(y) + kLabelHalf * l.labelScale);
    }
    w.u32(408, ticks);
    // The red line: the share above which a channel is out of gamut enough to act.
    w.realLine(2344, L, g.y(kGamutAlarm), R, g.y(kGamutAlarm));
    w.i32(2336, 1);
    // The painter writes a text from its box's left: a box about as wide as
    // the name centres it under its bar.
    for (int b = 0; b < kGamutBars; ++b) {
        const int cx = (g.left[b] + g.right[b]) / 2;
        const int s = l.labelScale;
        text(gamutBarName(b), cx - 9 * s, g.bottom + 3, cx + 11 * s, g.bottom + 3 + 16 * s);
    }
    w.i32(3496, texts);
    return w.take();
}

std::vector<uint8_t> audioScopeStructure(const Layout &l)
{
    Writer w(kAudioScopeBytes);
    w.box(0, l.rectL, l.rectT, l.rectR, l.rectB);
    const ScopeGrid g = audioScopeGrid(l);
    constexpr size_t kLines = 70, kLabels = 16;
    const size_t lines = std::min(g.lines.size(), kLines), labels = std::min(g.labels.size(), kLabels);
    w.i32(56, int32_t(lines));
    for (size_t i = 0; i < lines; ++i)
        w.intLine(64 + 32 * i, g.lines[i][0], g.lines[i][1], g.lines[i][2], g.lines[i][3]);
    w.i32(2304, int32_t(labels));
    for (size_t i = 0; i < labels; ++i) {
        const int *b = g.labels[i].box;
        w.box(2308 + 16 * i, b[0], b[1], b[2], b[3]);
        w.text(2564 + 9 * i, g.labels[i].text, 9);
    }
    return w.take();
}

std::vector<uint8_t> audMeterStructure(const Layout &l)
{
    Writer w(kAudMeterBytes);
    const MeterGeometry g = meterGeometry(l);
    // Level marks in the scale's units; LU below zero for loudness.
    int32_t n = 0, labels = 0;
    for (const MeterMark &m : meterMarks(g)) {
        const double y = g.yExact(m.db);
        w.realLine(24 + 32 * size_t(n), g.L - 6, y, g.R, y);
        w.text(49204 + 13 * size_t(labels), m.text, 13);
        const double half = kLabelHalf * l.labelScale;
        w.realBox(68344 + 32 * size_t(labels), 2, y + m.labelDy - half, g.L - 8, y + m.labelDy + half);
        ++n;
        ++labels;
    }
    // Surround layouts name each bar's speaker below it.
    for (const MeterBar &bar : g.bars) {
        if (bar.name.empty())
            continue;
        w.text(49204 + 13 * size_t(labels), bar.name, 13);
        w.realBox(68344 + 32 * size_t(labels), bar.x0 - 6, g.B + 2, bar.x1 + 6, g.B + 2 + kLabelBoxH * l.labelScale);
        ++labels;
    }
    // The loudness scale's name above the bars, in two labels (a label
    // holds 12 characters): the units and target left of the middle, the
    // scale right of it, clear of the panel's edge and the scale's top line.
    constexpr double kTitleGap = 2;
    const double middle = (g.L + g.R) / 2;
    const double s = l.labelScale;
    const double titleBoxes[2][2] = {{middle - 76 * s, middle - 4}, {middle + 4, middle + 52 * s}};
    for (int k = 0; k < 2 && !g.title[k].empty(); ++k) {
        w.text(49204 + 13 * size_t(labels), g.title[k], 13);
        w.realBox(68344 + 32 * size_t(labels), titleBoxes[k][0], kTitleGap, titleBoxes[k][1], g.T - kTitleGap);
        ++labels;
    }
    w.i32(16, n);
    w.i32(49200, labels);
    w.realLine(48168, g.L, g.yExact(g.cautionDb), g.R, g.yExact(g.cautionDb));
    w.i32(48160, 1);
    w.realLine(48688, g.L, g.yExact(0), g.R, g.yExact(0));
    w.i32(48680, 1);
    return w.take();
}

std::vector<uint8_t> timingStructure(const Layout &l)
{
    Writer w(kTimingBytes);
    w.box(0, 0, 0, l.panelW, l.panelH);
    return w.take();
}

} // namespace

std::vector<uint8_t> buildStructure(const Layout &l, int32_t)
{
    if (isVectorFamily(l.type))
        return vectorStructure(l);
    if (isPlot(l.type))
        return plotStructure(l);
    if (isWaveFamily(l.type))
        return waveformStructure(l);
    switch (l.type) {
    case DT_HISTOGRAM:
        return histogramStructure(l);
    case DT_CHROMATICITY:
        return cieStructure(l);
    case DT_BAR_GAMUT:
        return gamutStructure(l);
    case DT_IP_TIMING:
    case DT_IP_TIMING_ALT:
    case DT_AV_SYNC:
        return timingStructure(l);
    default:
        break;
    }
    if (isAudioScope(l.type))
        return audioScopeStructure(l);
    if (isAudioMeter(l.type))
        return audMeterStructure(l);
    return {};
}

namespace {

class Reader {
public:
    Reader(const uint8_t *d, size_t n) : m_d(d), m_n(n) {}
    template <typename T> T at(size_t off) const
    {
        T v{};
        if (off + sizeof v <= m_n)
            std::memcpy(&v, m_d + off, sizeof v);
        return v;
    }
    std::string text(size_t off, size_t room) const
    {
        std::string t;
        for (size_t i = 0; i < room && off + i < m_n && m_d[off + i]; ++i)
            t += char(m_d[off + i]);
        return t;
    }
    void box(size_t off, int out[4]) const
    {
        for (int k = 0; k < 4; ++k)
            out[k] = at<int32_t>(off + 4 * size_t(k));
    }
    void realBox(size_t off, int out[4]) const
    {
        for (int k = 0; k < 4; ++k)
            out[k] = int(std::lround(at<double>(off + 8 * size_t(k))));
    }

private:
    const uint8_t *m_d;
    size_t m_n;
};

} // namespace

DecodedStructure decodeStructure(int32_t type, uint32_t flags, const uint8_t *data, size_t size)
{
    (void)flags;
    DecodedStructure d;
    const Reader r(data, size);
    if (isVectorFamily(type)) {
        d.hasCircle = true;
        d.circle[0] = int(r.at<int64_t>(72));
        d.circle[1] = int(r.at<int64_t>(64));
        d.circle[2] = int(r.at<int64_t>(56));
        for (int set = 0; set < 2; ++set)
            for (int i = 0; i < 6; ++i) {
                StructureLabel label;
                label.text = r.text(6320 + 3 * size_t(i), 3);
                int64_t l = INT64_MAX, t = INT64_MAX, rr = INT64_MIN, b = INT64_MIN;
                const size_t o = (set == 0 ? 752 : 3536) + 448 * size_t(i);
                for (size_t k = 0; k < 14; ++k) {
                    const int64_t x1 = r.at<int64_t>(o + 32 * k), y1 = r.at<int64_t>(o + 32 * k + 8),
                                  x2 = r.at<int64_t>(o + 32 * k + 16), y2 = r.at<int64_t>(o + 32 * k + 24);
                    l = std::min({l, x1, x2});
                    rr = std::max({rr, x1, x2});
                    t = std::min({t, y1, y2});
                    b = std::max({b, y1, y2});
                }
                if (l == 0 && t == 0 && rr == 0 && b == 0)
                    continue; // a set the structure leaves out
                label.box[0] = int(l);
                label.box[1] = int(t);
                label.box[2] = int(rr);
                label.box[3] = int(b);
                (set == 0 ? d.targets100 : d.targets75).push_back(label);
            }
        return d;
    }
    auto add = [&](const std::string &text, const int box[4]) {
        if (!text.empty())
            d.labels.push_back({text, {box[0], box[1], box[2], box[3]}});
    };
    int box[4];
    if (isPlot(type)) {
        for (uint32_t i = 0; i < std::min(50u, r.at<uint32_t>(13712)); ++i) {
            r.box(12908 + 16 * i, box);
            add(r.text(11508 + 12 * i, 12), box);
        }
    } else if (isWaveFamily(type)) {
        for (uint32_t i = 0; i < std::min(50u, r.at<uint32_t>(13708)); ++i) {
            r.box(12108 + 16 * i, box);
            add(r.text(10908 + 12 * i, 12), box);
        }
        // The second group's chroma column: a parade's chroma scale.
        for (uint32_t i = 0; i < std::min(50u, r.at<uint32_t>(16520)); ++i) {
            r.box(15716 + 16 * i, box);
            add(r.text(14316 + 12 * i, 12), box);
        }
    } else if (type == DT_HISTOGRAM) {
        for (uint32_t i = 0; i < std::min(50u, r.at<uint32_t>(4496)); ++i) {
            r.box(4504 + 16 * i, box);
            add(r.text(3844 + 9 * i, 9), box);
        }
    } else if (type == DT_CHROMATICITY) {
        for (int32_t i = 0; i < std::min(50, r.at<int32_t>(4880)); ++i) {
            r.realBox(4888 + 32 * size_t(i), box);
            add(r.text(3980 + 9 * size_t(i), 9), box);
            r.realBox(6488 + 32 * size_t(i), box);
            add(r.text(4430 + 9 * size_t(i), 9), box);
        }
    } else if (type == DT_BAR_GAMUT) {
        for (int32_t i = 0; i < std::min(60, r.at<int32_t>(3496)); ++i) {
            r.box(3860 + 16 * size_t(i), box);
            add(r.text(3500 + 6 * size_t(i), 6), box);
        }
    } else if (isAudioScope(type)) {
        for (int32_t i = 0; i < std::min(16, r.at<int32_t>(2304)); ++i) {
            r.box(2308 + 16 * size_t(i), box);
            add(r.text(2564 + 9 * size_t(i), 9), box);
        }
    } else if (isAudioMeter(type)) {
        for (int32_t i = 0; i < std::min(1000, r.at<int32_t>(49200)); ++i) {
            r.realBox(68344 + 32 * size_t(i), box);
            add(r.text(49204 + 13 * size_t(i), 13), box);
        }
    }
    return d;
}

} // namespace felmar
