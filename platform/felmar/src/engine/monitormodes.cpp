#include "monitormodes.h"

#include "engine/shownpicture.h"

#include "input/stillfile.h"
#include "video/colour.h"

#include <drawflags.h>
#include <zivereraz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace felmar {

FramePtr KeyFile::at(int width, int height) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_tried || m_width != width || m_height != height) {
        m_tried = true;
        m_width = width;
        m_height = height;
        auto frame = std::make_shared<Frame>();
        // A key must line up with the picture pixel for pixel: no scaling.
        m_frame = loadStill(m_path, width, height, frame.get(), false) ? std::move(frame) : nullptr;
    }
    return m_frame;
}

namespace {

// ---- The command ----------------------------------------------------------

enum class Word { Value2, Value2High, Value2Low, Value3, Extra1, Extra2, Extra3, Index };

uint32_t maskOf(Word w)
{
    switch (w) {
    case Word::Value2:
    case Word::Value2High:
    case Word::Value2Low: return MCMD_VALID_VALUE2;
    case Word::Value3: return MCMD_VALID_VALUE3;
    case Word::Extra1: return MCMD_VALID_EXTRA1;
    case Word::Index: return MCMD_VALID_INDEX;
    default: return 0; // extra2 and extra3 have no bit of their own
    }
}

int32_t readWord(const MEDIACMD &cmd, Word w)
{
    switch (w) {
    case Word::Value2High: return int32_t(uint32_t(cmd.value2) >> 16);
    case Word::Value2Low: return cmd.value2 & 0xFFFF;
    case Word::Value3: return cmd.value3;
    case Word::Extra1: return cmd.extra1;
    case Word::Extra2: return cmd.extra2;
    case Word::Extra3: return cmd.extra3;
    case Word::Index: return cmd.index;
    default: return cmd.value2;
    }
}

// What each mode's words carry: a number in a range, or a colour.
struct NumberRule {
    int32_t mode;
    Word word;
    int32_t MonitorSettings::*field;
    int32_t lo, hi;
};
struct ColourRule {
    int32_t mode;
    Word word;
    uint32_t MonitorSettings::*field;
};

using S = MonitorSettings;
const NumberRule kNumbers[] = {
    {MDM_ZEBRA_LUMA, Word::Value2, &S::zebraLuma, 0, 10000},
    {MDM_ZEBRA_CHROMA, Word::Value2, &S::zebraChroma, 0, 10000},
    {MDM_CLIP, Word::Value2High, &S::clipHigh, 0, 1000},
    {MDM_CLIP, Word::Value2Low, &S::clipLow, 0, 1000},
    {MDM_CALIBRATE, Word::Value2, &S::brightness, 0, 4000},
    {MDM_CALIBRATE, Word::Value3, &S::contrast, 0, 4000},
    {MDM_CALIBRATE, Word::Extra1, &S::saturation, 0, 4000},
    {MDM_CALIBRATE, Word::Extra2, &S::warmth, 0, 1000},
    {MDM_CALIBRATE, Word::Extra3, &S::gamma, 0, 1000},
    {MDM_CALIBRATE, Word::Index, &S::interlaced, 0, 1},
    {MDM_FLIP_FLOP, Word::Value2, &S::flipFlop, 0, 3},
    {MDM_OPACITY, Word::Value2, &S::opacity, 0, 1000},
    {MDM_KEY_LUMA, Word::Value2, &S::keyHigh, 0, 1000},
    {MDM_KEY_LUMA, Word::Value3, &S::keyLow, 0, 1000},
    {MDM_KEY_LUMA, Word::Extra1, &S::smoothing, 0, 1000},
    {MDM_KEY_CHROMA, Word::Value3, &S::hueDiff, 0, 1000},
    {MDM_KEY_CHROMA, Word::Extra1, &S::satDiff, 0, 1000},
    {MDM_KEY_CHROMA, Word::Extra2, &S::lightness, 0, 1000},
    {MDM_KEY_DESPILL, Word::Value3, &S::keyType, 0, 3},
    {MDM_NEUTRAL, Word::Value2, &S::intensity, 0, 1000},
};
const ColourRule kColours[] = {
    {MDM_CLIP, Word::Extra1, &S::clipColour},        {MDM_FOCUS, Word::Value2, &S::focusColour},
    {MDM_KEY_CHROMA, Word::Value2, &S::keyColour},    {MDM_KEY_DESPILL, Word::Value2, &S::despillColour},
    {MDM_NEUTRAL, Word::Extra1, &S::neutralColour},
};

bool carriesFile(int32_t mode)
{
    return mode == MDM_OPACITY || mode == MDM_KEY_LUMA || mode == MDM_KEY_GREEN || mode == MDM_KEY_CHROMA || mode == MDM_KEY_DESPILL;
}

} // namespace

