#include "engine/gamutbars.h"

#include "engine/glyphs.h"
#include "engine/scopes.h"
#include "engine/videoscope.h"
#include "engine/scopetables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace felmar {

const char *gamutBarName(int bar)
{
    static const char *const kNames[kGamutBars] = {"R+", "R-", "G+", "G-", "B+", "B-"};
    return bar >= 0 && bar < kGamutBars ? kNames[bar] : "";
}

double GamutGeometry::y(double share) const
{
    const double s = std::clamp(share, 0.0, 1.0);
    return bottom - (bottom - top) * std::log10(1 + 999 * s) / 3;
}

GamutGeometry gamutGeometry(int width, int height, int labelScale)
{
    GamutGeometry g;
    constexpr int kRight = 8;
    const int scaleMargin = 44 * labelScale;
    // Above the scale: half its top label and the shares written over the bars.
    g.top = 17 + 7 * labelScale;
    g.bottom = std::max(g.top + 10, height - 6 - 16 * labelScale);
    // Three channel groups, each an above and a below bar.
    const double group = std::max(6.0, double(width - scaleMargin - kRight) / 3);
    for (int c = 0; c < 3; ++c) {
        const double x0 = scaleMargin + c * group, bar = group * 0.34, gap = group * 0.08;
        const double first = x0 + (group - 2 * bar - gap) / 2;
        for (int k = 0; k < 2; ++k) {
            const double l = first + k * (bar + gap);
            g.left[2 * c + k] = int(std::lround(l));
            g.right[2 * c + k] = int(std::lround(l + bar));
        }
    }
    return g;
}

std::string gamutShareText(double share)
{
    char text[16];
    const double percent = std::clamp(share, 0.0, 1.0) * 100;
    std::snprintf(text, sizeof text, percent < 10 ? "%.2f%%" : "%.1f%%", percent);
    return text;
}

void drawGamutBars(const double share[kGamutBars], int width, int height, Plane *out, int labelScale)
{
    if (out->width != width || out->height != height || out->r16)
        out->resize(width, height, false);
    std::fill(out->bgraData(), out->bgraData() + size_t(width) * height, 0xFF000000u);
    const GamutGeometry g = gamutGeometry(width, height, labelScale);
    // Above range in the channel's colour, below range darker.
    static const uint32_t kColours[kGamutBars] = {0xFFE83030u, 0xFF902020u, 0xFF30D040u,
                                                  0xFF208028u, 0xFF4060FFu, 0xFF283CA0u};
    for (int b = 0; b < kGamutBars; ++b) {
        const int top = std::clamp(int(std::lround(g.y(share[b]))), 0, height);
        const int l = std::clamp(g.left[b], 0, width), r = std::clamp(g.right[b], 0, width);
        for (int y = top; y < std::min(g.bottom, height); ++y)
            std::fill(out->bgraData() + size_t(y) * width + l, out->bgraData() + size_t(y) * width + r, kColours[b]);
        // Twice the font's size where the panel has room for it.
        const int scale = width >= 480 && height >= 240 ? 2 : 1;
        const std::string text = gamutShareText(share[b]);
        const int cx = (g.left[b] + g.right[b]) / 2;
        drawText(out, cx - textWidth(text, scale) / 2, g.top - 4 - kGlyphH * scale, text,
                 share[b] > 0 ? 0xFFFFFF : 0x909090, scale);
    }
}

