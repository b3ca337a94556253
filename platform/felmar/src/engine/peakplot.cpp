#include "engine/beam.h"
#include "engine/plots.h"
#include "engine/scopetables.h"
#include "engine/videoscope.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace felmar {

namespace {

// The amplitude of a chroma pair in luma codes, by the distance of Cb and
// Cr from 512 (Cb and Cr span 896 codes, luma 876).
const std::vector<uint16_t> &chromaAmplitudes()
{
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> t(513 * 513);
        for (int b = 0; b <= 512; ++b)
            for (int r = 0; r <= 512; ++r)
                t[size_t(b) * 513 + r] = uint16_t(std::lround(std::hypot(b, r) * 876.0 / 896.0));
        return t;
    }();
    return table;
}

} // namespace

void drawPeak(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, bool chroma, Plane *out, int spotW,
              int spotH)
{
    const Frame &f = *src.frame;
    const int w = out->width, h = out->height;
    const int cols = src.right - src.left;
    if (w <= 0 || h <= 0 || cols <= 0 || src.bottom <= src.top) {
        std::fill(out->data.begin(), out->data.end(), uint8_t(0));
        return;
    }
    // Per picture column the highest level + kOffset and kOffset - the
    // lowest, so that cleared counters mean "nothing seen"; the rows are
    // folded into them element by element, which the compiler vectorises.
    // Both stay within 16 bits (a level is at most 1023 plus an amplitude
    // below 1023), so a worker's counters hold twice the columns.
    constexpr int16_t kOffset = 4096;
    scratch.begin(pool.size(), size_t(cols));
    const uint16_t *amplitude = chromaAmplitudes().data();
    const int lastChroma = f.chromaWidth() - 1;
    const int left = src.left, right = src.right, even = left & ~1;
    pool.run(src.bottom - src.top, [&, cols](unsigned worker, int r0, int r1) {
        int16_t *hi = reinterpret_cast<int16_t *>(scratch.counters(worker)), *lo = hi + cols;
        // Per pixel the chroma amplitude of its pair (zero for Luma Peak),
        // from the pair's first pixel on.
        static thread_local std::vector<int16_t> amps;
        static thread_local std::vector<int32_t> positions;
        amps.assign(size_t(cols) + 2, 0);
        positions.resize(size_t(cols) / 2 + 2);
        int32_t *at = positions.data();
        int16_t *pairs = amps.data();
        const int16_t *amp = pairs + (left - even);
        for (int r = src.top + r0; r < src.top + r1; ++r) {
            const uint16_t *y = f.row(r) + left, *cb = f.cbRow(r), *cr = f.crRow(r);
            if (chroma) {
                // Once per chroma sample, which the pixel pair shares: the
                // samples' table positions in a loop the compiler
                // vectorises, then one look-up per sample; the pixels past
                // the row's last sample (an odd width's last) take its.
                auto position = [&](int c) {
                    const int u = std::min<int>(cb[c], 1023), v = std::min<int>(cr[c], 1023);
                    return std::abs(u - 512) * 513 + std::abs(v - 512);
                };
                const int c0 = even / 2, own = std::max(0, std::min((right + 1) / 2, lastChroma + 1) - c0);
                for (int k = 0; k < own; ++k)
                    at[k] = position(c0 + k);
                for (int k = 0; k < own; ++k)
                    pairs[2 * k] = pairs[2 * k + 1] = int16_t(amplitude[at[k]]);
                for (int x = even + 2 * own; x < right; x += 2)
                    pairs[x - even] = pairs[x - even + 1] = int16_t(amplitude[position(lastChroma)]);
            }
            for (int x = 0; x < cols; ++x) {
                const int16_t luma = int16_t(std::min<uint16_t>(y[x], 1023));
                hi[x] = std::max(hi[x], int16_t(luma + amp[x] + kOffset));
                lo[x] = std::max(lo[x], int16_t(kOffset - (luma - amp[x])));
            }
        }
    });
    const PlotAxis axis = peakAxis(chroma);
    auto rowOf = [&](double code) { return std::clamp(int(axis.y(code, 0, h)), 0, h - 1); };
    const std::vector<const uint32_t *> counted = scratch.counted();
    // The envelope's top and bottom row of every plane column, widened by
    // the beam's spot (below); a column that shows nothing gets an empty
    // span. Rows in 16 bits (a plane is far lower than 32767 rows), so that
    // the row pass below compares eight columns at a time.
    const int rx = chroma ? spotW / 2 : 0, ry = chroma ? spotH / 2 : 0;
    static thread_local std::vector<int16_t> spans;
    spans.resize(4 * size_t(w));
    int16_t *top = spans.data(), *bottom = top + w, *edgeTop = bottom + w, *edgeBottom = edgeTop + w;
    // One comparison per picture column and counting worker: the calling
    // thread alone, without waking the pool. The rows outside every
    // column's span stay dark.
    int firstLit = h, lastLit = -1;
    for (int x = 0; x < w; ++x) {
        // The picture columns this plane column shows.
        const int first = int(int64_t(x) * cols / w), last = std::max(first + 1, int(int64_t(x + 1) * cols / w));
        int32_t hiSeen = 0, loSeen = 0;
        for (const uint32_t *counters : counted) {
            const int16_t *part = reinterpret_cast<const int16_t *>(counters);
            for (int k = first; k < last && k < cols; ++k) {
                hiSeen = std::max<int32_t>(hiSeen, part[k]);
                loSeen = std::max<int32_t>(loSeen, part[cols + k]);
            }
        }
        if (!hiSeen) {
            top[x] = int16_t(h);
            bottom[x] = edgeTop[x] = edgeBottom[x] = -1;
            continue;
        }
        // The envelope lights rows t .. b, brightly the two at each end.
        // The spot's height widens each part by ry rows either way: a
        // row is lit where a spot of a lit row reaches it, as brightly
        // as the brightest such row.
        const int t = rowOf(hiSeen - kOffset), bo = rowOf(kOffset - loSeen);
        top[x] = int16_t(t - ry);
        bottom[x] = int16_t(bo + ry);
        edgeTop[x] = int16_t(std::min(t + 1, bo) + ry);
        edgeBottom[x] = int16_t(std::max(bo - 1, t) - ry);
        firstLit = std::min(firstLit, t - ry);
        lastLit = std::max(lastLit, bo + ry);
    }
    const int top940 = rowOf(kPlotWhite), bottom64 = rowOf(kPlotBlack);
    // Row by row, every pixel written once: a dim band between the
    // envelope's two edges, the edges bright and two rows thick so that
    // they survive the panel's scaling; the intensity plane's rows then
    // widened by the spot's width.
    pool.run(h, [&](unsigned, int r0, int r1) {
        static thread_local std::vector<uint16_t> lit;
        lit.resize(size_t(w));
        for (int r = r0; r < r1; ++r) {
            if (r < firstLit || r > lastLit) {
                uint8_t *row = out->data.data() + size_t(r) * size_t(w) * (chroma ? 2 : 4);
                std::fill(row, row + size_t(w) * (chroma ? 2 : 4), uint8_t(0));
                continue;
            }
            const bool illegal = r < top940 || r > bottom64;
            // Luma Peak: outside black ... white in red.
            const uint32_t edgeColour = chroma ? 0xFFFF : illegal ? bgra(255, 40, 40) : bgra(60, 255, 60),
                           bandColour = chroma ? 0x2800 : illegal ? bgra(90, 0, 0) : bgra(0, 70, 0);
            const int16_t here = int16_t(r);
            auto span = [&, w](auto *pixels) {
                using Pixel = std::remove_reference_t<decltype(*pixels)>;
                const Pixel edgePixel = Pixel(edgeColour), bandPixel = Pixel(bandColour);
                for (int x = 0; x < w; ++x) {
                    const bool inside = (top[x] <= here) & (bottom[x] >= here);
                    const bool edge = (edgeTop[x] >= here) | (edgeBottom[x] <= here);
                    pixels[x] = inside ? (edge ? edgePixel : bandPixel) : Pixel(0);
                }
            };
            if (!chroma) {
                span(out->bgraData() + size_t(r) * w);
            } else if (rx > 0) {
                span(lit.data());
                spreadRow(lit.data(), w, rx, out->r16Data() + size_t(r) * w);
            } else {
                span(out->r16Data() + size_t(r) * w);
            }
        }
    });
}