void takeMonitorCommand(const MEDIACMD &cmd, uint32_t textBytes, MonitorSettings *m)
{
    m->mode = cmd.value;
    m->fullRange = cmd.validMask & MDM_VALID_FULL_RANGE;
    m->invert = cmd.validMask & MDM_VALID_INVERT;
    for (const NumberRule &r : kNumbers) {
        const int32_t v = readWord(cmd, r.word);
        const uint32_t bit = maskOf(r.word);
        if (r.mode == cmd.value && (!bit || (cmd.validMask & bit)) && v >= r.lo && v <= r.hi)
            m->*r.field = v;
    }
    for (const ColourRule &r : kColours)
        if (r.mode == cmd.value && (cmd.validMask & maskOf(r.word)))
            m->*r.field = 0xFF000000u | (uint32_t(readWord(cmd, r.word)) & 0xFFFFFF);
    if (!carriesFile(cmd.value) || !(cmd.validMask & MCMD_VALID_TEXT))
        return;
    const size_t room = std::min<size_t>(textBytes, sizeof cmd.text);
    if (!room || !std::memchr(cmd.text, '\0', room)) {
        ErrOut("\nMonitor key file not taken: the path has no end within the block");
        return;
    }
    const std::string path(cmd.text);
    if (path.empty())
        m->keyFile.reset();
    else if (!m->keyFile || m->keyFile->path() != path)
        m->keyFile = std::make_shared<const KeyFile>(path);
}

// ---- The pictures -----------------------------------------------------------

namespace {

inline int code(uint16_t v)
{
    return std::min<int>(v, 1023);
}

inline uint32_t pack(int r, int g, int b)
{
    return 0xFF000000u | uint32_t(std::clamp(r, 0, 255)) << 16 | uint32_t(std::clamp(g, 0, 255)) << 8 |
           uint32_t(std::clamp(b, 0, 255));
}
inline int red(uint32_t p) { return int(p >> 16 & 255); }
inline int green(uint32_t p) { return int(p >> 8 & 255); }
inline int blue(uint32_t p) { return int(p & 255); }

// `p` over `q` at weight a (0..256 of p).
inline uint32_t mix(uint32_t p, uint32_t q, int a)
{
    auto m = [a](int x, int y) { return (x * a + y * (256 - a) + 128) >> 8; };
    return pack(m(red(p), red(q)), m(green(p), green(q)), m(blue(p), blue(q)));
}

// 8-bit grey of a studio-range luma code.
inline int grey(int y)
{
    return std::clamp(((y - 64) * 255 + 438) / 876, 0, 255);
}

std::vector<uint32_t> &rowBuffer(int which, size_t n)
{
    static thread_local std::vector<uint32_t> rows[2];
    rows[which].resize(n);
    return rows[which];
}

// The plain picture row by row, each pixel then passed through
// fn(plain, y, cb, cr, x, row).
template <typename F> void eachPixel(const ScopeSource &src, ThreadPool &pool, Plane *out, const F &fn)
{
    const Frame &f = *src.frame;
    pool.run(f.height, [&](unsigned, int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            uint32_t *o = out->bgraData() + size_t(r) * f.width;
            pictureRow(src, r, o);
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            const int lastPair = f.chromaWidth() - 1; // an odd last column takes the pair before it
            for (int x = 0; x < f.width; ++x) {
                const int c = std::min(x / 2, lastPair);
                o[x] = fn(o[x], code(y[x]), code(cb[c]), code(cr[c]), x, r);
            }
        }
    });
}

// Modes 1-4: one channel as grey.
void channelOnly(const ScopeSource &src, ThreadPool &pool, int32_t mode, Plane *out)
{
    eachPixel(src, pool, out, [mode](uint32_t p, int y, int, int, int, int) {
        const int v = mode == MDM_LUMA ? grey(y) : mode == MDM_RED ? red(p) : mode == MDM_GREEN ? green(p) : blue(p);
        return pack(v, v, v);
    });
}

// Zebra: diagonal black stripes over the pixels past the level, luma
// stripes falling to the right and chroma ones to the left.
inline bool stripe(int x, int r, bool luma)
{
    return luma ? ((x + r) / 4) % 2 != 0 : (((x - r) % 8 + 8) % 8) >= 4;
}

