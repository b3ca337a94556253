// The audio meters' and scopes' images: bars of the level window's RMS and
// peak per channel, the loudness meters' bars and figures, the spectrum,
// the audio vector, the phase correlation, the sample histogram and the
// wave of the monitored pair.
#include "audioimages.h"

#include "audio/audiofeed.h"
#include "engine/glyphs.h"
#include "engine/otherimages.h"
#include "engine/pagetext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace felmar {
namespace {

constexpr double kLabelMargin = 40;
// The loudness meters: the target of the LUFS scale (EBU R 128) and of
// the LKFS one (ATSC A/85), and what lies below the bars (the meters'
// numbers, then five rows of figures).
constexpr double kLufsTarget = -23, kLkfsTarget = -24;
constexpr double kLoudnessRedAbove = 5;  // LU above the target
constexpr double kTruePeakLimit = -1;    // dBTP: the figure turns red above it
constexpr int kLoudnessNumberRow = 18, kLoudnessRowH = 11;
// The scale's name above the bars: a row that holds the label's type
// whole, clear of the scale's top line.
constexpr int kLoudnessTitleRow = 19;
// The notice without a meter keeps this far from the lines around it.
constexpr int kNoticeGap = 3;
// Panels this high and higher write the figures twice the size.
constexpr int kLoudnessLargeText = 400;
double loudnessFoot(int textScale)
{
    return kLoudnessNumberRow + 5 * kLoudnessRowH * textScale + 4;
}
constexpr double kSpectrumRangeDb = 100; // log amplitude: 0 to -100 dBFS
constexpr double kLowestHz = 20;
constexpr double kNyquist = audio::kSampleRate / 2.0;
constexpr double kHistogramRangeDb = 120; // log amplitude axis
constexpr size_t kScopeSamples = 2048;
// The sample histogram counts the last 4096 samples of both channels.
constexpr size_t kHistogramSamples = 4096;
// The polar display's scale: side (L - R) across, mid (L + R) up, as
// fractions of the image's width and height per unit.
constexpr double kPolarSide = 0.35, kPolarMid = 0.7;
constexpr uint32_t kTrace = 0x40FF60, kSecondTrace = 0xFF6060, kAlert = 0xFF3030;
// A transient: a 1 ms block whose peak is at least 20 dB above the
// loudest block of the 10 ms before it and reaches -30 dBFS.
constexpr size_t kTransientBlock = audio::kSampleRate / 1000;
constexpr size_t kTransientLookBack = 10;
constexpr double kTransientRise = 10.0; // 20 dB
constexpr float kTransientFloor = 0.0316f;
constexpr size_t kTransientWindow = audio::kSampleRate / 2; // marked for 500 ms

// The wave's two bands: each half the image's height.
double waveBandHalf(int H)
{
    return H / 4.0;
}
double waveBandTop(int H, int channel)
{
    return channel * H / 2.0;
}

struct SurroundLayout {
    int channels;
    uint32_t code;
    const char *stream[8]; // the speaker of each input channel, in order
};
const SurroundLayout kSurroundLayouts[] = {
    {6, 3, {"L", "R", "C", "LFE", "LS", "RS"}},
    {6, 4, {"L", "C", "R", "LS", "RS", "LFE"}},
    {6, 5, {"C", "L", "R", "LS", "RS", "LFE"}},
    {6, 6, {"L", "R", "LS", "RS", "C", "LFE"}},
    {8, 102, {"L", "R", "C", "LFE", "LSS", "RSS", "LSR", "RSR"}},
    {8, 100, {"L", "C", "R", "LSS", "RSS", "LSR", "RSR", "LFE"}},
    {8, 101, {"L", "R", "C", "LFE", "LSR", "RSR", "LSS", "RSS"}},
    {8, 103, {"L", "C", "R", "LS", "RS", "LFE", "BSL", "BSR"}},
};
// Display order: front, surround, back, low frequency last. Each slot takes
// the first of its names the layout carries.
const char *const kSlots51[6][2] = {{"L", ""}, {"C", ""}, {"R", ""}, {"LS", ""}, {"RS", ""}, {"LFE", ""}};
const char *const kSlots71[8][2] = {{"L", ""},    {"C", ""},    {"R", ""},    {"LSS", "LS"},
                                    {"RSS", "RS"}, {"LSR", "BSL"}, {"RSR", "BSR"}, {"LFE", ""}};

const SurroundLayout &surroundLayout(int channels, uint32_t code)
{
    const SurroundLayout *fallback = nullptr;
    for (const SurroundLayout &s : kSurroundLayouts) {
        if (s.channels != channels)
            continue;
        if (!fallback)
            fallback = &s; // the SMPTE order leads each group
        if (s.code == code)
            return s;
    }
    return *fallback;
}

void plot(Plane *p, int x, int y, uint32_t rgb)
{
    if (x >= 0 && y >= 0 && x < p->width && y < p->height)
        p->bgraData()[size_t(y) * p->width + x] = 0xFF000000u | rgb;
}

void vline(Plane *p, int x, int y0, int y1, uint32_t rgb)
{
    if (y0 > y1)
        std::swap(y0, y1);
    if (x < 0 || x >= p->width)
        return;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, p->height - 1);
    uint32_t *d = p->bgraData() + size_t(x);
    for (int y = y0; y <= y1; ++y)
        d[size_t(y) * size_t(p->width)] = 0xFF000000u | rgb;
}

