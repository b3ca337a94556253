#include "engine/sampledensity.h"

#include <vector>

namespace felmar {

void emitDensity(ThreadPool &pool, const ScopeScratch &scratch, const Gain &gain, Plane *out)
{
    const std::vector<const uint32_t *> counted = scratch.counted();
    uint16_t *o = out->r16Data();
    const int cells = out->width * out->height;
    pool.run(cells, [&](unsigned, int a, int b) {
        for (int i = a; i < b; ++i) {
            uint32_t sum = 0;
            for (const uint32_t *c : counted)
                sum += c[i];
            o[i] = gain(sum);
        }
    });
}

} // namespace felmar