// The pixels past the zebra's level (255), the others 0.
void zebraMask(const ScopeSource &src, const MonitorSettings &m, ThreadPool &pool, bool luma, uint8_t *mask)
{
    // Luma in percent of 64..940; chroma in percent of the full excursion.
    const double lumaLevel = 64 + m.zebraLuma * 876.0 / 10000;
    const double chromaLevel = m.zebraChroma * 448.0 / 10000;
    const double chromaLevel2 = chromaLevel * chromaLevel;
    const Frame &f = *src.frame;
    pool.run(f.height, [&](unsigned, int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            const int lastPair = f.chromaWidth() - 1; // an odd last column takes the pair before it
            uint8_t *o = mask + size_t(r) * f.width;
            for (int x = 0; x < f.width; ++x) {
                const int c = std::min(x / 2, lastPair);
                const double u = code(cb[c]) - 512, v = code(cr[c]) - 512;
                const bool past = luma ? code(y[x]) > lumaLevel : u * u + v * v > chromaLevel2;
                o[x] = past ? 255 : 0;
            }
        }
    });
}

// Clipping: luma above the high or below the low limit (fractions of the
// code range, 0.0625 being black's 64 of 1024) in the clip colour.
void clipping(const ScopeSource &src, const MonitorSettings &m, ThreadPool &pool, Plane *out)
{
    const int64_t high = int64_t(m.clipHigh) * 1024, low = int64_t(m.clipLow) * 1024;
    const uint32_t colour = m.clipColour | 0xFF000000u;
    eachPixel(src, pool, out, [&](uint32_t p, int y, int, int, int, int) {
        const int64_t at = int64_t(y) * 1000;
        return at > high || at < low ? colour : p;
    });
}

// A per-code colour table, for the modes that colour by luma alone.
using CodeColours = std::array<uint32_t, 1024>;

void byCode(const ScopeSource &src, ThreadPool &pool, const CodeColours &table, Plane *out)
{
    eachPixel(src, pool, out, [&](uint32_t, int y, int, int, int, int) { return table[size_t(y)]; });
}

CodeColours falseColours()
{
    CodeColours t;
    for (int v = 0; v < 1024; ++v)
        t[size_t(v)] = pack(v > 700 ? 255 : v * 255 / 1023, v > 400 && v < 800 ? 200 : 40, v < 200 ? 255 : 0);
    return t;
}

// HDR false colour: the light a pixel's luma makes on a display of the
// input's transfer, in bands of cd/m2; the middle band keeps the grey.
CodeColours hdrFalseColours(int32_t transfer)
{
    struct Band {
        double below;
        uint32_t colour; // 0: the picture's grey
    };
    static const Band kBands[] = {{0.1, 0xFF800080}, {1, 0xFF0000FF}, {10, 0xFF008080}, {100, 0},
                                  {203, 0xFF00C000}, {1000, 0xFFFFFF00}, {4000, 0xFFFF8000}, {1e300, 0xFFFF0000}};
    const double peak = transfer == kTransferHlg ? 1000 : 100;
    CodeColours t;
    for (int v = 0; v < 1024; ++v) {
        const double nits = toLinear(transfer, (v - 64) / 876.0) * peak;
        const Band *b = kBands;
        while (nits >= b->below)
            ++b;
        const int g = grey(v);
        t[size_t(v)] = b->colour ? b->colour : pack(g, g, g);
    }
    return t;
}

// Neutral: pixels whose chroma lies within intensity x 10 % of grey in the
// mode's colour.
void neutral(const ScopeSource &src, const MonitorSettings &m, ThreadPool &pool, Plane *out)
{
    const double limit = m.intensity / 1000.0 * 0.1 * 448;
    const double limit2 = limit * limit;
    const uint32_t colour = m.neutralColour | 0xFF000000u;
    eachPixel(src, pool, out, [&](uint32_t p, int, int cb, int cr, int, int) {
        const double u = cb - 512, v = cr - 512;
        return (u * u + v * v <= limit2) != m.invert ? colour : p;
    });
}