// Bars standing on the bottom edge: column x lit from row top[x] down (a
// top at or past the height: none), the rest black. Row by row, so that
// the image is written once and in order, however tall the bars.
void drawBars(Plane *p, const std::vector<int> &top, uint32_t rgb)
{
    const int W = p->width, H = p->height;
    const uint32_t lit = 0xFF000000u | rgb, black = 0xFF000000u;
    // Four pixels per step: the compiler turns this into one compare and
    // one select per step, where a plain loop stores a pixel at a time.
    typedef int32_t Lanes __attribute__((vector_size(16)));
    constexpr int kLanes = 4;
    const Lanes litLanes = Lanes{} + int32_t(lit), blackLanes = Lanes{} + int32_t(black);
    const int highest = std::max(0, *std::min_element(top.begin(), top.end()));
    for (int y = highest; y < H; ++y) {
        uint32_t *row = p->bgraData() + size_t(y) * size_t(W);
        const Lanes rowLanes = Lanes{} + y;
        int x = 0;
        for (; x + kLanes <= W; x += kLanes) {
            Lanes tops;
            std::memcpy(&tops, &top[size_t(x)], sizeof tops);
            const Lanes on = rowLanes >= tops; // all ones where lit
            const Lanes pixels = (on & litLanes) | (~on & blackLanes);
            std::memcpy(row + x, &pixels, sizeof pixels);
        }
        for (; x < W; ++x)
            row[x] = y >= top[size_t(x)] ? lit : black;
    }
}

// An opaque black BGRA image of w x h, reusing the plane's memory: the
// images are redrawn every frame, so one pass over them is all they cost.
void clearImage(Plane *out, int w, int h)
{
    if (out->width != w || out->height != h || out->r16)
        out->resize(w, h, false);
    fillPixels(out->bgraData(), size_t(w) * h, 0xFF000000u);
}

double dbOf(uint16_t linear)
{
    return linear ? 20 * std::log10(linear / 65535.0) : -100.0;
}

std::string format(const char *f, double v)
{
    char text[32];
    std::snprintf(text, sizeof text, f, v);
    return text;
}

// Channels with a transient in the last half second.
uint32_t transients(const MeterGeometry &g)
{
    static thread_local std::vector<float> s(kTransientWindow);
    uint32_t marked = 0;
    for (const MeterBar &bar : g.bars) {
        if (bar.channel < 0)
            continue;
        audio::recentSamples(unsigned(bar.channel), s.data(), s.size());
        float history[kTransientLookBack] = {};
        for (size_t b = 0; b + kTransientBlock <= s.size(); b += kTransientBlock) {
            float peak = 0;
            for (size_t i = b; i < b + kTransientBlock; ++i)
                peak = std::max(peak, std::fabs(s[i]));
            const float before = *std::max_element(std::begin(history), std::end(history));
            if (b >= kTransientLookBack * kTransientBlock && peak >= kTransientFloor &&
                peak >= before * kTransientRise) {
                marked |= 1u << bar.channel;
                break;
            }
            std::move(std::begin(history) + 1, std::end(history), std::begin(history));
            history[kTransientLookBack - 1] = peak;
        }
    }
    return marked;
}

} // namespace

// --- Meters ----------------------------------------------------------------

int MeterGeometry::y(double db) const
{
    return int(T + (B - T) * std::clamp(topDb - db, 0.0, spanDb) / spanDb);
}

double MeterGeometry::yExact(double db) const
{
    return T + (B - T) * (topDb - db) / spanDb;
}

double MeterGeometry::dbAt(int row) const
{
    return topDb - (row - T) * spanDb / (B - T);
}

