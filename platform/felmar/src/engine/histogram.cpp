#include "engine/scopeoptions.h"
#include "engine/scopes.h"
#include "engine/videoscope.h"
#include "engine/scopetables.h"

#include <vector>

namespace felmar {

void histogramCounts(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, int mode,
                     HistogramCounts *counts)
{
    const Frame &f = *src.frame;
    // Neighbouring samples go to different copies of the counters: a run
    // of one code then adds to several counters, not each time to the one
    // just written (which waits for that write).
    constexpr int kCopies = 4;
    constexpr size_t kCells = 3 * 1024;
    scratch.begin(pool.size(), kCopies * kCells);
    const RgbReader &rd = tablesOf<RgbReader>(src.matrix);
    const int lastChroma = f.chromaWidth() - 1;
    // Each sample is counted at its own code (hue, saturation, value); the
    // options' mapping of codes is applied to the counts once at the end.
    pool.run(src.bottom - src.top, [&](unsigned worker, int r0, int r1) {
        uint32_t *acc = scratch.counters(worker);
        uint32_t *const a[kCopies] = {acc, acc + kCells, acc + 2 * kCells, acc + 3 * kCells};
        for (int r = src.top + r0; r < src.top + r1; ++r) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            if (mode == 0) {
                int x = src.left;
                for (; x + kCopies <= src.right; x += kCopies)
                    for (int k = 0; k < kCopies; ++k)
                        ++a[k][clampCode(y[x + k])];
                for (; x < src.right; ++x)
                    ++acc[clampCode(y[x])];
                // An odd width's last pixel has no chroma sample of its own.
                const int c1 = std::min((src.right + 1) / 2, f.chromaWidth());
                x = src.left / 2;
                for (; x + 2 <= c1; x += 2)
                    for (int k = 0; k < 2; ++k) {
                        ++a[k][1024 + clampCode(cb[x + k])];
                        ++a[k][2048 + clampCode(cr[x + k])];
                    }
                for (; x < c1; ++x) {
                    ++acc[1024 + clampCode(cb[x])];
                    ++acc[2048 + clampCode(cr[x])];
                }
                continue;
            }
            for (int x = src.left; x < src.right; ++x) {
                // An odd width's last pixel takes the row's last chroma sample.
                const int c = std::min(x / 2, lastChroma);
                int32_t R, G, B;
                rd.read(clampCode(y[x]), clampCode(cb[c]), clampCode(cr[c]), &R, &G, &B);
                int c0 = rgbCode(R), c1 = rgbCode(G), c2 = rgbCode(B);
                if (mode == 2) {
                    // Hue, saturation and value of the R'G'B' codes.
                    const int mx = std::max({c0, c1, c2}), mn = std::min({c0, c1, c2}), d = mx - mn;
                    int h = 0;
                    if (d > 0) {
                        double hh = mx == c0 ? double(c1 - c2) / d : mx == c1 ? 2.0 + double(c2 - c0) / d
                                                                              : 4.0 + double(c0 - c1) / d;
                        if (hh < 0)
                            hh += 6;
                        h = int(hh / 6 * 1023);
                    }
                    c0 = h;
                    c1 = mx > 0 ? d * 1023 / mx : 0;
                    c2 = mx;
                }
                ++acc[std::clamp(c0, 0, 1023)];
                ++acc[1024 + std::clamp(c1, 0, 1023)];
                ++acc[2048 + std::clamp(c2, 0, 1023)];
            }
        }
    });
    // 8-bit processing rounds every counted code; the H/S scope's
    // emulation moves each hue to where the emulated device shows it.
    const bool options = src.type == DT_HISTOGRAM;
    const bool emulate = options && mode == 2 && src.hs && src.hs->emulationSet;
    auto codeOf = [&](int c) { return options && (src.flags & DF_8BIT_PROCESSING) ? eightBit(c) : c; };
    auto hueOf = [&](int c) {
        return emulate ? std::clamp(int(src.hs->emulation[size_t(c * kHsBins / 1024)] * 1023), 0, 1023) : c;
    };
    const std::vector<const uint32_t *> counted = scratch.counted();
    for (auto &band : *counts)
        band.fill(0);
    for (int c = 0; c < 3; ++c)
        for (int code = 0; code < 1024; ++code) {
            uint32_t sum = 0;
            for (const uint32_t *part : counted)
                for (int k = 0; k < kCopies; ++k)
                    sum += part[k * kCells + size_t(c) * 1024 + code];
            (*counts)[size_t(c)][size_t(codeOf(c == 0 && mode == 2 ? hueOf(code) : code))] += sum;
        }
}