// Calibrate: contrast about mid grey, brightness as a gain, saturation
// about the pixel's luma, warmth towards red, then a gamma (0.5 leaves the
// picture, lower darkens, higher lightens). Interlaced shows the first
// field's lines twice, as a field-at-a-time display does.
void calibrate(const ScopeSource &src, const MonitorSettings &m, ThreadPool &pool, Plane *out)
{
    const float contrast = m.contrast / 1000.0f, brightness = m.brightness / 1000.0f;
    const float saturation = m.saturation / 1000.0f, warmth = m.warmth / 1000.0f;
    const double exponent = std::pow(2.0, 1.0 - 2.0 * m.gamma / 1000.0);
    constexpr int kSteps = 4096;
    std::vector<uint8_t> curve(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i)
        curve[size_t(i)] = uint8_t(std::lround(255 * std::pow(double(i) / kSteps, exponent)));
    const LumaWeights w = weightsOf(src.matrix);
    const float kr = float(w.kr), kg = float(w.kg), kb = float(w.kb);
    auto shape = [&](float v) { return curve[size_t(std::clamp(v, 0.0f, 1.0f) * kSteps + 0.5f)]; };
    eachPixel(src, pool, out, [&](uint32_t p, int, int, int, int, int) {
        float c[3] = {red(p) / 255.0f, green(p) / 255.0f, blue(p) / 255.0f};
        for (float &v : c)
            v = ((v - 0.5f) * contrast + 0.5f) * brightness;
        const float y = kr * c[0] + kg * c[1] + kb * c[2];
        for (float &v : c)
            v = y + (v - y) * saturation;
        c[0] *= 1 + 0.2f * warmth;
        c[2] *= 1 - 0.2f * warmth;
        return pack(shape(c[0]), shape(c[1]), shape(c[2]));
    });
    if (!m.interlaced)
        return;
    const Frame &f = *src.frame;
    pool.run(f.height / 2, [&](unsigned, int h0, int h1) {
        for (int h = h0; h < h1; ++h)
            std::copy_n(out->bgraData() + size_t(2 * h) * f.width, f.width,
                        out->bgraData() + size_t(2 * h + 1) * f.width);
    });
}

// Flip turns the picture upside down, flop mirrors it left to right.
void flipFlop(const ScopeSource &src, const MonitorSettings &m, ThreadPool &pool, Plane *out)
{
    const Frame &f = *src.frame;
    const bool flip = m.flipFlop & 1, flop = m.flipFlop & 2;
    pool.run(f.height, [&](unsigned, int r0, int r1) {
        std::vector<uint32_t> &row = rowBuffer(0, size_t(f.width));
        for (int r = r0; r < r1; ++r) {
            pictureRow(src, flip ? f.height - 1 - r : r, row.data());
            uint32_t *o = out->bgraData() + size_t(r) * f.width;
            if (flop)
                std::reverse_copy(row.begin(), row.end(), o);
            else
                std::copy(row.begin(), row.end(), o);
        }
    });
}

// ---- Edges ---------------------------------------------------------------------

// Gradients of an 8-bit luma plane (the 10-bit codes' upper bits).
struct EdgePlanes {
    int w = 0, h = 0;
    std::vector<uint8_t> luma, smooth, thin, dir;
    std::vector<uint16_t> magnitude;
};

void lumaPlane(const Frame &f, ThreadPool &pool, EdgePlanes *e)
{
    e->w = f.width;
    e->h = f.height;
    e->luma.resize(size_t(f.width) * f.height);
    pool.run(f.height, [&](unsigned, int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const uint16_t *y = f.row(r);
            uint8_t *o = e->luma.data() + size_t(r) * f.width;
            for (int x = 0; x < f.width; ++x)
                o[x] = uint8_t(code(y[x]) >> 2);
        }
    });
}

// The 5 x 5 Gaussian of sigma 1.4 that thin-edge detection smooths with;
// the two outer rows and columns stay as they are.
void gaussian(ThreadPool &pool, EdgePlanes *e)
{
    // Weights by ring: corners 2; 4 beside them; 5 at the edge middles;
    // 9 the inner corners; 12 beside the centre; 15 the centre (sum 159).
    const int w = e->w, h = e->h;
    e->smooth = e->luma;
    if (w < 5 || h < 5)
        return;
    pool.run(h - 4, [&](unsigned, int j0, int j1) {
        for (int r = j0 + 2; r < j1 + 2; ++r) {
            const uint8_t *a = e->luma.data() + size_t(r - 2) * w, *b = a + w, *c = b + w, *d = c + w, *f = d + w;
            uint8_t *o = e->smooth.data() + size_t(r) * w;
            for (int x = 2; x < w - 2; ++x) {
                const int sum = 2 * (a[x - 2] + a[x + 2] + f[x - 2] + f[x + 2]) +
                                4 * (a[x - 1] + a[x + 1] + f[x - 1] + f[x + 1] + b[x - 2] + b[x + 2] + d[x - 2] +
                                     d[x + 2]) +
                                5 * (a[x] + f[x] + c[x - 2] + c[x + 2]) + 9 * (b[x - 1] + b[x + 1] + d[x - 1] + d[x + 1]) +
                                12 * (b[x] + d[x] + c[x - 1] + c[x + 1]) + 15 * c[x];
                o[x] = uint8_t(sum / 159);
            }
        }
    });
}