MeterGeometry meterGeometry(const Layout &l)
{
    MeterGeometry g;
    g.options = meterOptions(l.type, l.flags);
    g.loudness = l.type == DT_LOUDNESS_METERS;
    const bool surround = g.options.layoutChannels > 0;
    // Loudness: the scale's name above the bars.
    g.T = g.loudness ? kLoudnessTitleRow * l.labelScale : 8;
    g.labelRoom = kMeterLabelRoom * l.labelScale;
    // Loudness: the meters' numbers under the bars, their figures below.
    g.textScale = l.panelH >= kLoudnessLargeText ? 2 : 1;
    // Surround: each bar's speaker named below it.
    g.B = l.panelH - (g.loudness ? loudnessFoot(g.textScale) : surround ? 8.0 + g.labelRoom : 8.0);
    g.B = std::max(g.B, g.T + 16);
    g.L = kLabelMargin * l.labelScale;
    g.R = l.panelW - 4.0;
    if (g.loudness) {
        const audio::LoudnessScale scale = audio::loudnessScale();
        const bool wide = scale.wide, lkfs = scale.units == audio::LoudnessUnits::Lkfs;
        g.topDb = wide ? -5 : -14;
        g.spanDb = wide ? 54 : 27;
        g.cautionDb = lkfs ? kLkfsTarget : kLufsTarget;
        // The scale's name as the set-up lists it; the wide axis is not
        // listed, so it names only the units and the target. A level scale
        // set instead is named as it is: the bars keep the last loudness
        // axis, and the program's notice asks for a loudness scale.
        if (scale.level) {
            g.title[0] = scale.level;
        } else {
            g.title[0] = lkfs ? "LKFS -24" : "LUFS -23";
            if (!wide)
                g.title[1] = lkfs ? "US 9" : "EBU 9";
        }
        // Marks every 3 LU (6 on the wide axis) from the target, twice as
        // far apart where their labels would touch.
        g.markStep = wide ? 6 : 3;
        while (g.markStep < g.spanDb && (g.B - g.T) * g.markStep / g.spanDb < g.labelRoom)
            g.markStep *= 2;
    } else if (g.options.scale != MeterScaleKind::Dbfs) {
        // The VU scales show 40 dB below full scale, yellow from 0 VU.
        g.spanDb = 40;
        g.cautionDb = g.options.scale == MeterScaleKind::SmpteVu ? -20 : -18;
    }
    int count = g.loudness ? int(audio::kLoudnessMeters) : l.type == DT_SURROUND_METERS ? 8 : int(audio::kMaxChannels);
    if (surround)
        count = g.options.layoutChannels;
    const double slot = (g.R - g.L) / count;
    for (int i = 0; i < count; ++i) {
        MeterBar bar;
        bar.x0 = int(g.L + i * slot + slot * 0.15);
        bar.x1 = int(g.L + (i + 1) * slot - slot * 0.15);
        bar.channel = i;
        if (g.loudness) {
            bar.x0 = int(g.L + i * slot + slot * 0.08);
            bar.x1 = int(g.L + (i + 1) * slot - slot * 0.08);
            bar.name = std::to_string(i + 1);
        }
        if (surround) {
            const SurroundLayout &s = surroundLayout(count, g.options.config);
            const char *const(*slots)[2] = count == 6 ? kSlots51 : kSlots71;
            for (int k = 0; k < count; ++k)
                for (const char *name : slots[i])
                    if (*name && bar.name.empty() && std::string(s.stream[k]) == name) {
                        bar.name = name;
                        const int channel = int(g.options.offset) + k;
                        bar.channel = channel < int(audio::kMaxChannels) ? channel : -1;
                    }
        }
        g.bars.push_back(bar);
    }
    return g;
}

namespace {

// Moves labels that would touch apart, each group of touching labels
// spread evenly about the middle of their marks: every label stays, in the
// order of its marks, as near to its mark as the room allows.
void spreadLabels(const MeterGeometry &g, std::vector<MeterMark> *marks)
{
    struct Group {
        double first, last; // the first and last label's centre
        size_t from, to;    // marks [from, to)
    };
    std::vector<MeterMark> &m = *marks;
    std::sort(m.begin(), m.end(), [](const MeterMark &a, const MeterMark &b) { return a.db > b.db; });
    std::vector<Group> groups;
    for (size_t i = 0; i < m.size(); ++i) {
        const double y = g.yExact(m[i].db);
        groups.push_back({y, y, i, i + 1});
        // Merge with the group above while they touch.
        while (groups.size() > 1) {
            Group &above = groups[groups.size() - 2], &below = groups.back();
            if (below.first - above.last >= g.labelRoom)
                break;
            double sum = 0;
            for (size_t k = above.from; k < below.to; ++k)
                sum += g.yExact(m[k].db);
            const size_t n = below.to - above.from;
            const double centre = sum / double(n), half = (double(n) - 1) * g.labelRoom / 2;
            above = {centre - half, centre + half, above.from, below.to};
            groups.pop_back();
        }
    }
    for (const Group &group : groups)
        for (size_t k = group.from; k < group.to; ++k)
            m[k].labelDy = group.first + double(k - group.from) * g.labelRoom - g.yExact(m[k].db);
}

} // namespace