namespace {

// A hue 0..1 at full saturation, 0xRRGGBB.
uint32_t hueColour(double hue)
{
    const double h = (hue - std::floor(hue)) * 6;
    const int sector = std::min(5, int(h));
    const double f = h - sector;
    const int up = int(std::lround(255 * f)), down = 255 - up;
    static const int kR[6] = {255, -1, 0, 0, -2, 255}, kG[6] = {-2, 255, 255, -1, 0, 0},
                     kB[6] = {0, 0, -2, 255, 255, -1};
    auto pick = [&](int v) { return uint32_t(v == -1 ? down : v == -2 ? up : v); };
    return pick(kR[sector]) << 16 | pick(kG[sector]) << 8 | pick(kB[sector]);
}

// "Colour": a column in the colour of the value it counts.
uint32_t valueColour(int mode, int band, int code)
{
    const uint32_t level = uint32_t(std::clamp((code - 64) * 255 / 876, 0, 255));
    if (mode == 1)
        return level << (16 - 8 * band);
    if (mode == 2) {
        if (band == 0)
            return hueColour(code / 1024.0);
        const uint32_t v = uint32_t(std::clamp(code * 255 / 1023, 0, 255));
        return band == 1 ? 0xFF0000u | (255 - v) << 8 | (255 - v) : v << 16 | v << 8 | v;
    }
    if (band == 0)
        return level << 16 | level << 8 | level;
    double rgb[3];
    ycbcrToRgb(Matrix::Bt709, 502, band == 1 ? code : 512, band == 2 ? code : 512, rgb);
    uint32_t c = 0;
    for (double v : rgb)
        c = c << 8 | uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    return c;
}

uint32_t brighter(uint32_t a, uint32_t b)
{
    return std::max(a & 0xFF0000u, b & 0xFF0000u) | std::max(a & 0xFF00u, b & 0xFF00u) |
           std::max(a & 0xFFu, b & 0xFFu) | ((a | b) & 0xFF000000u);
}

} // namespace