enum Direction : uint8_t { kRising, kAcross, kFalling, kUpright };

// The gradient's direction rounded to 45 degrees (tan(pi/8) and
// tan(3pi/8) in 16-bit fixed point).
Direction directionOf(int gx, int gy)
{
    if (gx) {
        if (gx < 0)
            gx = -gx, gy = -gy;
        const int64_t y = int64_t(gy) * 65536, t1 = 27146LL * gx, t3 = 158218LL * gx;
        if (y > -t3 && y < -t1)
            return kRising;
        if (y > -t1 && y < t1)
            return kAcross;
        if (y > t1 && y < t3)
            return kFalling;
    }
    return kUpright;
}

// Canny's thin edges: Sobel on the smoothed luma, then the local maxima
// along the gradient.
void thinEdges(ThreadPool &pool, EdgePlanes *e)
{
    const int w = e->w, h = e->h;
    e->magnitude.assign(size_t(w) * h, 0);
    e->dir.assign(size_t(w) * h, kRising);
    e->thin.assign(size_t(w) * h, 0);
    if (w < 3 || h < 3)
        return;
    const uint8_t *s = e->smooth.data();
    pool.run(h - 2, [&](unsigned, int j0, int j1) {
        for (int r = j0 + 1; r < j1 + 1; ++r)
            for (int x = 1; x < w - 1; ++x) {
                const uint8_t *a = s + size_t(r - 1) * w + x, *b = s + size_t(r) * w + x, *c = s + size_t(r + 1) * w + x;
                const int gx = -a[-1] + a[1] - 2 * b[-1] + 2 * b[1] - c[-1] + c[1];
                const int gy = -a[-1] + c[-1] - 2 * a[0] + 2 * c[0] - a[1] + c[1];
                e->magnitude[size_t(r) * w + x] = uint16_t(std::abs(gx) + std::abs(gy));
                e->dir[size_t(r) * w + x] = directionOf(gx, gy);
            }
    });
    pool.run(h - 2, [&](unsigned, int j0, int j1) {
        for (int r = j0 + 1; r < j1 + 1; ++r)
            for (int x = 1; x < w - 1; ++x) {
                const size_t i = size_t(r) * w + x;
                const int m = e->magnitude[i];
                auto at = [&](int dy, int dx) { return int(e->magnitude[i + size_t(dy * w + dx)]); };
                // Strictly above the neighbour before it along the gradient
                // and at least the one after: a step between two pixels
                // gives them equal maxima, and the first of the pair marks
                // it (with both strict, neither would).
                bool peak = false;
                switch (e->dir[i]) {
                case kRising: peak = m > at(1, -1) && m >= at(-1, 1); break;
                case kFalling: peak = m > at(-1, -1) && m >= at(1, 1); break;
                case kAcross: peak = m > at(0, -1) && m >= at(0, 1); break;
                default: peak = m > at(-1, 0) && m >= at(1, 0); break;
                }
                if (peak)
                    e->thin[i] = uint8_t(std::min(m, 255));
            }
    });
}

// The double threshold (8-bit 20 and 50) on the thin edges: a strong
// pixel is an edge, a weak one only beside a strong one.
inline bool isEdge(const EdgePlanes &e, int x, int r)
{
    constexpr int kLow = 20, kHigh = 50;
    const size_t i = size_t(r) * e.w + x;
    const int v = e.thin[i];
    if (v > kHigh)
        return true;
    if (v <= kLow || x == 0 || x == e.w - 1 || r == 0 || r == e.h - 1)
        return false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((dy || dx) && e.thin[i + size_t(dy * e.w + dx)] > kHigh)
                return true;
    return false;
}

EdgePlanes &edgePlanes()
{
    static thread_local EdgePlanes e;
    return e;
}

// Focus assist's thin edges of the luma (255), the other pixels 0.
void focusMask(const ScopeSource &src, ThreadPool &pool, uint8_t *mask)
{
    EdgePlanes &e = edgePlanes();
    lumaPlane(*src.frame, pool, &e);
    gaussian(pool, &e);
    thinEdges(pool, &e);
    pool.run(e.h, [&](unsigned, int r0, int r1) {
        for (int r = r0; r < r1; ++r)
            for (int x = 0; x < e.w; ++x)
                mask[size_t(r) * e.w + x] = isEdge(e, x, r) ? 255 : 0;
    });
}