std::vector<MeterMark> meterMarks(const MeterGeometry &g)
{
    std::vector<MeterMark> marks;
    if (g.loudness) {
        // From the target up and down to the ends of the axis.
        const int up = int(std::floor((g.topDb - g.cautionDb) / g.markStep + 1e-9));
        const int down = int(std::floor((g.cautionDb - (g.topDb - g.spanDb)) / g.markStep + 1e-9));
        for (int k = up; k >= -down; --k) {
            const double lufs = g.cautionDb + k * g.markStep;
            marks.push_back({lufs, std::to_string(int(std::lround(lufs)))});
        }
    } else if (g.options.scale == MeterScaleKind::Dbfs) {
        // -18 and -20: 0 VU of the EBU and of the SMPTE scale.
        for (int db : {0, -6, -12, -18, -20, -30, -40, -50, -60})
            marks.push_back({double(db), std::to_string(db)});
    } else {
        const double reference = g.cautionDb;
        const int top = int(-reference);
        for (int vu : {top, 10, 6, 3, 0, -3, -6, -10, -20}) {
            if (vu > top || (vu == 10 && top < 12))
                continue;
            marks.push_back({reference + vu, vu > 0 ? "+" + std::to_string(vu) : std::to_string(vu)});
        }
    }
    spreadLabels(g, &marks);
    return marks;
}

namespace {

uint32_t dimmed(uint32_t rgb)
{
    return (rgb >> 1) & 0x7F7F7F;
}

uint32_t loudnessColour(double lufs, double target)
{
    return lufs > target + kLoudnessRedAbove ? 0xFF3030 : lufs > target ? 0xFFD020 : 0x30D040;
}

std::string loudnessText(double v, const char *f)
{
    return std::isnan(v) ? "--" : format(f, v);
}

// The notice of a display without a set-up meter, high in the panel (a
// notice over the middle third is the program's): in the bar area, in the
// largest type that fits between the scale's top line and the next mark,
// each line centred; where even the smallest type finds no room there it
// still stands whole in the bar area, broken if the panel is narrow.
void drawNoMeterNotice(const MeterGeometry &g, Plane *out)
{
    const int top = int(g.T) + kNoticeGap;
    const int bottom = std::min(int(g.B), out->height / 3);
    int fitBottom = bottom;
    for (const MeterMark &m : meterMarks(g))
        if (g.y(m.db) > top)
            fitBottom = std::min(fitBottom, g.y(m.db) - kNoticeGap);
    const int left = int(g.L) + kNoticeGap, right = int(g.R) - kNoticeGap;
    PlacedTexts texts = setLines({{"NO LOUDNESS METER SET UP", 0xFFFFFF}}, left, top, right, fitBottom, bottom);
    if (texts.empty())
        return;
    const PlacedText &last = texts.back();
    const int height = last.y + kGlyphH * last.scale - top;
    const int lower = std::max(0, fitBottom - top - height) / 2;
    for (PlacedText &t : texts) {
        const size_t first = t.text.find_first_not_of(' ');
        t.text = first == std::string::npos ? std::string() : t.text.substr(first);
        t.x = (left + right) / 2 - textWidth(t.text, t.scale) / 2;
        t.y += lower;
    }
    drawPlaced(out, texts);
}

// The loudness meters: per meter its momentary, short-term and integrated
// loudness as three bars (the one its mode reads, which the meter panel
// shows, bright; the others dimmed), and below them the five figures.
void drawLoudnessMeters(const MeterGeometry &g, Plane *out)
{
    const audio::LoudnessPanel panel = audio::loudnessFigures();
    static const char *const kRows[] = {"M", "S", "I", "LRA", "TP"};
    const int textTop = int(g.B) + kLoudnessNumberRow;
    // The larger type only where the widest figure fits a meter's column.
    const int columnW = g.bars.empty() ? 0 : g.bars[0].x1 - g.bars[0].x0;
    const int scale = textWidth("-00.0", g.textScale) < columnW ? g.textScale : 1;
    bool any = false;
    for (size_t i = 0; i < g.bars.size() && i < audio::kLoudnessMeters; ++i) {
        const audio::LoudnessFigures &f = panel.meters[i];
        if (!f.measures)
            continue;
        any = true;
        const MeterBar &bar = g.bars[i];
        const double loudness[3] = {f.momentary, f.shortTerm, f.integrated};
        const int width = bar.x1 - bar.x0, gap = width >= 12 ? 2 : 0, w = std::max(1, (width - 2 * gap) / 3);
        for (int k = 0; k < 3; ++k) {
            if (std::isnan(loudness[k]))
                continue;
            const int x0 = bar.x0 + k * (w + gap);
            for (int y = g.y(loudness[k]); y < int(g.B); ++y) {
                const uint32_t colour = loudnessColour(g.dbAt(y), g.cautionDb);
                fillRect(out, x0, y, x0 + w, y + 1, k == f.mode ? colour : dimmed(colour));
            }
        }
        const std::string figures[5] = {loudnessText(f.momentary, "%.1f"), loudnessText(f.shortTerm, "%.1f"),
                                         loudnessText(f.integrated, "%.1f"), loudnessText(f.range, "%.1f"),
                                         loudnessText(f.truePeak, "%.1f")};
        const int centre = (bar.x0 + bar.x1) / 2;
        for (int r = 0; r < 5; ++r) {
            const uint32_t colour = r == 4 && f.truePeak > kTruePeakLimit ? kAlert : 0xFFFFFF;
            drawText(out, centre - textWidth(figures[r], scale) / 2, textTop + r * kLoudnessRowH * g.textScale,
                     figures[r], colour, scale);
        }
    }
    if (!any) {
        drawNoMeterNotice(g, out);
        return;
    }
    for (int r = 0; r < 5; ++r)
        drawText(out, 2, textTop + r * kLoudnessRowH * g.textScale, kRows[r], 0xC0C0C0, scale);
}

} // namespace

