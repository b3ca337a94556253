#include "engine/glyphs.h"
#include "engine/monitormodes.h"
#include "engine/pagetext.h"
#include "engine/scopes.h"
#include "engine/scopetables.h"

namespace felmar {

namespace {

inline uint32_t clampedBgra(int32_t r, int32_t g, int32_t b)
{
    return 0xFF000000u | Rgb8Tables::clamp8(r) << 16 | Rgb8Tables::clamp8(g) << 8 | Rgb8Tables::clamp8(b);
}

} // namespace

void pictureRow(const ScopeSource &src, int r, uint32_t *o)
{
    const Frame &f = *src.frame;
    const Rgb8Tables &t = tablesOf<Rgb8Tables>(src.matrix);
    const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
    const int pairs = f.chromaWidth();
    // Blocks of chroma pairs: the tables' terms are looked up first, then
    // added, clamped and packed in a loop of a fixed length, which the
    // compiler makes vector code of.
    constexpr int kBlock = 16;
    int32_t even[kBlock], odd[kBlock], rc[kBlock], gc[kBlock], bc[kBlock];
    auto terms = [&](int u, int v, int j) {
        rc[j] = t.rCr[v];
        gc[j] = t.gCb[u] + t.gCr[v];
        bc[j] = t.bCb[u];
    };
    int c = 0;
    for (; c + kBlock <= pairs; c += kBlock) {
        for (int j = 0; j < kBlock; ++j) {
            terms(cb[c + j] & 1023, cr[c + j] & 1023, j);
            even[j] = t.y[y[2 * (c + j)] & 1023];
            odd[j] = t.y[y[2 * (c + j) + 1] & 1023];
        }
        uint32_t *out = o + 2 * c;
        for (int j = 0; j < kBlock; ++j) {
            out[2 * j] = clampedBgra(even[j] + rc[j], even[j] + gc[j], even[j] + bc[j]);
            out[2 * j + 1] = clampedBgra(odd[j] + rc[j], odd[j] + gc[j], odd[j] + bc[j]);
        }
    }
    for (; c < pairs; ++c) {
        terms(cb[c] & 1023, cr[c] & 1023, 0);
        for (int k = 0; k < 2; ++k) {
            const int32_t yy = t.y[y[2 * c + k] & 1023];
            o[2 * c + k] = clampedBgra(yy + rc[0], yy + gc[0], yy + bc[0]);
        }
    }
    if (f.width & 1) {
        // An odd width's last pixel takes the row's last chroma sample (a
        // frame one pixel wide has none: no colour).
        if (pairs > 0)
            terms(cb[pairs - 1] & 1023, cr[pairs - 1] & 1023, 0);
        else
            terms(512, 512, 0);
        const int32_t yy = t.y[y[f.width - 1] & 1023];
        o[f.width - 1] = clampedBgra(yy + rc[0], yy + gc[0], yy + bc[0]);
    }
}

void drawPicture(const ScopeSource &src, ThreadPool &pool, Plane *out)
{
    const Frame &f = *src.frame;
    if (out->width != f.width || out->height != f.height || out->r16)
        out->resize(f.width, f.height, false);
    if (src.monitor && drawMonitorPicture(src, *src.monitor, pool, out))
        return;
    pool.run(f.height, [&](unsigned, int r0, int r1) {
        for (int r = r0; r < r1; ++r)
            pictureRow(src, r, out->bgraData() + size_t(r) * f.width);
    });
}
void markNoSignal(Plane *out)
{
    // In the middle, about half the picture's width, in the status page's
    // colour for a fault: readable in the smallest panel.
    static const std::string kText = "NO SIGNAL";
    const int columns = int(kText.size());
    const int scale = pageScale(out->width, out->height, 2 * columns, 6);
    const int w = (columns * kGlyphAdvance - (kGlyphAdvance - kGlyphW)) * scale;
    drawText(out, (out->width - w) / 2, (out->height - kGlyphH * scale) / 2, kText, pagecolour::kBad, scale);
}

} // namespace felmar
