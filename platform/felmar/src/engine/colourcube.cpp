// Colour Cube (26): every sample's R'G'B' as a point in the cube of the
// legal colours, seen from a fixed place: black at the bottom, white at the
// top, the grey axis upright between them, the primaries and secondaries
// around it. Colours outside 0 ... 100 % land outside the cube's edges.
#include "engine/plots.h"
#include "engine/sampledensity.h"
#include "engine/videoscope.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <immintrin.h>
#include <memory>
#include <mutex>
#include <vector>

namespace felmar {

namespace {

// The view: turned about the grey axis, then tilted towards the viewer.
constexpr double kTurn = 20 * M_PI / 180, kTilt = 25 * M_PI / 180;
// The room around the cube: R'G'B' this far beyond 0 and 1 still shows.
constexpr double kBeyond = 0.1;
constexpr int kMargin = 4, kLabelRoom = 14;
// The trace's largest side, as the vectorscope's: its counters stay small
// on the largest screens.
constexpr int kLargest = 1024;

struct Corner {
    const char *label;
    double rgb[3];
};
constexpr Corner kCorners[8] = {{"Bk", {0, 0, 0}}, {"R", {1, 0, 0}}, {"G", {0, 1, 0}},  {"B", {0, 0, 1}},
                                {"Yl", {1, 1, 0}}, {"Mg", {1, 0, 1}}, {"Cy", {0, 1, 1}}, {"W", {1, 1, 1}}};

// A colour on the screen (across, up) and its nearness to the viewer.
struct Seen {
    double x, up, near;
};

Seen seen(const double rgb[3])
{
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    const double a = (2 * r - g - b) / std::sqrt(6.0), c = (g - b) / std::sqrt(2.0), h = (r + g + b) / std::sqrt(3.0);
    const double x = a * std::cos(kTurn) - c * std::sin(kTurn), depth = a * std::sin(kTurn) + c * std::cos(kTurn);
    return {x, h * std::cos(kTilt) - depth * std::sin(kTilt), depth * std::cos(kTilt) + h * std::sin(kTilt)};
}

// The screen extent of the cube with its room around it.
struct Extent {
    double left, right, bottom, top;
};

Extent extent()
{
    Extent e{1e9, -1e9, 1e9, -1e9};
    for (const Corner &c : kCorners) {
        double rgb[3];
        for (int k = 0; k < 3; ++k)
            rgb[k] = c.rgb[k] ? 1 + kBeyond : -kBeyond;
        const Seen s = seen(rgb);
        e.left = std::min(e.left, s.x);
        e.right = std::max(e.right, s.x);
        e.bottom = std::min(e.bottom, s.up);
        e.top = std::max(e.top, s.up);
    }
    return e;
}

// R'G'B' to panel pixels of a layout's trace rectangle.
struct CubeView {
    double left, top, scale;
    Extent e;
    double x(const Seen &s) const { return left + (s.x - e.left) * scale; }
    double y(const Seen &s) const { return top + (e.top - s.up) * scale; }
};

CubeView viewOf(const Layout &l)
{
    const Extent e = extent();
    return {double(l.rectL), double(l.rectT), (l.rectR - l.rectL) / (e.right - e.left), e};
}

} // namespace

void placeColourCube(Layout *l)
{
    const Extent e = extent();
    const double w = e.right - e.left, h = e.top - e.bottom;
    const int room = kMargin + kLabelRoom * l->labelScale;
    const int roomW = l->panelW - 2 * room, roomH = l->panelH - 2 * room;
    const double scale = std::max(1.0, std::min({roomW / w, roomH / h, kLargest / std::max(w, h)}));
    const int width = std::max(1, int(w * scale)), height = std::max(1, int(h * scale));
    l->rectL = (l->panelW - width) / 2;
    l->rectR = l->rectL + width;
    l->rectT = (l->panelH - height) / 2;
    l->rectB = l->rectT + height;
}

void colourCubeGraticule(const Layout &l, PlotGraticule *g)
{
    const CubeView v = viewOf(l);
    std::array<Seen, 8> at;
    int farthest = 0;
    for (int i = 0; i < 8; ++i) {
        at[size_t(i)] = seen(kCorners[i].rgb);
        if (at[size_t(i)].near < at[size_t(farthest)].near)
            farthest = i;
    }
    // The edges join corners one component apart; those of the corner
    // farthest from the viewer lie behind the cube, dashed. The grey axis
    // runs through it, dashed too.
    auto line = [&](int a, int b, bool dashed) {
        const Seen &p = at[size_t(a)], &q = at[size_t(b)];
        g->lines.push_back({v.x(p), v.y(p), v.x(q), v.y(q), dashed});
    };
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b) {
            int differ = 0;
            for (int k = 0; k < 3; ++k)
                differ += kCorners[a].rgb[k] != kCorners[b].rgb[k];
            if (differ == 1)
                line(a, b, a == farthest || b == farthest);
        }
    line(0, 7, true);
    // Each corner's name just outside it, away from the cube's middle.
    const double middle[3] = {0.5, 0.5, 0.5};
    const Seen m = seen(middle);
    for (int i = 0; i < 8; ++i) {
        const Seen &p = at[size_t(i)];
        double dx = v.x(p) - v.x(m), dy = v.y(p) - v.y(m);
        const double n = std::hypot(dx, dy);
        dx = n > 0 ? dx / n : 0;
        dy = n > 0 ? dy / n : -1;
        const int s = l.labelScale, cx = int(std::lround(v.x(p) + 12 * s * dx)),
                  cy = int(std::lround(v.y(p) + 12 * s * dy));
        g->labels.push_back({kCorners[i].label, {cx - 7 * s, cy - 7 * s, cx + 13 * s, cy + 7 * s}});
    }
}