void drawAudioMeters(const Layout &l, Plane *out)
{
    clearImage(out, l.panelW, l.panelH);
    const MeterGeometry g = meterGeometry(l);
    if (g.loudness) {
        drawLoudnessMeters(g, out);
        return;
    }
    const audio::Readings r = audio::readings();
    const uint32_t alerts = g.options.transient ? transients(g) : 0;
    for (size_t i = 0; i < g.bars.size(); ++i) {
        const MeterBar &bar = g.bars[i];
        const double level = bar.channel >= 0 ? dbOf(r.rms[bar.channel]) : -100.0;
        for (int y = g.y(level); y < int(g.B); ++y) {
            const double db = g.dbAt(y);
            const uint32_t colour = db > -1 ? 0xFF3030 : db > g.cautionDb ? 0xFFD020 : 0x30D040;
            fillRect(out, bar.x0, y, bar.x1, y + 1, colour);
        }
        const double peak = bar.channel >= 0 ? dbOf(r.peak[bar.channel]) : -100.0;
        fillRect(out, bar.x0, g.y(peak), bar.x1, g.y(peak) + 2, 0xFFFFFF);
        if (bar.channel >= 0 && (alerts >> bar.channel & 1))
            fillRect(out, bar.x0, 1, bar.x1, int(g.T) - 1, kAlert);
    }
}

// --- Audio scopes ----------------------------------------------------------

void spectrumColumn(const SpectrumOptions &o, int x, int W, double *f0, double *f1)
{
    auto at = [&](int c) {
        const double u = double(c) / std::max(1, W);
        return o.octave ? kLowestHz * std::pow(kNyquist / kLowestHz, u) : u * kNyquist;
    };
    *f0 = at(x);
    *f1 = at(x + 1);
}

std::string spectrumResolution(const SpectrumOptions &o)
{
    const double hz = double(audio::kSampleRate) / double(o.length);
    return format(hz >= 100 ? "%.1fHz" : "%.2fHz", hz);
}

