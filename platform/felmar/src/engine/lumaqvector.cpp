// Luma Q Vector (25): luma-qualified vectorscopes side by side, each of
// the samples whose luma lies in one third of black ... white (below black
// with the shadows, above white with the highlights), so that the colour
// of the shadows, the mid tones and the highlights is read apart. The
// colour bars' targets sit in the vector of their own luma.
#include "engine/plots.h"
#include "engine/sampledensity.h"
#include "engine/videoscope.h"
#include "input/testsignal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace felmar {

namespace {

constexpr int kBands = 3;
// The first luma code of each band: thirds of black (64) ... white (940).
constexpr int kBandStart[kBands] = {0, 356, 648};
const char *const kBandNames[kBands] = {"Y 0-33%", "Y 33-67%", "Y 67-100%"};
constexpr int kGap = 12, kMargin = 4, kCaptionH = 18, kSmallest = 16;
// The largest side of a vector, as the vectorscope's.
constexpr int kLargest = 1024;

int bandOf(int luma)
{
    int band = 0;
    while (band + 1 < kBands && luma >= kBandStart[band + 1])
        ++band;
    return band;
}

// The vectors' side and their left edges in panel pixels.
struct LumaQGeometry {
    int side;
    int left(int band) const { return band * (side + kGap); }
};

LumaQGeometry geometryOf(const Layout &l)
{
    return {l.rectB - l.rectT};
}

} // namespace

void placeLumaQVector(Layout *l)
{
    const int side = std::clamp(std::min((l->panelW - 2 * kMargin - (kBands - 1) * kGap) / kBands,
                                         l->panelH - 2 * kMargin - kCaptionH * l->labelScale),
                                kSmallest, kLargest);
    const int width = kBands * side + (kBands - 1) * kGap;
    l->rectL = (l->panelW - width) / 2;
    l->rectR = l->rectL + width;
    const int caption = kCaptionH * l->labelScale;
    l->rectT = kMargin + caption + std::max(0, l->panelH - 2 * kMargin - caption - side) / 2;
    l->rectB = l->rectT + side;
}

void lumaQGraticule(const Layout &l, PlotGraticule *g)
{
    const LumaQGeometry geo = geometryOf(l);
    const double s = geo.side, top = l.rectT;
    for (int band = 0; band < kBands; ++band) {
        const double left = l.rectL + geo.left(band), right = left + s, bottom = top + s;
        g->lines.push_back({left, top, right, top, false});
        g->lines.push_back({right, top, right, bottom, false});
        g->lines.push_back({right, bottom, left, bottom, false});
        g->lines.push_back({left, bottom, left, top, false});
        // Zero chroma: the axes through the centre.
        g->lines.push_back({left + s / 2, top, left + s / 2, bottom, true});
        g->lines.push_back({left, top + s / 2, right, top + s / 2, true});
        const int half = (4 * int(std::strlen(kBandNames[band])) + 4) * l.labelScale,
                  mid = int(std::lround(left + s / 2));
        g->labels.push_back({kBandNames[band], {mid - half, int(top) - 2 - 14 * l.labelScale, mid + half, int(top) - 2}});
    }
    // The bars' targets at 100 % and 75 %, each in the vector of its luma;
    // a 75 % target is labelled only where its 100 % one is elsewhere.
    for (int set = 0; set < 2; ++set) {
        const double level = set == 0 ? 1.0 : 0.75, arm = set == 0 ? 5 : 4;
        for (const BarTarget &t : kBarTargets) {
            const BarCodes c = barCodes(t.bar, level);
            const int band = bandOf(c.y);
            double x, y;
            vectorPosition(c.cb, c.cr, geo.side, &x, &y);
            x += l.rectL + geo.left(band);
            y += top;
            g->lines.push_back({x - arm, y, x + arm, y, false});
            g->lines.push_back({x, y - arm, x, y + arm, false});
            if (set == 1 && bandOf(barCodes(t.bar, 1.0).y) == band)
                continue;
            // Inside the vector, clear of its caption and of the labels
            // before it: above right of the target, else above left, below
            // right, below left; a small vector may have room for none.
            const double vectorLeft = l.rectL + geo.left(band), vectorRight = vectorLeft + s;
            const int ls = l.labelScale, boxW = 20 * ls, boxH = 14 * ls;
            const int above = std::max(int(top) + 1, int(std::lround(y - arm - 12 * ls))),
                      below = int(std::lround(y + 2));
            const int right = int(std::lround(x + arm + 2)), left = int(std::lround(x - arm - 2)) - boxW;
            for (const auto &[bl, bt] : {std::pair{right, above}, {left, above}, {right, below}, {left, below}}) {
                const PlotGraticule::Label label{t.label, {bl, bt, bl + boxW, bt + boxH}};
                if (bl >= vectorLeft && bl + boxW <= vectorRight && bt + boxH < top + s &&
                    !overlapsAny(label, g->labels)) {
                    g->labels.push_back(label);
                    break;
                }
            }
        }
    }
}