namespace {

// R', G' or B' is its pixel's luma part plus a chroma part; the luma part
// rises with the luma code, so for each chroma part the codes out of
// range are those below one code and from another on. Beyond half a
// percent: rounding of legal colours stays in.
constexpr int32_t kAbove = 4096 + 20, kBelow = -20;

// One channel's limits for a chroma part, as the counting compares them:
// a luma code is above range where it is greater than `above` and below
// range where its negative is greater than `below`. Both tests are then
// "greater than", so that one compare over a pixel pair's two lanes makes
// one pixel's above test and the other's below test.
struct Limits {
    int16_t above, below;
    void count(int luma, uint32_t *aboveCount, uint32_t *belowCount) const
    {
        *aboveCount += luma > above;
        *belowCount += -luma > below;
    }
};

class GamutLimits {
public:
    explicit GamutLimits(Matrix m)
    {
        const RgbTables &t = tablesOf<RgbReader>(m).t;
        const auto [gbLo, gbHi] = std::minmax_element(t.gCb, t.gCb + 1024);
        const auto [grLo, grHi] = std::minmax_element(t.gCr, t.gCr + 1024);
        auto limits = [&](int32_t part) {
            const int32_t *y = t.y;
            const auto above = std::upper_bound(y, y + 1024, kAbove - part) - y,
                       below = std::lower_bound(y, y + 1024, kBelow - part) - y;
            return Limits{int16_t(above - 1), int16_t(-below)};
        };
        // G' rests on both codes: its limits per sum of the two parts, found
        // through the index each code adds.
        m_green.resize(size_t(*gbHi - *gbLo + *grHi - *grLo + 1));
        for (size_t i = 0; i < m_green.size(); ++i)
            m_green[i] = limits(*gbLo + *grLo + int32_t(i));
        for (int c = 0; c < 1024; ++c) {
            m_cr[c] = {limits(t.rCr[c]), t.gCr[c] - *grLo};
            m_cb[c] = {limits(t.bCb[c]), t.gCb[c] - *gbLo};
        }
    }
    // Per chroma code: R' (of a Cr code) or B' (of a Cb code) limits, and
    // the code's index into G' limits; one load gives both.
    struct Code {
        Limits own;
        int32_t green;
    };
    const Code &cb(int code) const { return m_cb[code]; }
    const Code &cr(int code) const { return m_cr[code]; }
    const Limits &green(const Code &cb, const Code &cr) const { return m_green[size_t(cb.green + cr.green)]; }

private:
    Code m_cb[1024], m_cr[1024];
    std::vector<Limits> m_green;
};

const GamutLimits &limitsOf(Matrix m)
{
    static const GamutLimits limits[3] = {GamutLimits(Matrix::Bt601), GamutLimits(Matrix::Bt709),
                                          GamutLimits(Matrix::Bt2020)};
    return limits[std::clamp(int(m), 0, 2)];
}

// A row's pixels counted against their pairs' limits, eight lanes (four
// pairs) a step: the lumas as they stand and with each pair's two swapped,
// the second of each pair negated, so that every lane's compare with its
// pair's [above, below] is one of the six tests.
class RowCounter {
public:
    RowCounter(const GamutLimits &limits, const Frame &f, int left, int right)
        : m_limits(limits), m_left(left), m_right(right), m_lastChroma(f.chromaWidth() - 1)
    {
    }

    void countRow(const uint16_t *y, const uint16_t *cb, const uint16_t *cr)
    {
        int x = m_left;
        if (x < m_right && (x & 1))
            single(y, cb, cr, x++);
        const int pairs = (m_right - x) / 2;
        for (int done = 0; done < pairs; done += kChunk)
            countPairs(y + x + 2 * done, cb + x / 2 + done, cr + x / 2 + done, std::min(kChunk, pairs - done));
        x += 2 * pairs;
        if (x < m_right)
            single(y, cb, cr, x);
    }

    // The six counts: R above, R below, G above, ...
    const uint32_t *counts() const { return m_n; }

private:
    static constexpr int kChunk = 256; // pairs whose limits are looked up before they are compared
    typedef int16_t Lanes __attribute__((vector_size(16)));
    typedef uint16_t CodeLanes __attribute__((vector_size(16)));
    typedef uint32_t PairLanes __attribute__((vector_size(16)));
    static_assert(sizeof(Limits) == 2 * sizeof(int16_t), "a pair's limits fill two lanes");
    static constexpr int kPairsPerStep = int(sizeof(Lanes) / sizeof(Limits));

    static int luma(const uint16_t *y, int x) { return std::min<int>(y[x], 1023); }
    // A pixel without its pair's other pixel (at the row's ends); the last
    // pixel of an odd row takes the last chroma sample's limits.
    void single(const uint16_t *y, const uint16_t *cb, const uint16_t *cr, int x)
    {
        const int c = std::min(x / 2, m_lastChroma);
        const GamutLimits::Code &u = m_limits.cb(clampCode(cb[c])), &v = m_limits.cr(clampCode(cr[c]));
        const int l = luma(y, x);
        v.own.count(l, &m_n[0], &m_n[1]);
        m_limits.green(u, v).count(l, &m_n[2], &m_n[3]);
        u.own.count(l, &m_n[4], &m_n[5]);
    }