namespace {

// A sample's cell: the screen is linear in R'G'B', which is linear in the
// codes, so each coordinate is a sum of a part per code. Grey lies on the
// upright axis: luma moves a point up or down only, and a pair's column is
// its chroma's. Places beyond the plane land on its edge.
//
// A part is its pixel across in the low half of a word and its pixel down
// in the high half: one addition sums both coordinates of three parts.
// The Cb and the Cr part each hold a quarter of a half's range more, so
// that a coordinate's zero is the middle of its half; the luma part holds
// rows only. Parts lie within a few plane sides (16 bits hold far more),
// so the low halves' sum never carries into the high one.
struct CubePlaces {
    static constexpr int32_t kHalf = 1 << 15;       // a coordinate's zero in its half
    static constexpr int32_t kPartHalf = kHalf / 2; // in each of a pair's two parts
    uint32_t cb[1024], cr[1024], luma[1024];
    int32_t width, height;

    void cells(const uint16_t *y, const uint16_t *cb, const uint16_t *cr, int pairs, uint32_t *first,
               uint32_t *second) const;

    CubePlaces(const CubeView &view, int w, int h, Matrix m) : width(w), height(h)
    {
        RgbTables t;
        t.build(m);
        // Where each component's full scale moves a point, in pixels.
        const double origin[3] = {0, 0, 0};
        const Seen o = seen(origin);
        double across[3], down[3];
        for (int k = 0; k < 3; ++k) {
            double unit[3] = {0, 0, 0};
            unit[k] = 1;
            const Seen s = seen(unit);
            across[k] = (s.x - o.x) * view.scale;
            down[k] = (o.up - s.up) * view.scale;
        }
        const double x0 = view.x(o) - view.left, y0 = view.y(o) - view.top;
        // Each part rounded on its own: a place is within a pixel of exact.
        const auto part = [](double x, double y) {
            const uint32_t px = uint32_t(std::lround(x) + kPartHalf), py = uint32_t(std::lround(y) + kPartHalf);
            return py << 16 | px;
        };
        constexpr double kFull = 4096; // the tables' full scale
        for (int c = 0; c < 1024; ++c) {
            // Luma adds rows only (modulo the word: a part may be negative).
            luma[c] = uint32_t(std::lround((down[0] + down[1] + down[2]) * t.y[c] / kFull)) << 16;
            cb[c] = part((across[1] * t.gCb[c] + across[2] * t.bCb[c]) / kFull,
                         (down[1] * t.gCb[c] + down[2] * t.bCb[c]) / kFull);
            cr[c] = part(x0 + (across[0] * t.rCr[c] + across[1] * t.gCr[c]) / kFull,
                         y0 + (down[0] * t.rCr[c] + down[1] * t.gCr[c]) / kFull);
        }
    }
};

// A pair's two parts and a sample's luma part to its cell, on the plane's
// edge where it lies beyond.
inline uint32_t cubeCell(const CubePlaces &p, uint32_t sum)
{
    const int32_t x = std::clamp(int32_t(sum & 0xFFFF) - CubePlaces::kHalf, 0, p.width - 1);
    const int32_t y = std::clamp(int32_t(sum >> 16) - CubePlaces::kHalf, 0, p.height - 1);
    return uint32_t(y * p.width + x);
}

void cubeCellsPlain(const CubePlaces &p, const uint16_t *y, const uint16_t *cb, const uint16_t *cr, int pairs,
                    uint32_t *first, uint32_t *second)
{
    for (int i = 0; i < pairs; ++i) {
        const uint32_t pair = p.cb[std::min<uint32_t>(cb[i], 1023)] + p.cr[std::min<uint32_t>(cr[i], 1023)];
        first[i] = cubeCell(p, pair + p.luma[std::min<uint32_t>(y[2 * i], 1023)]);
        second[i] = cubeCell(p, pair + p.luma[std::min<uint32_t>(y[2 * i + 1], 1023)]);
    }
}

// Eight codes of a row as 32-bit numbers, those above 1023 at 1023.
__attribute__((target("avx2"))) inline __m256i codes8(const uint16_t *row)
{
    const __m256i codes = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row)));
    return _mm256_min_epu32(codes, _mm256_set1_epi32(1023));
}

