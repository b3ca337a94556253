#include "engine/monitormodes.h"
#include "engine/scopes.h"
#include "engine/scopetables.h"

namespace felmar {

void pictureRow(const ScopeSource &src, int r, uint32_t *o)
{
    const Frame &f = *src.frame;
    const Rgb8Tables &t = tablesOf<Rgb8Tables>(src.matrix);
    const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
    for (int c = 0; c < f.chromaWidth(); ++c) {
        const int u = cb[c] & 1023, v = cr[c] & 1023;
        const int32_t rc = t.rCr[v], gc = t.gCb[u] + t.gCr[v], bc = t.bCb[u];
        for (int k = 0; k < 2; ++k) {
            const int32_t yy = t.y[y[2 * c + k] & 1023];
            o[2 * c + k] = 0xFF000000u | Rgb8Tables::clamp8(yy + rc) << 16 | Rgb8Tables::clamp8(yy + gc) << 8 |
                           Rgb8Tables::clamp8(yy + bc);
        }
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
} // namespace felmar