// Edge difference: the Sobel gradient's size of the luma as grey, the
// frame's edges repeated outwards.
void edgeDifference(const ScopeSource &src, ThreadPool &pool, Plane *out)
{
    EdgePlanes &e = edgePlanes();
    lumaPlane(*src.frame, pool, &e);
    const int w = e.w, h = e.h;
    pool.run(h, [&](unsigned, int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const uint8_t *a = e.luma.data() + size_t(std::max(r - 1, 0)) * w, *b = e.luma.data() + size_t(r) * w,
                          *c = e.luma.data() + size_t(std::min(r + 1, h - 1)) * w;
            uint32_t *o = out->bgraData() + size_t(r) * w;
            for (int x = 0; x < w; ++x) {
                const int l = std::max(x - 1, 0), rr = std::min(x + 1, w - 1);
                const int gx = -a[l] + a[rr] - 2 * b[l] + 2 * b[rr] - c[l] + c[rr];
                const int gy = -a[l] + c[l] - 2 * a[x] + 2 * c[x] - a[rr] + c[rr];
                const int v = int(std::min(255.0, std::sqrt(double(gx * gx + gy * gy))));
                o[x] = pack(v, v, v);
            }
        }
    });
}

// ---- Keys ------------------------------------------------------------------------

struct Hsl {
    float h, s, l; // degrees, 0..1, 0..1
};

Hsl hslOf(int r, int g, int b)
{
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hsl o{0, 0, float(mx + mn) / 510.0f};
    if (mx == mn)
        return o;
    const float d = float(mx - mn);
    o.s = d / float(255 - std::abs(mx + mn - 255));
    float h = mx == r ? float(g - b) / d : mx == g ? 2 + float(b - r) / d : 4 + float(r - g) / d;
    if (h < 0)
        h += 6;
    o.h = h * 60;
    return o;
}

// The simple chroma key: a pixel is keyed when its hue lies within hue
// diff x 36 degrees (a tenth of the hue circle) of the key colour's, and
// its saturation and lightness within sat diff and lightness of the key
// colour's.
struct ChromaKey {
    Hsl key;
    float hue, sat, light;
    ChromaKey(uint32_t colour, int32_t hueDiff, int32_t satDiff, int32_t lightness)
        : key(hslOf(red(colour), green(colour), blue(colour))), hue(hueDiff * 0.036f), sat(satDiff / 1000.0f),
          light(lightness / 1000.0f) {}
    bool keyed(uint32_t p) const
    {
        const Hsl c = hslOf(red(p), green(p), blue(p));
        if (std::fabs(c.l - key.l) > light || std::fabs(c.s - key.s) > sat)
            return false;
        const float dh = std::fabs(c.h - key.h);
        return std::min(dh, 360 - dh) <= hue;
    }
};

// Despill: the spill channel (green or blue, the key colour's stronger)
// limited by the other two: basic to their mean, primatte to the larger,
// ultimatte to the smaller.
uint32_t despill(uint32_t p, bool blueSpill, int keyType)
{
    int c[3] = {red(p), green(p), blue(p)};
    const int s = blueSpill ? 2 : 1, a = 0, b = blueSpill ? 1 : 2;
    const int limit = keyType == 1 ? std::max(c[a], c[b]) : keyType == 2 ? std::min(c[a], c[b]) : (c[a] + c[b]) / 2;
    c[s] = std::min(c[s], limit);
    return pack(c[0], c[1], c[2]);
}

// The picture over what lies behind it (the key or overlay still, or black
// when no file is named) at the weight alpha(pixel, luma) gives (0..256 of
// the picture), which may also change the pixel.
template <typename Alpha>
void overBehind(const ScopeSource &src, const Frame *back, ThreadPool &pool, Plane *out, const Alpha &alpha)
{
    const Frame &f = *src.frame;
    ScopeSource backSrc = src;
    backSrc.frame = back;
    pool.run(f.height, [&](unsigned, int r0, int r1) {
        std::vector<uint32_t> &behind = rowBuffer(1, size_t(f.width));
        for (int r = r0; r < r1; ++r) {
            uint32_t *o = out->bgraData() + size_t(r) * f.width;
            pictureRow(src, r, o);
            if (back)
                pictureRow(backSrc, r, behind.data());
            const uint16_t *y = f.row(r);
            for (int x = 0; x < f.width; ++x) {
                const int a = alpha(o[x], code(y[x]));
                if (a < 256)
                    o[x] = mix(o[x], back ? behind[size_t(x)] : 0xFF000000u, a);
            }
        }
    });
}