void drawHistogram(const HistogramCounts &counts, int bands, int bandW, int bandH, int mode, Plane *out,
                   uint32_t flags, const HsTables *hs, ThreadPool *pool)
{
    const bool overlap = (flags & DF_OVERLAP) && bands > 1;
    const int height = overlap ? bandH : bandH * bands;
    // Every pixel is written below.
    if (out->width != bandW || out->height != height || out->r16)
        out->resize(bandW, height, false);
    static const uint32_t kColours[3][3] = {{0xE0E0E0, 0x4060FF, 0xFF4040},  // Y Cb Cr
                                            {0xFF4040, 0x40FF40, 0x4060FF},  // R G B
                                            {0xFFC040, 0x40FFC0, 0xE0E0E0}}; // H S V
    // Per band and column: the first lit row and the colour.
    std::vector<int> tops(size_t(bands) * size_t(bandW));
    std::vector<uint32_t> colours(size_t(bands) * size_t(bandW));
    for (int band = 0; band < bands; ++band) {
        int *top = tops.data() + size_t(band) * bandW;
        uint32_t *colour = colours.data() + size_t(band) * bandW;
        // A column adds the counts of the codes it covers.
        std::vector<uint64_t> column(size_t(bandW), 0);
        uint64_t peak = 1;
        for (int x = 0; x < bandW; ++x) {
            for (int code = x * 1024 / bandW; code < (x + 1) * 1024 / bandW; ++code)
                column[size_t(x)] += counts[size_t(band)][size_t(code)];
            peak = std::max(peak, column[size_t(x)]);
        }
        for (int x = 0; x < bandW; ++x) {
            top[size_t(x)] = bandH - int((column[size_t(x)] * uint64_t(bandH) + peak - 1) / peak);
            // Light spectra: violet on the left to red on the right.
            const uint32_t c = (flags & DF_SPECTRA) ? hueColour(0.8 * (1 - (x + 0.5) / bandW))
                               : (flags & DF_COLOR) ? valueColour(std::clamp(mode, 0, 2), band, (2 * x + 1) * 512 / bandW)
                                                    : kColours[std::clamp(mode, 0, 2)][band];
            colour[size_t(x)] = 0xFF000000u | c;
        }
    }
    // Every pixel written once; overlapped, a pixel is the brightest of the
    // bands lit there.
    auto rows = [&](int first, int last) {
        for (int R = first; R < last; ++R) {
            const int band = R / bandH, r = R % bandH;
            uint32_t *row = out->bgraData() + size_t(R) * bandW;
            const int *top = tops.data() + size_t(band) * bandW;
            const uint32_t *colour = colours.data() + size_t(band) * bandW;
            if (!overlap) {
                for (int x = 0; x < bandW; ++x)
                    row[x] = r >= top[x] ? colour[x] : 0;
                continue;
            }
            for (int x = 0; x < bandW; ++x) {
                uint32_t px = 0;
                for (int b = 0; b < bands; ++b)
                    if (r >= top[size_t(b) * bandW + x])
                        px = brighter(px, colour[size_t(b) * bandW + x]);
                row[x] = px;
            }
        }
    };
    // A row is cheap to fill: a part of fewer than a few ten thousand
    // pixels costs more to hand to a thread than it saves.
    if (pool)
        pool->runAtLeast(height, std::max(1, 65536 / std::max(bandW, 1)), [&](unsigned, int a, int b) { rows(a, b); });
    else
        rows(0, height);
    if (!hs || mode != 2 || bands != 1)
        return;
    // The H/S scope: the calibration's reference behind the live hues, the
    // curve over them.
    auto rowOf = [&](float v) { return std::clamp(bandH - 1 - int(std::lround(v * (bandH - 1))), 0, bandH - 1); };
    auto binOf = [&](int x) { return size_t(std::min(kHsBins - 1, x * kHsBins / bandW)); };
    if (hs->calibrationSet)
        for (int x = 0; x < bandW; ++x)
            for (int r = rowOf(hs->calibration[binOf(x)]); r < bandH; ++r) {
                uint32_t &px = out->bgraData()[size_t(r) * bandW + x];
                if (!px)
                    px = 0xFF505050u;
            }
    if ((flags & DF_HS_CURVE) && hs->curveSet) {
        int last = rowOf(hs->curve[0]);
        for (int x = 0; x < bandW; ++x) {
            const int r = rowOf(hs->curve[binOf(x)]);
            for (int k = std::min(r, last); k <= std::max(r, last); ++k)
                out->bgraData()[size_t(k) * bandW + x] = 0xFFFFFF00u;
            last = r;
        }
    }
}


namespace {

// The histogram of a panel: the counted values (Y'CbCr, R'G'B' or H S V),
// the bands and the H/S scope chosen for its options.
class HistogramKernel : public ScopeKernel {
public:
    explicit HistogramKernel(const Layout &l)
        : m_flags(l.flags), m_mode((l.flags & DF_RGB_HISTOGRAM) ? 1 : (l.flags & DF_HSV) ? 2 : 0),
          m_bands((l.flags & DF_ONLY_LUMA) ? 1 : 3), m_w(l.rectR - l.rectL), m_h(l.rectB - l.rectT),
          m_hsScope((l.flags & DF_HSV) && (l.flags & DF_ONLY_LUMA))
    {
    }

    void draw(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, std::vector<Plane> *planes) const override
    {
        HistogramCounts counts;
        histogramCounts(src, pool, scratch, m_mode, &counts);
        planes->resize(1);
        drawHistogram(counts, m_bands, m_w, m_h, m_mode, &(*planes)[0], m_flags, m_hsScope ? src.hs : nullptr, &pool);
    }

private:
    uint32_t m_flags;
    int m_mode, m_bands, m_w, m_h;
    bool m_hsScope;
};

} // namespace

ScopeKernelPtr histogramKernel(int32_t, uint32_t, const Layout &l)
{
    return std::make_unique<HistogramKernel>(l);
}

} // namespace felmar