namespace {

// The level of a magnitude as a fraction of the height from the top.
double spectrumTop(const SpectrumOptions &o, double magnitude)
{
    if (!o.logAmplitude)
        return 1.0 - std::clamp(magnitude, 0.0, 1.0);
    const double db = magnitude > 0 ? 20 * std::log10(magnitude) : -kSpectrumRangeDb;
    return std::clamp(-db / kSpectrumRangeDb, 0.0, 1.0);
}

// The bins each image column of the spectrum shows: all whose centres lie
// in the column's range, or the nearest one when the column is narrower
// than a bin. They depend only on the width, the length and the axis, so
// each drawing thread keeps those of its last spectrum.
struct ColumnBins {
    int width = 0;
    size_t length = 0;
    bool octave = false;
    std::vector<std::pair<size_t, size_t>> bins; // first and last bin per column
};

const ColumnBins &columnBins(const SpectrumOptions &o, int W)
{
    static thread_local ColumnBins c;
    if (c.width == W && c.length == o.length && c.octave == o.octave && !c.bins.empty())
        return c;
    c.width = W;
    c.length = o.length;
    c.octave = o.octave;
    c.bins.resize(size_t(W));
    const double binHz = double(audio::kSampleRate) / double(o.length);
    const size_t last = audio::transformLength(o.length) / 2; // the last bin the transform gives
    for (int x = 0; x < W; ++x) {
        double f0, f1;
        spectrumColumn(o, x, W, &f0, &f1);
        size_t k0 = size_t(std::clamp(std::ceil(f0 / binHz), 0.0, double(last)));
        const size_t k1 = size_t(std::clamp(std::ceil(f1 / binHz) - 1, 0.0, double(last)));
        if (k1 < k0)
            k0 = size_t(std::clamp(std::lround((f0 + f1) / 2 / binHz), 0L, long(last)));
        c.bins[size_t(x)] = {k0, std::max(k0, k1)};
    }
    return c;
}

void drawSpectrum(const Layout &l, int W, int H, const float *left, const float *right, Plane *out)
{
    const SpectrumOptions o = spectrumOptions(l.flags);
    static thread_local audio::Spectrum spectrum;
    static thread_local std::vector<float> mono, magnitudes[2];
    static thread_local std::vector<int> tops;
    const size_t n = o.length;
    const float *first = left + (kScopeSamples - n), *second = right + (kScopeSamples - n);
    const int traces = o.stereo ? 2 : 1;
    if (o.stereo) {
        spectrum.compute(first, n, o.window, &magnitudes[0]);
        spectrum.compute(second, n, o.window, &magnitudes[1]);
    } else {
        mono.resize(n);
        for (size_t i = 0; i < n; ++i)
            mono[i] = (first[i] + second[i]) / 2;
        spectrum.compute(mono.data(), n, o.window, &magnitudes[0]);
    }
    const ColumnBins &columns = columnBins(o, W);
    tops.resize(size_t(W));
    for (int t = 0; t < traces; ++t) {
        const std::vector<float> &m = magnitudes[t];
        int lastTop = -1;
        for (int x = 0; x < W; ++x) {
            const auto [k0, k1] = columns.bins[size_t(x)];
            float v = 0;
            for (size_t k = k0; k <= k1; ++k)
                v = std::max(v, m[k]);
            const int top = int(spectrumTop(o, v) * (H - 1));
            if (!o.stereo)
                tops[size_t(x)] = top;
            else
                vline(out, x, lastTop < 0 ? top : lastTop, top, t == 0 ? kTrace : kSecondTrace);
            lastTop = top;
        }
    }
    if (!o.stereo)
        drawBars(out, tops, kTrace);
}

void drawVectorScope(const Layout &l, int W, int H, const float *left, const float *right, Plane *out)
{
    const VectorMode mode = vectorMode(l.flags);
    for (size_t n = 0; n < kScopeSamples; ++n) {
        const double L = left[n], R = right[n];
        double x, y;
        switch (mode) {
        case VectorMode::LissajousXY:
            x = W / 2.0 + L * W / 2;
            y = H / 2.0 - R * H / 2;
            break;
        case VectorMode::Polar: {
            // A half circle from the bottom centre: mono straight up,
            // out-of-phase sound flat to the sides.
            double side = L - R, mid = L + R;
            if (mid < 0) {
                side = -side;
                mid = -mid;
            }
            x = W / 2.0 - side * kPolarSide * W;
            y = H - 1 - mid * kPolarMid * H;
            break;
        }
        case VectorMode::Lissajous:
        default:
            // Mid up, side across, left channel to the upper left.
            x = W / 2.0 + (R - L) * W / 4;
            y = H / 2.0 - (L + R) * H / 4;
            break;
        }
        plot(out, int(x), int(y), kTrace);
    }
}

void drawHistogramScope(const Layout &l, int W, int H, const float *left, const float *right, Plane *out)
{
    const HistogramOptions o = histogramOptions(l.flags);
    static thread_local std::vector<uint32_t> bins;
    bins.assign(size_t(W), 0);
    uint32_t peak = 0;
    auto count = [&](float s) {
        const double a = std::fabs(double(s));
        double x;
        // Full scale lands on the last column.
        if (o.logAmplitude) {
            if (a <= 0)
                return;
            x = (W - 1) * (1 + 20 * std::log10(a) / kHistogramRangeDb);
        } else {
            x = a * (W - 1);
        }
        if (x < -0.5)
            return;
        uint32_t &b = bins[size_t(std::min(int(std::lround(x)), W - 1))];
        peak = std::max(peak, ++b);
    };
    for (size_t n = 0; n < kHistogramSamples; ++n) {
        count(left[n]);
        count(right[n]);
    }
    if (peak == 0)
        return;
    static thread_local std::vector<int> tops;
    tops.assign(size_t(W), H);
    const double logPeak = std::log(double(peak));
    for (int x = 0; x < W; ++x) {
        const double c = bins[size_t(x)];
        if (c <= 0)
            continue;
        double h = c / peak;
        switch (o.scale) {
        case HistogramScale::Sqrt: h = std::sqrt(h); break;
        case HistogramScale::Cbrt: h = std::cbrt(h); break;
        case HistogramScale::Log: h = logPeak > 0 ? std::log(c) / logPeak : 1.0; break;
        case HistogramScale::RLog: h = logPeak > 0 ? 1.0 - std::log(c) / logPeak : 0.0; break;
        case HistogramScale::Linear: break;
        }
        tops[size_t(x)] = H - int(std::lround(h * H));
    }
    drawBars(out, tops, kTrace);
}

// The wave: each channel in its own band (first above, second below), its
// samples joined column by column into one unbroken trace; a column that
// covers several samples shows their whole swing.
void drawWave(int W, int H, const float *left, const float *right, Plane *out)
{
    const float *channel[2] = {left, right};
    const uint32_t colour[2] = {kTrace, kSecondTrace};
    for (int c = 0; c < 2; ++c) {
        const double top = waveBandTop(H, c), half = waveBandHalf(H);
        const double centre = top + half;
        auto yOf = [&](float s) { return int(std::lround(centre - std::clamp(double(s), -1.0, 1.0) * (half - 1))); };
        int last = yOf(channel[c][0]);
        for (int x = 0; x < W; ++x) {
            const size_t n0 = size_t(x) * kScopeSamples / size_t(W);
            const size_t n1 = std::max(n0 + 1, size_t(x + 1) * kScopeSamples / size_t(W));
            int lo = last, hi = last;
            for (size_t n = n0; n < n1; ++n) {
                const int y = yOf(channel[c][n]);
                lo = std::min(lo, y);
                hi = std::max(hi, y);
                last = y;
            }
            vline(out, x, lo, hi, colour[c]);
        }
    }
}

} // namespace