    void countPairs(const uint16_t *y, const uint16_t *cb, const uint16_t *cr, int pairs)
    {
        // Each pair's limits, looked up a chunk ahead of the compares so
        // that the stores are done before the wide loads read them.
        for (int i = 0; i < pairs; ++i) {
            const GamutLimits::Code &u = m_limits.cb(clampCode(cb[i])), &v = m_limits.cr(clampCode(cr[i]));
            m_red[i] = v.own;
            m_green[i] = m_limits.green(u, v);
            m_blue[i] = u.own;
        }
        // Counts per lane: even lanes the above tests, odd lanes the below
        // ones; at most two a step, so a chunk stays far below the lanes'
        // range.
        Lanes red = {}, green = {}, blue = {};
        const Lanes negate = {0, -1, 0, -1, 0, -1, 0, -1}, top = Lanes{} + 1023;
        int i = 0;
        for (; i + kPairsPerStep <= pairs; i += kPairsPerStep) {
            CodeLanes codes;
            std::memcpy(&codes, y + 2 * i, sizeof codes);
            const Lanes over = Lanes(codes > CodeLanes{} + 1023);
            const Lanes l = (Lanes(codes) & ~over) | (top & over);
            const PairLanes pl = PairLanes(l);
            const Lanes swapped = Lanes(pl << 16 | pl >> 16);
            const Lanes asIs = (l ^ negate) - negate, other = (swapped ^ negate) - negate;
            auto count = [&](const Limits *limits, Lanes *n) {
                Lanes k;
                std::memcpy(&k, limits + i, sizeof k);
                *n += (asIs > k) + (other > k); // a true compare is -1
            };
            count(m_red, &red);
            count(m_green, &green);
            count(m_blue, &blue);
        }
        const Lanes n[3] = {red, green, blue};
        for (int c = 0; c < 3; ++c)
            for (int lane = 0; lane < int(sizeof(Lanes) / sizeof(int16_t)); ++lane)
                m_n[2 * c + (lane & 1)] -= uint32_t(int32_t(n[c][lane]));
        for (; i < pairs; ++i)
            for (int p = 0; p < 2; ++p) {
                const int l = luma(y, 2 * i + p);
                m_red[i].count(l, &m_n[0], &m_n[1]);
                m_green[i].count(l, &m_n[2], &m_n[3]);
                m_blue[i].count(l, &m_n[4], &m_n[5]);
            }
    }

    const GamutLimits &m_limits;
    const int m_left, m_right, m_lastChroma;
    uint32_t m_n[6] = {};
    Limits m_red[kChunk], m_green[kChunk], m_blue[kChunk];
};

} // namespace

void gamutShares(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, double share[6])
{
    const Frame &f = *src.frame;
    scratch.begin(pool.size(), 6);
    const GamutLimits &limits = limitsOf(src.matrix);
    pool.run(src.bottom - src.top, [&](unsigned worker, int r0, int r1) {
        RowCounter counter(limits, f, src.left, src.right);
        for (int r = src.top + r0; r < src.top + r1; ++r)
            counter.countRow(f.row(r), f.cbRow(r), f.crRow(r));
        uint32_t *acc = scratch.counters(worker);
        for (int i = 0; i < 6; ++i)
            acc[i] += counter.counts()[i];
    });
    const double total = std::max(1.0, double(src.bottom - src.top) * (src.right - src.left));
    const std::vector<const uint32_t *> counted = scratch.counted();
    for (int c = 0; c < 6; ++c) {
        uint64_t sum = 0;
        for (const uint32_t *part : counted)
            sum += part[c];
        share[c] = sum / total;
    }
}

namespace {

class GamutKernel : public ScopeKernel {
public:
    explicit GamutKernel(const Layout &l) : m_w(l.answerW), m_h(l.answerH), m_labelScale(l.labelScale) {}

    void draw(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, std::vector<Plane> *planes) const override
    {
        double share[kGamutBars];
        gamutShares(src, pool, scratch, share);
        planes->resize(1);
        drawGamutBars(share, m_w, m_h, &(*planes)[0], m_labelScale);
    }

private:
    int m_w, m_h, m_labelScale;
};

} // namespace

ScopeKernelPtr gamutKernel(int32_t, uint32_t, const Layout &l)
{
    return std::make_unique<GamutKernel>(l);
}

} // namespace felmar
