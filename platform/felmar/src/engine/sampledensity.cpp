#include "engine/sampledensity.h"

namespace felmar {

void countCells(uint32_t *acc, const uint32_t *first, const uint32_t *second, int pairs)
{
    for (int i = 0; i < pairs; ++i) {
        ++acc[first[i]];
        ++acc[second[i]];
    }
}

void emitDensity(ThreadPool &pool, ScopeScratch &scratch, const std::vector<uint32_t *> &counted, const Gain &gain,
                 Plane *out)
{
    std::vector<uint32_t *> lit;
    for (uint32_t *c : counted)
        if (c)
            lit.push_back(c);
    uint16_t *o = out->r16Data();
    const int cells = out->width * out->height;
    pool.run(cells, [&](unsigned, int a, int b) {
        for (int i = a; i < b; ++i) {
            uint32_t sum = 0;
            for (uint32_t *c : lit) {
                sum += c[i];
                c[i] = 0;
            }
            o[i] = gain(sum);
        }
    });
    for (size_t w = 0; w < counted.size(); ++w)
        if (counted[w])
            scratch.zeroed(unsigned(w));
}

} // namespace felmar