// cubeCell() of eight sums: a half less its zero is the half read as a
// signed 16-bit number; both are clamped at once, and the cell is one
// multiply-add of the two.
__attribute__((target("avx2"))) inline __m256i cubeCells8(const CubePlaces &p, __m256i sum)
{
    const __m256i zeros = _mm256_set1_epi32(int32_t(uint32_t(CubePlaces::kHalf) << 16 | uint32_t(CubePlaces::kHalf)));
    const __m256i last = _mm256_set1_epi32((p.height - 1) << 16 | (p.width - 1));
    const __m256i at = _mm256_min_epi16(_mm256_max_epi16(_mm256_xor_si256(sum, zeros), _mm256_setzero_si256()), last);
    return _mm256_madd_epi16(at, _mm256_set1_epi32(p.width << 16 | 1));
}

// cubeCellsPlain() eight pairs at a time, the parts gathered. Returns the
// pairs done (a multiple of eight).
__attribute__((target("avx2"))) int cubeCellsAvx2(const CubePlaces &p, const uint16_t *y, const uint16_t *cb,
                                                  const uint16_t *cr, int pairs, uint32_t *first, uint32_t *second)
{
    const int *cbParts = reinterpret_cast<const int *>(p.cb), *crParts = reinterpret_cast<const int *>(p.cr),
              *lumaParts = reinterpret_cast<const int *>(p.luma);
    int i = 0;
    for (; i + 8 <= pairs; i += 8) {
        const __m256i pair = _mm256_add_epi32(_mm256_i32gather_epi32(cbParts, codes8(cb + i), 4),
                                              _mm256_i32gather_epi32(crParts, codes8(cr + i), 4));
        // A pair's two luma samples are the low and the high half of a word.
        const __m256i lumas = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(y + 2 * i));
        const __m256i most = _mm256_set1_epi32(1023);
        const __m256i y0 = _mm256_min_epu32(_mm256_and_si256(lumas, _mm256_set1_epi32(0xFFFF)), most);
        const __m256i y1 = _mm256_min_epu32(_mm256_srli_epi32(lumas, 16), most);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(first + i),
                            cubeCells8(p, _mm256_add_epi32(pair, _mm256_i32gather_epi32(lumaParts, y0, 4))));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(second + i),
                            cubeCells8(p, _mm256_add_epi32(pair, _mm256_i32gather_epi32(lumaParts, y1, 4))));
    }
    return i;
}

// Gathers where the processor has AVX2, the plain loop for the rest.
void CubePlaces::cells(const uint16_t *y, const uint16_t *cb, const uint16_t *cr, int pairs, uint32_t *first,
                       uint32_t *second) const
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const int done = avx2 ? cubeCellsAvx2(*this, y, cb, cr, pairs, first, second) : 0;
    cubeCellsPlain(*this, y + 2 * done, cb + done, cr + done, pairs - done, first + done, second + done);
}

class ColourCubeKernel : public ScopeKernel {
public:
    explicit ColourCubeKernel(const Layout &l)
        : m_view(viewOf(l)), m_width(l.rectR - l.rectL), m_height(l.rectB - l.rectT)
    {
    }

    void draw(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, std::vector<Plane> *planes) const override
    {
        planes->resize(1);
        Plane &p = (*planes)[0];
        intensityPlane(&p, m_width, m_height, kTraceGreen);
        const std::shared_ptr<const CubePlaces> places = placesOf(src.matrix);
        // As bright per sample as the vectorscope of the plane's height.
        const double samples = double(src.right - src.left) * (src.bottom - src.top);
        drawSampleDensity(src, pool, scratch, *places, Gain(samples / (m_height / 4.0), src.intensity), &p);
    }

private:
    // The places of a matrix: some thousands of roundings, made again only
    // when the frames' matrix changes.
    std::shared_ptr<const CubePlaces> placesOf(Matrix m) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_places || m_matrix != m) {
            m_places = std::make_shared<const CubePlaces>(m_view, m_width, m_height, m);
            m_matrix = m;
        }
        return m_places;
    }

    CubeView m_view;
    int m_width, m_height;
    mutable std::mutex m_mutex;
    mutable std::shared_ptr<const CubePlaces> m_places;
    mutable Matrix m_matrix = Matrix::Bt709;
};

} // namespace

ScopeKernelPtr colourCubeKernel(int32_t, uint32_t, const Layout &l)
{
    return std::make_unique<ColourCubeKernel>(l);
}

} // namespace felmar