void drawAudioScope(const Layout &l, Plane *out)
{
    const int W = std::max(1, l.rectR - l.rectL), H = std::max(1, l.rectB - l.rectT);
    clearImage(out, W, H);
    static thread_local std::vector<float> longLeft(kHistogramSamples), longRight(kHistogramSamples);
    audio::recentPair(longLeft.data(), longRight.data(), kHistogramSamples);
    // The other scopes look at the last kScopeSamples.
    const float *left = longLeft.data() + (kHistogramSamples - kScopeSamples);
    const float *right = longRight.data() + (kHistogramSamples - kScopeSamples);
    switch (l.type) {
    case DT_AUDIO_SPECTRUM:
        drawSpectrum(l, W, H, left, right, out);
        break;
    case DT_AUDIO_VECTOR:
        drawVectorScope(l, W, H, left, right, out);
        break;
    case DT_AUDIO_PHASE: {
        double lr = 0, ll = 0, rr = 0;
        for (size_t n = 0; n < kScopeSamples; ++n) {
            lr += left[n] * right[n];
            ll += left[n] * left[n];
            rr += right[n] * right[n];
        }
        const double c = ll > 0 && rr > 0 ? lr / std::sqrt(ll * rr) : 0;
        const int x = int((c + 1) / 2 * (W - 1));
        fillRect(out, std::min(x, W / 2), H / 3, std::max(x, W / 2) + 1, 2 * H / 3, c < 0 ? 0xFF3030 : kTrace);
        break;
    }
    case DT_AUDIO_HISTOGRAM:
        drawHistogramScope(l, W, H, longLeft.data(), longRight.data(), out);
        break;
    default:
        drawWave(W, H, left, right, out);
        break;
    }
}

