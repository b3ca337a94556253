#include "engine/sampledensity.h"

#include "engine/scopetables.h"

#include <algorithm>

namespace felmar {

void drawSampleDensity(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, const SamplePlaces &places,
                       const Gain &gain, Plane *out)
{
    const Frame &f = *src.frame;
    const int w = places.width, h = places.height;
    const int pairs = f.chromaWidth();
    if (w <= 0 || h <= 0 || pairs <= 0 || src.right <= src.left || src.bottom <= src.top) {
        std::fill(out->data.begin(), out->data.end(), uint8_t(0));
        return;
    }
    const size_t cells = size_t(w) * size_t(h);
    scratch.begin(pool.size(), cells);
    pool.run(src.bottom - src.top, [&](unsigned worker, int r0, int r1) {
        uint32_t *acc = scratch.counters(worker);
        // A run of samples in one cell is added at once: one addition
        // after another to the same counter would wait for each other.
        size_t cell = 0;
        uint32_t run = 0;
        auto add = [&](int x, int y) {
            const size_t next = size_t(std::clamp(y, 0, h - 1)) * size_t(w) + size_t(std::clamp(x, 0, w - 1));
            if (next == cell) {
                ++run;
                return;
            }
            acc[cell] += run;
            cell = next;
            run = 1;
        };
        for (int r = src.top + r0; r < src.top + r1; ++r) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            for (int x = src.left; x < src.right;) {
                const int pair = std::min(x / 2, pairs - 1);
                const int u = clampCode(cb[pair]), v = clampCode(cr[pair]);
                const int32_t px = places.xCb[u] + places.xCr[v], py = places.yCb[u] + places.yCr[v];
                // The last pair also serves an odd width's last pixel.
                const int end = pair == pairs - 1 ? src.right : std::min(src.right, 2 * pair + 2);
                for (; x < end; ++x) {
                    const int l = clampCode(y[x]);
                    add((px + places.xY[l]) >> kPlaceBits, (py + places.yY[l]) >> kPlaceBits);
                }
            }
        }
        acc[cell] += run;
    });
    const std::vector<const uint32_t *> counted = scratch.counted();
    uint16_t *o = out->r16Data();
    pool.run(int(cells), [&](unsigned, int a, int b) {
        for (int i = a; i < b; ++i) {
            uint32_t sum = 0;
            for (const uint32_t *c : counted)
                sum += c[i];
            o[i] = gain(sum);
        }
    });
}

} // namespace felmar
