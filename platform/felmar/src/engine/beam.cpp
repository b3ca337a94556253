#include "engine/beam.h"

#include "engine/scopeoptions.h"
#include "engine/scopes.h"

#include <algorithm>
#include <cmath>

namespace felmar {
namespace {

constexpr uint32_t kOnlyLumaFlag = 0x2, kParadeFlag = 0x20000000, kOverlayFlag = 0x40000000;
constexpr int kSpreadSamples = 1 << 17;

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
// rows y - ry .. y + ry (clipped at the plane's edges).
void spreadColumns(const uint16_t *rows, int w, int h, int ry, int y, uint16_t *out)
{
    const int first = std::max(0, y - ry), last = std::min(h - 1, y + ry);
    std::fill(out, out + w, uint16_t(0));
    for (int k = first; k <= last; ++k) {
        const uint16_t *in = rows + size_t(k) * w;
        for (int x = 0; x < w; ++x)
            out[x] = std::max(out[x], in[x]);
    }
}

} // namespace

void spreadBlock(const uint8_t *in, int w, int h, int spotW, int spotH, uint8_t *across, uint8_t *out)
{
    if (w <= 0 || h <= 0)
        return;
    const int rx = spotW / 2, ry = spotH / 2;
    const size_t n = size_t(w) * size_t(h);
    // Along the rows: the block as one run of samples, each taking the
    // brightest within rx of it (long loops the compiler vectorises); the
    // windows that reach past a row's end are then taken again, clipped.
    std::copy(in, in + n, across);
    for (size_t k = 1; k <= size_t(rx) && k < n; ++k) {
        for (size_t i = k; i < n; ++i)
            across[i] = std::max(across[i], in[i - k]);
        for (size_t i = 0; i + k < n; ++i)
            across[i] = std::max(across[i], in[i + k]);
    }
    const int a = std::min(rx, w), b = std::max(a, w - rx);
    for (int y = 0; y < h && rx > 0; ++y) {
        const uint8_t *row = in + size_t(y) * w;
        uint8_t *o = across + size_t(y) * w;
        auto clipped = [&](int x) {
            uint8_t m = 0;
            for (int k = std::max(0, x - rx), e = std::min(w - 1, x + rx); k <= e; ++k)
                m = std::max(m, row[k]);
            o[x] = m;
        };
        for (int x = 0; x < a; ++x)
            clipped(x);
        for (int x = b; x < w; ++x)
            clipped(x);
    }
    // Down the columns: a row's neighbours are w samples away, and the
    // windows past the block's first and last rows are clipped by the ends
    // of the run.
    std::copy(across, across + n, out);
    for (int k = 1; k <= ry && k < h; ++k) {
        const size_t d = size_t(k) * size_t(w);
        for (size_t i = d; i < n; ++i)
            out[i] = std::max(out[i], across[i - d]);
        for (size_t i = 0; i + d < n; ++i)
            out[i] = std::max(out[i], across[i + d]);
    }
}

void spreadBeam(Plane *plane, int spotW, int spotH, ThreadPool &pool, std::vector<uint16_t> *scratch)
{
    if (!plane->r16 || plane->width <= 0 || plane->height <= 0)
        return;
    const int w = plane->width, h = plane->height, rx = spotW / 2, ry = spotH / 2;
    uint16_t *data = plane->r16Data();
    scratch->resize(size_t(w) * h);
    uint16_t *across = scratch->data();
    // Across the rows into the scratch, then down the columns back, each
    // in parts of at least kSpreadSamples: a smaller part costs little more
    // than waking the thread that takes it, so a panel's small plane wakes
    // few threads or none.
    const int least = std::max(1, kSpreadSamples / w);
    pool.runAtLeast(h, least, [&](unsigned, int r0, int r1) {
        for (int y = r0; y < r1; ++y)
            spreadRow(data + size_t(y) * w, w, rx, across + size_t(y) * w);
    });
    pool.runAtLeast(h, least, [&](unsigned, int r0, int r1) {
        for (int y = r0; y < r1; ++y)
            spreadColumns(across, w, h, ry, y, data + size_t(y) * w);
    });
}

} // namespace felmar