namespace {

// A sample's cell: its pair's chroma places it in a vector as the
// vectorscope does (Cb across, Cr up), its luma chooses the vector. Sums
// and products of codes only, no look-up: a loop the compiler vectorises
// (eight pairs at a time where the processor has AVX2).
struct LumaQPlaces {
    uint32_t side, width, step; // a vector's side, the plane's width, one vector to the next

    void cells(const uint16_t *y, const uint16_t *cb, const uint16_t *cr, int pairs, uint32_t *first,
               uint32_t *second) const;
};

__attribute__((target_clones("avx2", "default"))) void lumaQCells(const LumaQPlaces p, const uint16_t *y,
                                                                  const uint16_t *cb, const uint16_t *cr, int pairs,
                                                                  uint32_t *first, uint32_t *second)
{
    static_assert(kBands == 3, "a band is two comparisons");
    for (int i = 0; i < pairs; ++i) {
        // code * side / 1024 stays below the side for codes up to 1023.
        const uint32_t u = std::min<uint32_t>(cb[i], 1023), v = std::min<uint32_t>(cr[i], 1023);
        const uint32_t pair = (u * p.side >> 10) + (p.side - 1 - (v * p.side >> 10)) * p.width;
        const uint32_t y0 = y[2 * i], y1 = y[2 * i + 1];
        first[i] = pair + (uint32_t(y0 >= kBandStart[1]) + uint32_t(y0 >= kBandStart[2])) * p.step;
        second[i] = pair + (uint32_t(y1 >= kBandStart[1]) + uint32_t(y1 >= kBandStart[2])) * p.step;
    }
}

void LumaQPlaces::cells(const uint16_t *y, const uint16_t *cb, const uint16_t *cr, int pairs, uint32_t *first,
                        uint32_t *second) const
{
    lumaQCells(*this, y, cb, cr, pairs, first, second);
}

class LumaQVectorKernel : public ScopeKernel {
public:
    explicit LumaQVectorKernel(const Layout &l)
    {
        const LumaQGeometry geo = geometryOf(l);
        m_places = {uint32_t(geo.side), uint32_t(l.rectR - l.rectL), uint32_t(geo.left(1))};
    }

    void draw(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, std::vector<Plane> *planes) const override
    {
        planes->resize(1);
        Plane &p = (*planes)[0];
        intensityPlane(&p, int(m_places.width), int(m_places.side), kTraceGreen);
        // As bright per sample as the vectorscope of the same side.
        const double samples = double(src.right - src.left) * (src.bottom - src.top);
        drawSampleDensity(src, pool, scratch, m_places, Gain(samples / (m_places.side / 4.0), src.intensity), &p);
    }

private:
    LumaQPlaces m_places;
};

} // namespace

ScopeKernelPtr lumaQVectorKernel(int32_t, uint32_t, const Layout &l)
{
    return std::make_unique<LumaQVectorKernel>(l);
}

} // namespace felmar