// Luma key weights per code: keyed between the limits, a soft edge of
// smoothing x 0.1 of the code range on both sides.
std::array<int16_t, 1024> lumaKeyWeights(const MonitorSettings &m)
{
    const double low = m.keyLow / 1000.0 * 1024, high = m.keyHigh / 1000.0 * 1024;
    const double soft = m.smoothing / 1000.0 * 0.1 * 1024;
    std::array<int16_t, 1024> w;
    for (int v = 0; v < 1024; ++v) {
        int a = 256;
        if (v >= low && v <= high)
            a = 0;
        else if (soft > 0 && v < low && v > low - soft)
            a = int((low - v) / soft * 256);
        else if (soft > 0 && v > high && v < high + soft)
            a = int((v - high) / soft * 256);
        w[size_t(v)] = int16_t(a);
    }
    return w;
}

// The key modes; false (plain picture) when the named file cannot be used.
bool keyed(const ScopeSource &src, const MonitorSettings &m, ThreadPool &pool, Plane *out)
{
    const Frame &f = *src.frame;
    FramePtr back;
    if (m.keyFile && !(back = m.keyFile->at(f.width, f.height)))
        return false;
    const Frame *behind = back.get();
    // Invert lets through what the key would keep, and keeps what it
    // would let through.
    const bool invert = m.invert;
    auto weigh = [invert](int a) { return invert ? 256 - a : a; };
    switch (m.mode) {
    case MDM_OPACITY: {
        const int a = 256 - int(std::lround(m.opacity * 256 / 1000.0));
        overBehind(src, behind, pool, out, [a = weigh(a)](uint32_t &, int) { return a; });
        break;
    }
    case MDM_KEY_LUMA: {
        const std::array<int16_t, 1024> w = lumaKeyWeights(m);
        overBehind(src, behind, pool, out, [&](uint32_t &, int y) { return weigh(w[size_t(y)]); });
        break;
    }
    case MDM_KEY_DESPILL: {
        const ChromaKey chroma(m.despillColour, 500, 500, 500);
        const bool blueSpill = blue(m.despillColour) > green(m.despillColour);
        const int type = m.keyType;
        overBehind(src, behind, pool, out, [&](uint32_t &p, int) {
            const bool k = chroma.keyed(p);
            if (type == 3) {
                p = k != invert ? 0xFF000000u : 0xFFFFFFFFu; // the key's mask
                return 256;
            }
            p = despill(p, blueSpill, type);
            return weigh(k ? 0 : 256);
        });
        break;
    }
    default: {
        const ChromaKey chroma = m.mode == MDM_KEY_GREEN ? ChromaKey(0xFF00B140, 500, 500, 500)
                                                         : ChromaKey(m.keyColour, m.hueDiff, m.satDiff, m.lightness);
        overBehind(src, behind, pool, out, [&](uint32_t &p, int) { return weigh(chroma.keyed(p) ? 0 : 256); });
        break;
    }
    }
    return true;
}

// Full Range off: the mode's picture at legal levels, 0-255 taken into
// 16-235 (the plain picture, mode off, is left as it is).
void toLegalLevels(ThreadPool &pool, Plane *out)
{
    static const std::array<uint8_t, 256> legal = [] {
        std::array<uint8_t, 256> t{};
        for (int v = 0; v < 256; ++v)
            t[size_t(v)] = uint8_t(16 + (v * 219 + 127) / 255);
        return t;
    }();
    const int w = out->width;
    pool.run(out->height, [&](unsigned, int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            uint32_t *o = out->bgraData() + size_t(r) * w;
            for (int x = 0; x < w; ++x)
                o[x] = pack(legal[size_t(red(o[x]))], legal[size_t(green(o[x]))], legal[size_t(blue(o[x]))]);
        }
    });
}

bool modePicture(const ScopeSource &src, const MonitorSettings &m, ThreadPool &pool, Plane *out)
{
    switch (m.mode) {
    case MDM_LUMA:
    case MDM_RED:
    case MDM_GREEN:
    case MDM_BLUE: channelOnly(src, pool, m.mode, out); return true;
    case MDM_CLIP: clipping(src, m, pool, out); return true;
    case MDM_EDGE_DIFFERENCE: edgeDifference(src, pool, out); return true;
    case MDM_CALIBRATE: calibrate(src, m, pool, out); return true;
    case MDM_HDR_FALSE_COLOR: byCode(src, pool, hdrFalseColours(src.transfer), out); return true;
    case MDM_FLIP_FLOP: flipFlop(src, m, pool, out); return true;
    case MDM_ALPHA: {
        // The input carries no key channel: every pixel is opaque.
        std::fill_n(out->bgraData(), size_t(out->width) * out->height, 0xFFFFFFFFu);
        return true;
    }
    case MDM_OPACITY:
    case MDM_KEY_LUMA:
    case MDM_KEY_GREEN:
    case MDM_KEY_CHROMA:
    case MDM_KEY_DESPILL: return keyed(src, m, pool, out);
    case MDM_FALSE_COLOR: {
        static const CodeColours table = falseColours();
        byCode(src, pool, table, out);
        return true;
    }
    case MDM_NEUTRAL: neutral(src, m, pool, out); return true;
    default: return false;
    }
}

