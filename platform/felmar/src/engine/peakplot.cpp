#include "engine/plots.h"
#include "engine/scopetables.h"
#include "engine/videoscope.h"

#include <algorithm>
#include <cmath>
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

void drawPeak(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, bool chroma, Plane *out)
{
    const Frame &f = *src.frame;
    const int w = out->width, h = out->height;
    const size_t rowBytes = out->data.size() / size_t(std::max(h, 1));
    pool.run(h, [&](unsigned, int a, int b) {
        std::fill(out->data.begin() + ptrdiff_t(a * rowBytes), out->data.begin() + ptrdiff_t(b * rowBytes), uint8_t(0));
    });
    const int cols = src.right - src.left;
    if (w <= 0 || h <= 0 || cols <= 0 || src.bottom <= src.top)
        return;
    // Per picture column the highest level + kOffset and kOffset - the
    // lowest, so that cleared counters mean "nothing seen"; the rows are
    // folded into them element by element, which the compiler vectorises.
    constexpr int32_t kOffset = 4096;
    scratch.begin(pool.size(), 2 * size_t(cols));
    const uint16_t *amplitude = chromaAmplitudes().data();
    const int lastChroma = f.chromaWidth() - 1;
    const int left = src.left;
    pool.run(src.bottom - src.top, [&](unsigned worker, int r0, int r1) {
        uint32_t *hi = scratch.counters(worker), *lo = hi + cols;
        // Per pixel the chroma amplitude of its pair (zero for Luma Peak).
        static thread_local std::vector<int32_t> amps;
        amps.assign(size_t(cols), 0);
        int32_t *amp = amps.data();
        for (int r = src.top + r0; r < src.top + r1; ++r) {
            const uint16_t *y = f.row(r) + left, *cb = f.cbRow(r), *cr = f.crRow(r);
            // Once per chroma sample: the pixel pair shares it (pixels past
            // the last sample take the last one's).
            for (int x = left; chroma && x < src.right;) {
                const int c = std::min(x / 2, lastChroma);
                const int32_t a = amplitude[size_t(std::abs(std::min<int>(cb[c], 1023) - 512)) * 513 +
                                            size_t(std::abs(std::min<int>(cr[c], 1023) - 512))];
                do
                    amp[x++ - left] = a;
                while (x < src.right && std::min(x / 2, lastChroma) == c);
            }
            // Folded element by element, which the compiler vectorises.
            for (int x = 0; x < cols; ++x) {
                const int32_t luma = std::min<int32_t>(y[x], 1023);
                hi[x] = std::max(hi[x], uint32_t(luma + amp[x] + kOffset));
                lo[x] = std::max(lo[x], uint32_t(kOffset - (luma - amp[x])));
            }
        }
    });
    const PlotAxis axis = peakAxis(chroma);
    auto rowOf = [&](double code) { return std::clamp(int(axis.y(code, 0, h)), 0, h - 1); };
    const std::vector<const uint32_t *> counted = scratch.counted();
    const int top940 = rowOf(kPlotWhite), bottom64 = rowOf(kPlotBlack);
    pool.run(w, [&](unsigned, int a, int b) {
        for (int x = a; x < b; ++x) {
            // The picture columns this plane column shows.
            const int first = int(int64_t(x) * cols / w), last = std::max(first + 1, int(int64_t(x + 1) * cols / w));
            uint32_t hiSeen = 0, loSeen = 0;
            for (const uint32_t *part : counted)
                for (int k = first; k < last && k < cols; ++k) {
                    hiSeen = std::max(hiSeen, part[k]);
                    loSeen = std::max(loSeen, part[cols + k]);
                }
            if (!hiSeen)
                continue;
            const int32_t highest = int32_t(hiSeen) - kOffset, lowest = kOffset - int32_t(loSeen);
            const int rHi = rowOf(highest), rLo = rowOf(lowest);
            // A dim band between the envelope's two edges, the edges bright
            // and two rows thick so that they survive the panel's scaling.
            for (int r = rHi; r <= rLo; ++r) {
                const bool edge = r <= rHi + 1 || r >= rLo - 1;
                const size_t i = size_t(r) * w + x;
                if (chroma) {
                    out->r16Data()[i] = edge ? 0xFFFF : 0x2800;
                    continue;
                }
                // Luma Peak: outside black ... white in red.
                const bool illegal = r < top940 || r > bottom64;
                out->bgraData()[i] = edge ? (illegal ? bgra(255, 40, 40) : bgra(60, 255, 60))
                                          : (illegal ? bgra(90, 0, 0) : bgra(0, 70, 0));
            }
        }
    });
}


namespace {

// Y/C Peak in an intensity plane of twice the height, Luma Peak in BGRA.
class PeakKernel : public ScopeKernel {
public:
    explicit PeakKernel(const Layout &l) : m_chroma(l.type == DT_YC_PEAK), m_w(l.answerW), m_h(l.answerH) {}

    void draw(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, std::vector<Plane> *planes) const override
    {
        planes->resize(1);
        Plane &p = (*planes)[0];
        if (m_chroma)
            intensityPlane(&p, m_w, 2 * m_h, kTraceGreen);
        else if (p.width != m_w || p.height != m_h || p.r16)
            p.resize(m_w, m_h, false);
        drawPeak(src, pool, scratch, m_chroma, &p);
    }

private:
    bool m_chroma;
    int m_w, m_h;
};

} // namespace

ScopeKernelPtr peakKernel(int32_t, uint32_t, const Layout &l)
{
    return std::make_unique<PeakKernel>(l);
}

} // namespace felmar