ScopeGrid audioScopeGrid(const Layout &l)
{
    ScopeGrid g;
    const double L = l.rectL, T = l.rectT, R = l.rectR, B = l.rectB, cx = (L + R) / 2, cy = (T + B) / 2;
    g.lines = {{L, T, R, T}, {R, T, R, B}, {R, B, L, B}, {L, B, L, T}};
    // Label boxes of the first scale's sizes, at the layout's label scale.
    const int s = l.labelScale;
    auto below = [&](const std::string &text, double x) {
        g.labels.push_back({text, {int(x) - 14 * s, int(B) + 2, int(x) + 14 * s, int(B) + 2 + 14 * s}});
    };
    // A one-letter box of the first scale's 16 pixels, from its top left.
    auto letter = [&](const char *text, int left, int top) {
        g.labels.push_back({text, {left, top, left + 16 * s, top + 14 * s}});
    };
    switch (l.type) {
    case DT_AUDIO_SPECTRUM: {
        const SpectrumOptions o = spectrumOptions(l.flags);
        const int W = std::max(1, l.rectR - l.rectL);
        auto xOf = [&](double f) {
            const double u = o.octave ? std::log(f / kLowestHz) / std::log(kNyquist / kLowestHz) : f / kNyquist;
            return L + u * W;
        };
        static const std::pair<double, const char *> kOctaves[] = {
            {31.5, "31"}, {63, "63"},  {125, "125"}, {250, "250"}, {500, "500"},
            {1000, "1k"}, {2000, "2k"}, {4000, "4k"}, {8000, "8k"},  {16000, "16k"}};
        static const std::pair<double, const char *> kLinear[] = {
            {0, "0"}, {4000, "4k"}, {8000, "8k"}, {12000, "12k"}, {16000, "16k"}, {20000, "20k"}};
        for (const auto &[f, text] : o.octave ? std::vector<std::pair<double, const char *>>(std::begin(kOctaves),
                                                                                              std::end(kOctaves))
                                              : std::vector<std::pair<double, const char *>>(std::begin(kLinear),
                                                                                              std::end(kLinear))) {
            const double x = xOf(f);
            g.lines.push_back({x, T, x, B});
            below(text, x);
        }
        const int H = std::max(1, l.rectB - l.rectT);
        for (int i = 1; i <= 4; ++i) {
            const double frac = i / 5.0;
            const double y = T + frac * (H - 1);
            g.lines.push_back({L, y, R, y});
            const std::string text =
                o.logAmplitude ? std::to_string(-int(frac * kSpectrumRangeDb)) : format("%.1f", 1.0 - frac);
            g.labels.push_back({text, {int(L) + 2, int(y) - 14 * s, int(L) + 2 + 28 * s, int(y)}});
        }
        if (o.showResolution)
            // Top right inside the plot: the row below belongs to the
            // frequency labels.
            g.labels.push_back({spectrumResolution(o), {int(R) - 2 - 60 * s, int(T) + 2, int(R) - 2, int(T) + 2 + 14 * s}});
        break;
    }
    case DT_AUDIO_VECTOR:
        switch (vectorMode(l.flags)) {
        case VectorMode::LissajousXY:
            g.lines.push_back({cx, T, cx, B});
            g.lines.push_back({L, cy, R, cy});
            letter("L", int(R) - 4 - 16 * s, int(cy) + 2);
            letter("R", int(cx) + 4, int(T) + 2);
            break;
        case VectorMode::Polar: {
            // Mono up, left only and right only at full scale.
            const double W = R - L, H = B - T, top = B - 1 - kPolarMid * H, side = kPolarSide * W;
            g.lines.push_back({L, B - 1, R, B - 1});
            g.lines.push_back({cx, B - 1, cx, top});
            g.lines.push_back({cx, B - 1, cx - side, top});
            g.lines.push_back({cx, B - 1, cx + side, top});
            letter("M", int(cx) - 8 * s, int(top) - 2 - 14 * s);
            g.labels.push_back({"L", {int(cx - side) - 16 * s, int(top) - 16 * s, int(cx - side), int(top)}});
            g.labels.push_back({"R", {int(cx + side), int(top) - 16 * s, int(cx + side) + 16 * s, int(top)}});
            break;
        }
        case VectorMode::Lissajous:
            g.lines.push_back({cx, T, cx, B});
            g.lines.push_back({L, cy, R, cy});
            g.lines.push_back({cx - (B - T) / 2, T, cx + (B - T) / 2, B});
            g.lines.push_back({cx + (B - T) / 2, T, cx - (B - T) / 2, B});
            letter("L", int(L) + 2, int(T) + 2);
            letter("R", int(R) - 2 - 16 * s, int(T) + 2);
            break;
        }
        break;
    case DT_AUDIO_HISTOGRAM: {
        const HistogramOptions o = histogramOptions(l.flags);
        const double W = R - L;
        if (o.logAmplitude) {
            for (int db : {-90, -60, -30, 0}) {
                const double x = L + W * (1 + db / kHistogramRangeDb);
                g.lines.push_back({x, T, x, B});
                below(std::to_string(db), x);
            }
        } else {
            for (double a : {0.0, 0.5, 1.0}) {
                const double x = L + a * W;
                g.lines.push_back({x, T, x, B});
                below(a == 0 ? "0" : a == 1 ? "1" : "0.5", x);
            }
        }
        break;
    }
    case DT_AUDIO_PHASE:
        g.lines.push_back({cx, T, cx, B});
        below("-1", L + 8);
        below("0", cx);
        below("+1", R - 8);
        break;
    default: {
        // The wave: a centre line per channel's band and the seam between.
        const int H = std::max(1, l.rectB - l.rectT);
        g.lines.push_back({L, cy, R, cy});
        static const char *const kNames[2] = {"L", "R"};
        for (int c = 0; c < 2; ++c) {
            const double top = T + waveBandTop(H, c), centre = top + waveBandHalf(H);
            g.lines.push_back({L, centre, R, centre});
            letter(kNames[c], int(L) + 2, int(top) + 2);
        }
        break;
    }
    }
    return g;
}

} // namespace felmar