// The modes that mark pixels over the plain picture: the marks are drawn
// at the size the picture is shown at, so that a stripe or an edge stays
// as wide as it is meant to be, whatever the picture is shrunk by.
bool marksPixels(int32_t mode)
{
    return mode == MDM_ZEBRA_LUMA || mode == MDM_ZEBRA_CHROMA || mode == MDM_FOCUS;
}

struct MarkScratch {
    Plane full;
    std::vector<uint8_t> mask, shown;
};

MarkScratch &markScratch()
{
    static thread_local MarkScratch s;
    return s;
}

// An 8 x 8 ordered dither's order: a shown pixel that the edges cover by
// the share c (0..255) is marked at c of the places. A thin edge covers
// the few shares a shrink of about 4 gives (57 of 255 at 4.5); 64 steps
// mark those within a step of a sixty-fourth, where 16 overshot by a tenth.
constexpr uint8_t kDither[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21}};

// Whether the dither marks a pixel the edges cover by `cover` (0..255).
inline bool dithered(int cover, int x, int r)
{
    return cover > kDither[r & 7][x & 7] * 4 + 2;
}

// The plain picture at the out plane's size with the mode's marks over it.
// A shown pixel is marked when the marks cover half of its area (zebra),
// or by the share the edges cover of it (focus assist): a thin edge
// marked wherever it touched a shown pixel would grow as the panel
// shrinks, and one marked at half cover would vanish; dithered, the edges
// keep their share of the picture at every size and show as dotted lines.
void markedPicture(const ScopeSource &src, const MonitorSettings &m, ThreadPool &pool, Plane *out)
{
    const Frame &f = *src.frame;
    const bool shrunk = out->width != f.width || out->height != f.height;
    MarkScratch &s = markScratch();
    if (shrunk)
        shrinkPicture(src, pool, out);
    else
        pool.run(f.height, [&](unsigned, int r0, int r1) {
            for (int r = r0; r < r1; ++r)
                pictureRow(src, r, out->bgraData() + size_t(r) * f.width);
        });
    s.mask.resize(size_t(f.width) * f.height);
    if (m.mode == MDM_FOCUS)
        focusMask(src, pool, s.mask.data());
    else
        zebraMask(src, m, pool, m.mode == MDM_ZEBRA_LUMA, s.mask.data());
    const int w = out->width, h = out->height;
    const uint8_t *shown = s.mask.data();
    if (shrunk) {
        s.shown.resize(size_t(w) * h);
        shrinkBytes(s.mask.data(), f.width, f.height, 1, pool, s.shown.data(), w, h);
        shown = s.shown.data();
    }
    const bool focus = m.mode == MDM_FOCUS, luma = m.mode == MDM_ZEBRA_LUMA;
    const uint32_t colour = m.focusColour | 0xFF000000u;
    pool.run(h, [&](unsigned, int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const uint8_t *k = shown + size_t(r) * w;
            uint32_t *o = out->bgraData() + size_t(r) * w;
            for (int x = 0; x < w; ++x) {
                if (focus ? dithered(k[x], x, r) : k[x] >= 128 && stripe(x, r, luma))
                    o[x] = focus ? colour : 0xFF000000u;
            }
        }
    });
}

} // namespace

bool drawMonitorPicture(const ScopeSource &src, const MonitorSettings &m, ThreadPool &pool, Plane *out)
{
    const Frame &f = *src.frame;
    if (f.width < 2 || f.height < 1 || out->width < 1 || out->height < 1 || out->width > f.width ||
        out->height > f.height || out->r16)
        return false;
    if (marksPixels(m.mode)) {
        markedPicture(src, m, pool, out);
    } else if (out->width == f.width && out->height == f.height) {
        if (!modePicture(src, m, pool, out))
            return false;
    } else {
        // The mode's picture at the raster, then shrunk as the plain one is.
        Plane &full = markScratch().full;
        if (full.width != f.width || full.height != f.height || full.r16)
            full.resize(f.width, f.height, false);
        if (!modePicture(src, m, pool, &full))
            return false;
        shrinkBytes(full.data.data(), f.width, f.height, 4, pool, out->data.data(), out->width, out->height);
    }
    if (!m.fullRange)
        toLegalLevels(pool, out);
    return true;
}

} // namespace felmar
