#include "engine/plots.h"

#include "engine/beam.h"
#include "engine/density.h"
#include "input/testsignal.h"

#include <algorithm>
#include <cmath>

namespace felmar {

namespace {

constexpr double kBlack = 64, kWhite = 940, kSpan = kWhite - kBlack;

// Codes of a percentage of black ... white.
double codeOf(double percent)
{
    return kBlack + percent * kSpan / 100;
}

uint32_t bgra(int r, int g, int b)
{
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// A label box at the left of the trace, centred on y.
PlotGraticule::Label scaleLabel(const Layout &l, const std::string &text, double y)
{
    const int c = std::clamp(int(std::lround(y)), 8, l.panelH - 8);
    return {text, {2, c - 7, l.rectL - 4, c + 7}};
}

// A caption in the top right corner of the area starting at `top`.
PlotGraticule::Label caption(const Layout &l, const std::string &text, double top)
{
    const int w = 8 * int(text.size()) + 8, t = int(top) + 2;
    return {text, {l.rectR - w - 2, t, l.rectR - 2, t + 15}};
}

// The percent marks of a level axis over [top, top + height): black and
// white solid, the others dashed.
void levelMarks(const Layout &l, const PlotAxis &axis, double top, double height, const std::vector<int> &percents,
                PlotGraticule *g)
{
    for (int p : percents) {
        const double y = axis.y(codeOf(p), top, height);
        g->lines.push_back({double(l.rectL), y, double(l.rectR), y, p != 0 && p != 100});
        g->labels.push_back(scaleLabel(l, std::to_string(p), y));
    }
}

// The YCbCr vector: luma up from the centre against Cb above, down against
// Cr below; a code's place across the trace and along each half.
struct LightningGeometry {
    double left, width, mid, half;
    double x(double chroma) const { return left + (chroma + 0.5) * width / 1024; }
    double yTop(double luma) const { return mid - (luma + 0.5) * half / 1024; }
    double yBottom(double luma) const { return mid + (luma + 0.5) * half / 1024; }
};

LightningGeometry lightningOf(const Layout &l)
{
    const double half = (l.rectB - l.rectT) / 2.0;
    return {double(l.rectL), double(l.rectR - l.rectL), l.rectT + half, half};
}

void ycbcrGraticule(const Layout &l, PlotGraticule *g)
{
    const LightningGeometry geo = lightningOf(l);
    g->lines.push_back({double(l.rectL), geo.mid, double(l.rectR), geo.mid, false});
    g->lines.push_back({geo.x(512), double(l.rectT), geo.x(512), geo.mid, true});
    g->lines.push_back({geo.x(512), geo.mid, geo.x(512), double(l.rectB), true});
    for (double y : {geo.yTop(kWhite), geo.yBottom(kWhite)})
        g->lines.push_back({double(l.rectL), y, double(l.rectR), y, true});
    g->labels.push_back(scaleLabel(l, "100", geo.yTop(kWhite)));
    g->labels.push_back(scaleLabel(l, "0", geo.mid));
    g->labels.push_back(scaleLabel(l, "100", geo.yBottom(kWhite)));
    g->labels.push_back(caption(l, "Y/Cb", l.rectT));
    g->labels.push_back({"Y/Cr", {l.rectR - 42, l.rectB - 17, l.rectR - 2, l.rectB - 2}});
    // The targets of the marks choice: a cross per bar and half; with both
    // sets the labels go to the 75 % targets.
    const bool show100 = !(l.flags & DF_MARKS100_OFF), show75 = !(l.flags & DF_MARKS75_OFF);
    for (int set = 0; set < 2; ++set) {
        if (!(set == 0 ? show100 : show75))
            continue;
        const double level = set == 0 ? 1.0 : 0.75, arm = set == 0 ? 5 : 4;
        const bool labelled = set == 1 || !show75;
        for (const BarTarget &t : kBarTargets) {
            const BarCodes c = barCodes(t.bar, level);
            const double pts[2][2] = {{geo.x(c.cb), geo.yTop(c.y)}, {geo.x(c.cr), geo.yBottom(c.y)}};
            for (const auto &p : pts) {
                g->lines.push_back({p[0] - arm, p[1], p[0] + arm, p[1], false});
                g->lines.push_back({p[0], p[1] - arm, p[0], p[1] + arm, false});
                if (labelled) {
                    const int bl = int(std::lround(p[0] + arm + 2)), bt = int(std::lround(p[1] - arm - 12));
                    g->labels.push_back({t.label, {bl, bt, bl + 20, bt + 14}});
                }
            }
        }
    }
}

} // namespace

bool isPlot(int32_t type)
{
    return type == DT_YCBCR_VECTOR || type == DT_CHANNEL_PLOT || type == DT_YC_PEAK || type == DT_LUMA_PEAK;
}

bool isTwoPlanePlot(int32_t type, uint32_t flags)
{
    return type == DT_YCBCR_VECTOR || (type == DT_CHANNEL_PLOT && !(flags & DF_ONLY_LUMA));
}

PlotAxis peakAxis(bool chroma)
{
    return chroma ? PlotAxis{codeOf(-50), codeOf(150)} : PlotAxis{-0.5, 1023.5};
}

PlotGraticule plotGraticule(const Layout &l)
{
    PlotGraticule g;
    const double top = l.rectT, height = l.rectB - l.rectT;
    switch (l.type) {
    case DT_YCBCR_VECTOR:
        ycbcrGraticule(l, &g);
        break;
    case DT_CHANNEL_PLOT:
        if (l.flags & DF_ONLY_LUMA) {
            levelMarks(l, peakAxis(false), top, height, {0, 50, 100}, &g);
            g.labels.push_back(caption(l, "Y", top));
        } else {
            levelMarks(l, peakAxis(false), top, height / 2, {0, 50, 100}, &g);
            levelMarks(l, peakAxis(false), top + height / 2, height / 2, {0, 50, 100}, &g);
            g.lines.push_back({double(l.rectL), top + height / 2, double(l.rectR), top + height / 2, false});
            g.labels.push_back(caption(l, "RGB", top));
            g.labels.push_back(caption(l, "Y", top + height / 2));
        }
        break;
    case DT_YC_PEAK:
        levelMarks(l, peakAxis(true), top, height, {-50, 0, 50, 100, 150}, &g);
        g.labels.push_back(caption(l, "Y+C/Y-C", top));
        break;
    case DT_LUMA_PEAK:
        levelMarks(l, peakAxis(false), top, height, {0, 50, 100}, &g);
        g.labels.push_back(caption(l, "LUMA PEAK", top));
        break;
    default:
        break;
    }
    return g;
}

void drawYcbcrPlot(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Plane *top, Plane *bottom)
{
    const Frame &f = *src.frame;
    const int w = top->width, h = top->height;
    if (w <= 0 || h <= 0 || src.right <= src.left || src.bottom <= src.top)
        return;
    const size_t cells = size_t(w) * h;
    scratch.begin(pool.size(), 2 * cells);
    // Cells of a code across (chroma) and along each half (luma; black at
    // the centre line, the top plane's last row and the bottom plane's first).
    int column[1024], rowTop[1024], rowBottom[1024];
    for (int code = 0; code < 1024; ++code) {
        column[code] = std::min(w - 1, code * w / 1024);
        rowBottom[code] = std::min(h - 1, code * h / 1024);
        rowTop[code] = h - 1 - rowBottom[code];
    }
    // A distribution, not a picture: every other line, each pixel pair
    // once with its mean luma (the pair shares its Cb and Cr).
    const int c0 = src.left / 2, c1 = std::min((src.right + 1) / 2, f.chromaWidth());
    const int lines = (src.bottom - src.top + 1) / 2;
    pool.run(lines, [&](unsigned worker, int l0, int l1) {
        uint32_t *up = scratch.counters(worker), *down = up + cells;
        for (int r = src.top + 2 * l0; r < src.top + 2 * l1 && r < src.bottom; r += 2) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            // Runs of pairs in the same two cells are added at once.
            size_t cellUp = SIZE_MAX, cellDown = SIZE_MAX;
            uint32_t run = 0;
            for (int c = c0; c < c1; ++c) {
                const int x = 2 * c, next = std::min(x + 1, src.right - 1);
                const int luma = std::min((y[x] + y[next] + 1) >> 1, 1023);
                const size_t u = size_t(rowTop[luma]) * w + column[std::min<int>(cb[c], 1023)],
                             d = size_t(rowBottom[luma]) * w + column[std::min<int>(cr[c], 1023)];
                if (u == cellUp && d == cellDown) {
                    ++run;
                    continue;
                }
                if (run) {
                    up[cellUp] += run;
                    down[cellDown] += run;
                }
                cellUp = u;
                cellDown = d;
                run = 1;
            }
            if (run) {
                up[cellUp] += run;
                down[cellDown] += run;
            }
        }
    });
    // Each half spreads the pairs of every other line over a plane twice as
    // wide as high: brighter per count than the vectorscope.
    const Gain gain(double(lines) * (c1 - c0) / (w / 4.0), src.intensity);
    const std::vector<const uint32_t *> counted = scratch.counted();
    pool.run(2 * h, [&](unsigned, int a, int b) {
        for (size_t i = size_t(a) * w; i < size_t(b) * w; ++i) {
            uint32_t sum = 0;
            for (const uint32_t *part : counted)
                sum += part[i];
            (i < cells ? top->r16Data()[i] : bottom->r16Data()[i - cells]) = gain(sum);
        }
    });
}

namespace {

const RgbTables &rgbTablesOf(Matrix m)
{
    static const RgbTables tables[3] = {[] { RgbTables t; t.build(Matrix::Bt601); return t; }(),
                                        [] { RgbTables t; t.build(Matrix::Bt709); return t; }(),
                                        [] { RgbTables t; t.build(Matrix::Bt2020); return t; }()};
    return tables[std::clamp(int(m), 0, 2)];
}

} // namespace

void drawChannelPlot(const ScopeSource &src, const Layout &layout, ThreadPool &pool, int width, int height,
                     std::vector<Plane> *out)
{
    const Frame &f = *src.frame;
    const bool luma = layout.flags & DF_ONLY_LUMA;
    const int planes = luma ? 1 : 2, channels = luma ? 1 : 4; // Y, then R, G, B
    out->resize(size_t(planes));
    // Stacked planes each show in half the height: half the rows are enough.
    height = luma ? height : height / 2;
    static thread_local Plane levels[4];
    static thread_local std::vector<uint16_t> counts, beamScratch;
    for (Plane &p : levels)
        if (p.width != width || p.height != height || !p.r16)
            p.resize(width, height, true);
    const int cols = src.right - src.left;
    if (width <= 0 || height <= 0 || cols <= 0 || src.bottom <= src.top)
        return;
    const size_t cells = size_t(width) * height;
    counts.assign(size_t(channels) * cells, 0);
    // A distribution of levels per column: one picture column per plane
    // column and every fourth line are enough to show it, and each worker
    // owns a strip of columns, so nothing is merged.
    constexpr int kLineStep = 4;
    const RgbTables &t = rgbTablesOf(src.matrix);
    int rowOf[1024];
    for (int code = 0; code < 1024; ++code)
        rowOf[code] = (1023 - code) * height / 1024;
    const int lastChroma = f.chromaWidth() - 1;
    // The workers reach the calling thread's buffers through pointers.
    uint16_t *count = counts.data();
    pool.run(width, [&](unsigned, int a, int b) {
        for (int r = src.top; r < src.bottom; r += kLineStep) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            for (int x = a; x < b; ++x) {
                const int px = src.left + int(int64_t(x) * cols / width), c = std::min(px / 2, lastChroma);
                const int yy = std::min<int>(y[px], 1023), u = std::min<int>(cb[c], 1023),
                          v = std::min<int>(cr[c], 1023);
                ++count[size_t(rowOf[yy]) * width + x];
                if (luma)
                    continue;
                const int32_t base = t.y[yy], rgb[3] = {base + t.rCr[v], base + t.gCb[u] + t.gCr[v], base + t.bCb[u]};
                for (int k = 0; k < 3; ++k) {
                    const int code = std::clamp(64 + (rgb[k] * 876 + 2048) / 4096, 0, 1023);
                    ++count[size_t(k + 1) * cells + size_t(rowOf[code]) * width + x];
                }
            }
        }
    });
    const Gain gain((src.bottom - src.top + kLineStep - 1) / kLineStep, src.intensity);
    for (int k = 0; k < channels; ++k) {
        uint16_t *o = levels[k].r16Data();
        const uint16_t *in = counts.data() + size_t(k) * cells;
        pool.run(height, [&](unsigned, int r0, int r1) {
            for (size_t i = size_t(r0) * width; i < size_t(r1) * width; ++i)
                o[i] = gain(in[i]);
        });
        int sw, sh;
        beamSpot(layout, planes, levels[k], &sw, &sh);
        spreadBeam(&levels[k], sw, sh, pool, &beamScratch);
    }
    auto colour = [&](Plane *dst, const Plane *r, const Plane *g, const Plane *b) {
        if (dst->width != width || dst->height != height || dst->r16)
            dst->resize(width, height, false);
        uint32_t *o = dst->bgraData();
        pool.run(height, [&](unsigned, int r0, int r1) {
            for (size_t i = size_t(r0) * width; i < size_t(r1) * width; ++i)
                o[i] = bgra(r ? r->r16Data()[i] >> 8 : 0, g ? g->r16Data()[i] >> 8 : 0, b ? b->r16Data()[i] >> 8 : 0);
        });
    };
    // Stacked planes: the last on top, so the R'G'B' plane comes last.
    colour(&(*out)[0], nullptr, &levels[0], nullptr);
    if (!luma)
        colour(&(*out)[1], &levels[1], &levels[2], &levels[3]);
}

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
    std::fill(out->data.begin(), out->data.end(), uint8_t(0));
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
    pool.run(src.bottom - src.top, [&](unsigned worker, int r0, int r1) {
        uint32_t *hi = scratch.counters(worker), *lo = hi + cols;
        std::vector<int32_t> up(static_cast<size_t>(cols)), down(static_cast<size_t>(cols));
        std::vector<int32_t> amps(static_cast<size_t>(lastChroma + 1), 0);
        for (int r = src.top + r0; r < src.top + r1; ++r) {
            const uint16_t *y = f.row(r) + src.left, *cb = f.cbRow(r), *cr = f.crRow(r);
            // Once per chroma sample: the pixel pair shares it.
            if (chroma)
                for (int c = src.left / 2; c <= std::min((src.right - 1) / 2, lastChroma); ++c)
                    amps[size_t(c)] = amplitude[size_t(std::abs(std::min<int>(cb[c], 1023) - 512)) * 513 +
                                                size_t(std::abs(std::min<int>(cr[c], 1023) - 512))];
            for (int x = 0; x < cols; ++x) {
                const int32_t amp = amps[size_t(std::min((src.left + x) / 2, lastChroma))];
                const int32_t luma = std::min<int32_t>(y[x], 1023);
                up[size_t(x)] = luma + amp + kOffset;
                down[size_t(x)] = kOffset - (luma - amp);
            }
            for (int x = 0; x < cols; ++x) {
                hi[x] = std::max(hi[x], uint32_t(up[size_t(x)]));
                lo[x] = std::max(lo[x], uint32_t(down[size_t(x)]));
            }
        }
    });
    const PlotAxis axis = peakAxis(chroma);
    auto rowOf = [&](double code) { return std::clamp(int(axis.y(code, 0, h)), 0, h - 1); };
    const std::vector<const uint32_t *> counted = scratch.counted();
    const int top940 = rowOf(kWhite), bottom64 = rowOf(kBlack);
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

} // namespace felmar
