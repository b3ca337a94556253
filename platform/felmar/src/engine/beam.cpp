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
           t == DT_LUMA_Q_VECTOR || t == DT_COLOR_CUBE;
}

bool hasIntensityPlanes(int32_t t, uint32_t flags)
{
    if (t == DT_VECTOR && (flags & DF_COLOR))
        return false;
    if (isOptionWaveform(t) && showsIllegal(flags))
        return false;
    // Of the plots, the Y/C peak's plane is one; the channel plot's levels
    // and the luma peak's illegal parts are coloured.
    return isTrace(t) || t == DT_YC_PEAK;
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

void spreadRow(const uint16_t *in, int w, int rx, uint16_t *out)
{
    auto window = [&](int x) {
        uint16_t m = 0;
        for (int k = std::max(0, x - rx), e = std::min(w - 1, x + rx); k <= e; ++k)
            m = std::max(m, in[k]);
        out[x] = m;
    };
    // Where the window lies inside the row, one pass per offset over the
    // whole span, which the compiler vectorises; the ends alone.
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

namespace {

// Row y of a plane `w` x `h` whose rows are spread already: the brightest of
// rows y - ry .. y + ry (clipped at the plane's edges), `rows` holding the
// plane's rows from row `held` on.
void spreadColumns(const uint16_t *rows, int held, int w, int h, int ry, int y, uint16_t *out)
{
    const int first = std::max(0, y - ry), last = std::min(h - 1, y + ry);
    const uint16_t *row0 = rows + size_t(first - held) * w;
    std::copy(row0, row0 + w, out);
    for (int k = first + 1; k <= last; ++k) {
        const uint16_t *in = rows + size_t(k - held) * w;
        for (int x = 0; x < w; ++x)
            out[x] = std::max(out[x], in[x]);
    }
}

} // namespace

void spreadRows(const uint16_t *plane, int w, int h, int spotW, int spotH, int r0, int r1, uint16_t *out,
                std::vector<uint16_t> *scratch)
{
    const int rx = spotW / 2, ry = spotH / 2;
    r0 = std::max(r0, 0);
    r1 = std::min(r1, h);
    if (w <= 0 || r0 >= r1)
        return;
    // The rows the band's spots reach, spread along themselves first.
    const int a = std::max(0, r0 - ry), b = std::min(h, r1 + ry);
    scratch->resize(size_t(b - a) * w);
    uint16_t *across = scratch->data();
    for (int r = a; r < b; ++r)
        spreadRow(plane + size_t(r) * w, w, rx, across + size_t(r - a) * w);
    // The band holds every row a spot of rows r0 .. r1 - 1 reaches, so the
    // windows are clipped where the whole plane's are.
    for (int y = r0; y < r1; ++y)
        spreadColumns(across, a, w, h, ry, y, out + size_t(y - r0) * w);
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
        for (int y = r0; y < r1; ++y)
            spreadRow(data + size_t(y) * w, w, rx, across + size_t(y) * w);
    });
    pool.run(h, [&](unsigned, int r0, int r1) {
        for (int y = r0; y < r1; ++y)
            spreadColumns(across, 0, w, h, ry, y, data + size_t(y) * w);
    });
}

} // namespace felmar
