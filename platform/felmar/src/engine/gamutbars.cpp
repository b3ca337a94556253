#include "engine/gamutbars.h"

#include "engine/glyphs.h"
#include "engine/scopes.h"
#include "engine/videoscope.h"
#include "engine/scopetables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

GamutGeometry gamutGeometry(int width, int height)
{
    GamutGeometry g;
    constexpr int kScaleMargin = 44, kRight = 8;
    g.top = 24;
    g.bottom = std::max(g.top + 10, height - 22);
    // Three channel groups, each an above and a below bar.
    const double group = std::max(6.0, double(width - kScaleMargin - kRight) / 3);
    for (int c = 0; c < 3; ++c) {
        const double x0 = kScaleMargin + c * group, bar = group * 0.34, gap = group * 0.08;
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

void drawGamutBars(const double share[kGamutBars], int width, int height, Plane *out)
{
    if (out->width != width || out->height != height || out->r16)
        out->resize(width, height, false);
    std::fill(out->bgraData(), out->bgraData() + size_t(width) * height, 0xFF000000u);
    const GamutGeometry g = gamutGeometry(width, height);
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

class GamutLimits {
public:
    explicit GamutLimits(Matrix m) : m_t(tablesOf<RgbReader>(m).t)
    {
        const auto [rLo, rHi] = std::minmax_element(m_t.rCr, m_t.rCr + 1024);
        const auto [bLo, bHi] = std::minmax_element(m_t.bCb, m_t.bCb + 1024);
        const auto [gbLo, gbHi] = std::minmax_element(m_t.gCb, m_t.gCb + 1024);
        const auto [grLo, grHi] = std::minmax_element(m_t.gCr, m_t.gCr + 1024);
        m_first = std::min({*rLo, *bLo, *gbLo + *grLo});
        const int32_t last = std::max({*rHi, *bHi, *gbHi + *grHi});
        m_codes.resize(size_t(last - m_first + 1));
        for (int32_t part = m_first; part <= last; ++part) {
            const int32_t *y = m_t.y;
            const auto above = std::upper_bound(y, y + 1024, kAbove - part) - y,
                       below = std::lower_bound(y, y + 1024, kBelow - part) - y;
            m_codes[size_t(part - m_first)] = {int16_t(above), int16_t(below)};
        }
        // R' rests on Cr alone and B' on Cb alone: their limits per code.
        for (int c = 0; c < 1024; ++c) {
            m_red[c] = of(m_t.rCr[c]);
            m_blue[c] = of(m_t.bCb[c]);
        }
    }
    // Luma codes from `above` on are above range, those below `below` below it.
    struct Codes {
        int16_t above, below;
    };
    const Codes &of(int32_t part) const { return m_codes[size_t(part - m_first)]; }
    // The limits of a pair's R', G' and B'.
    void pair(int cb, int cr, Codes *r, Codes *g, Codes *b) const
    {
        *r = m_red[cr];
        *g = of(m_t.gCb[cb] + m_t.gCr[cr]);
        *b = m_blue[cb];
    }

private:
    const RgbTables &m_t;
    int32_t m_first = 0;
    std::vector<Codes> m_codes;
    Codes m_red[1024], m_blue[1024];
};

const GamutLimits &limitsOf(Matrix m)
{
    static const GamutLimits limits[3] = {GamutLimits(Matrix::Bt601), GamutLimits(Matrix::Bt709),
                                          GamutLimits(Matrix::Bt2020)};
    return limits[std::clamp(int(m), 0, 2)];
}

} // namespace

void gamutShares(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, double share[6])
{
    const Frame &f = *src.frame;
    scratch.begin(pool.size(), 6);
    const GamutLimits &limits = limitsOf(src.matrix);
    pool.run(src.bottom - src.top, [&](unsigned worker, int r0, int r1) {
        // Counted in registers, added to the worker's counters once.
        uint32_t rAbove = 0, rBelow = 0, gAbove = 0, gBelow = 0, bAbove = 0, bBelow = 0;
        const int left = src.left, right = src.right, lastChroma = f.chromaWidth() - 1;
        // Per pixel pair of a row the limits of its R', G' and B' (above
        // and below each), so that the lumas are compared in a loop the
        // compiler vectorises.
        static thread_local std::vector<int16_t> limitRows;
        const size_t most = size_t(std::max(right - left, 0) / 2 + 1);
        limitRows.resize(6 * most);
        int16_t *rA = limitRows.data(), *rB = rA + most, *gA = rB + most, *gB = gA + most, *bA = gB + most,
                *bB = bA + most;
        for (int r = src.top + r0; r < src.top + r1; ++r) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            // A pixel without its pair's other pixel (at the row's ends); the
            // last pixel of an odd row takes the last chroma sample's limits.
            auto single = [&](int x) {
                const int c = std::min(x / 2, lastChroma);
                GamutLimits::Codes kr, kg, kb;
                limits.pair(clampCode(cb[c]), clampCode(cr[c]), &kr, &kg, &kb);
                const int luma = clampCode(y[x]);
                rAbove += luma >= kr.above;
                rBelow += luma < kr.below;
                gAbove += luma >= kg.above;
                gBelow += luma < kg.below;
                bAbove += luma >= kb.above;
                bBelow += luma < kb.below;
            };
            int x = left;
            if (x < right && (x & 1))
                single(x++);
            // The limits once per pair (which shares its chroma); a flat
            // colour repeats its chroma, whose limits are kept.
            const int pairs = (right - x) / 2, c0 = x / 2;
            int lastCb = -1, lastCr = -1;
            GamutLimits::Codes kr{}, kg{}, kb{};
            for (int i = 0; i < pairs; ++i) {
                const int u = clampCode(cb[c0 + i]), v = clampCode(cr[c0 + i]);
                if (u != lastCb || v != lastCr) {
                    limits.pair(u, v, &kr, &kg, &kb);
                    lastCb = u;
                    lastCr = v;
                }
                rA[i] = kr.above;
                rB[i] = kr.below;
                gA[i] = kg.above;
                gB[i] = kg.below;
                bA[i] = kb.above;
                bB[i] = kb.below;
            }
            const uint16_t *yp = y + x;
            for (int i = 0; i < pairs; ++i) {
                const int16_t y0 = int16_t(std::min<uint16_t>(yp[2 * i], 1023)),
                              y1 = int16_t(std::min<uint16_t>(yp[2 * i + 1], 1023));
                rAbove += uint32_t(y0 >= rA[i]) + uint32_t(y1 >= rA[i]);
                rBelow += uint32_t(y0 < rB[i]) + uint32_t(y1 < rB[i]);
                gAbove += uint32_t(y0 >= gA[i]) + uint32_t(y1 >= gA[i]);
                gBelow += uint32_t(y0 < gB[i]) + uint32_t(y1 < gB[i]);
                bAbove += uint32_t(y0 >= bA[i]) + uint32_t(y1 >= bA[i]);
                bBelow += uint32_t(y0 < bB[i]) + uint32_t(y1 < bB[i]);
            }
            x += 2 * pairs;
            if (x < right)
                single(x);
        }
        uint32_t *acc = scratch.counters(worker);
        const uint32_t n[6] = {rAbove, rBelow, gAbove, gBelow, bAbove, bBelow};
        for (int i = 0; i < 6; ++i)
            acc[i] += n[i];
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
    explicit GamutKernel(const Layout &l) : m_w(l.answerW), m_h(l.answerH) {}

    void draw(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, std::vector<Plane> *planes) const override
    {
        double share[kGamutBars];
        gamutShares(src, pool, scratch, share);
        planes->resize(1);
        drawGamutBars(share, m_w, m_h, &(*planes)[0]);
    }

private:
    int m_w, m_h;
};

} // namespace

ScopeKernelPtr gamutKernel(int32_t, uint32_t, const Layout &l)
{
    return std::make_unique<GamutKernel>(l);
}

} // namespace felmar
