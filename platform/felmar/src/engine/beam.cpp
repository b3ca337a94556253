#include "engine/beam.h"

#include "engine/scopeoptions.h"
#include "engine/scopes.h"

#include <algorithm>
#include <cmath>

namespace felmar {
namespace {

constexpr uint32_t kOnlyLumaFlag = 0x2, kParadeFlag = 0x20000000, kOverlayFlag = 0x40000000;

int spotFor(int samples, int pixels)
{
    if (samples <= 0 || pixels <= 0)
        return kBeamPixels;
    const int n = int(std::lround(double(kBeamPixels) * samples / pixels));
    return std::clamp(n | 1, kBeamPixels, kMaxBeamSamples);
}

} // namespace

bool isTrace(int32_t t)
{
    return t == DT_VECTOR || t == DT_WAVE || t == DT_WAVE_RGB || t == DT_WAVE_5 || t == DT_YCBCR_VECTOR ||
           t == DT_CHANNEL_PLOT || t == DT_YC_PEAK || t == DT_LUMA_Q_VECTOR || t == DT_COLOR_CUBE ||
           t == DT_LUMA_PEAK;
}

bool hasIntensityPlanes(int32_t t, uint32_t flags)
{
    if (t == DT_VECTOR && (flags & DF_COLOR))
        return false;
    // Coloured plots: the channel plot's levels, the luma peak's illegal parts.
    if (t == DT_CHANNEL_PLOT || t == DT_LUMA_PEAK)
        return false;
    if (isOptionWaveform(t) && showsIllegal(flags))
        return false;
    return isTrace(t);
}

void beamSpot(const Layout &l, int count, const Plane &plane, int *spotW, int *spotH)
{
    int screenW = l.rectR - l.rectL, screenH = l.rectB - l.rectT;
    if (count == 3 && (l.flags & kParadeFlag) && !(l.flags & kOnlyLumaFlag))
        screenW /= 3;
    else if (count >= 2 && !(l.flags & kOverlayFlag))
        screenH /= count;
    *spotW = spotFor(plane.width, screenW);
    *spotH = spotFor(plane.height, screenH);
}

int diagramSpot(const Layout &l)
{
    Plane diagram;
    diagram.width = diagram.height = kCieSize;
    int spot, unused;
    beamSpot(l, 1, diagram, &spot, &unused);
    return spot;
}

void spreadBeam(Plane *plane, int spotW, int spotH, ThreadPool &pool, std::vector<uint16_t> *scratch)
{
    if (!plane->r16 || plane->width <= 0 || plane->height <= 0)
        return;
    const int w = plane->width, h = plane->height, rx = spotW / 2, ry = spotH / 2;
    uint16_t *data = plane->r16Data();
    scratch->resize(size_t(w) * h);
    uint16_t *across = scratch->data();
    // Across the rows into the scratch, then down the columns back.
    pool.run(h, [&](unsigned, int r0, int r1) {
        for (int y = r0; y < r1; ++y) {
            const uint16_t *in = data + size_t(y) * w;
            uint16_t *out = across + size_t(y) * w;
            auto window = [&](int x) {
                uint16_t m = 0;
                for (int k = std::max(0, x - rx), e = std::min(w - 1, x + rx); k <= e; ++k)
                    m = std::max(m, in[k]);
                out[x] = m;
            };
            // Where the window lies inside the row, one pass per offset over
            // the whole span, which the compiler vectorises; the ends alone.
            const int a = std::min(rx, w), b = std::max(a, w - rx);
            for (int x = 0; x < a; ++x)
                window(x);
            if (a < b) {
                std::copy(in + a - rx, in + b - rx, out + a);
                for (int k = -rx + 1; k <= rx; ++k)
                    for (int x = a; x < b; ++x)
                        out[x] = std::max(out[x], in[x + k]);
            }
            for (int x = b; x < w; ++x)
                window(x);
        }
    });
    pool.run(h, [&](unsigned, int r0, int r1) {
        for (int y = r0; y < r1; ++y) {
            uint16_t *out = data + size_t(y) * w;
            std::fill(out, out + w, uint16_t(0));
            for (int k = std::max(0, y - ry), e = std::min(h - 1, y + ry); k <= e; ++k) {
                const uint16_t *in = across + size_t(k) * w;
                for (int x = 0; x < w; ++x)
                    out[x] = std::max(out[x], in[x]);
            }
        }
    });
}

} // namespace felmar