namespace {

// Y/C Peak in an intensity plane of twice the height with the beam's spot,
// Luma Peak in BGRA.
class PeakKernel : public ScopeKernel {
public:
    explicit PeakKernel(const Layout &l) : m_chroma(l.type == DT_YC_PEAK), m_w(l.answerW), m_h(l.answerH)
    {
        if (!m_chroma)
            return;
        Plane plane;
        plane.width = m_w;
        plane.height = 2 * m_h;
        beamSpot(l, 1, plane, &m_spotW, &m_spotH);
    }

    void draw(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, std::vector<Plane> *planes) const override
    {
        planes->resize(1);
        Plane &p = (*planes)[0];
        if (m_chroma)
            intensityPlane(&p, m_w, 2 * m_h, kTraceGreen);
        else if (p.width != m_w || p.height != m_h || p.r16)
            p.resize(m_w, m_h, false);
        drawPeak(src, pool, scratch, m_chroma, &p, m_spotW, m_spotH);
    }

private:
    bool m_chroma;
    int m_w, m_h;
    int m_spotW = 1, m_spotH = 1;
};

} // namespace

ScopeKernelPtr peakKernel(int32_t, uint32_t, const Layout &l)
{
    return std::make_unique<PeakKernel>(l);
}

} // namespace felmar
