#include "engine/sampledensity.h"

#include <cstring>

namespace felmar {

namespace {

// Cells summed at a time, in the first-level cache.
constexpr int kEmitBlock = 512;
// Cells per part of the summing at least: a part of fewer costs less than
// waking a thread for it.
constexpr int kEmitLeast = 32768;

// The intensities of `n` sums. Most cells of a plot are empty: eight at a
// time, through the gain only where one of them counted.
void writeIntensities(const uint32_t *sum, int n, const Gain &gain, uint16_t *out)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint32_t any = 0;
        for (int k = i; k < i + 8; ++k)
            any |= sum[k];
        if (!any) {
            std::memset(out + i, 0, 8 * sizeof *out);
            continue;
        }
        for (int k = i; k < i + 8; ++k)
            out[k] = gain(sum[k]);
    }
    for (; i < n; ++i)
        out[i] = gain(sum[i]);
}

} // namespace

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
    pool.runAtLeast(cells, kEmitLeast, [&](unsigned, int a, int b) {
        uint32_t sum[kEmitBlock];
        for (int i0 = a; i0 < b; i0 += kEmitBlock) {
            const int n = std::min(kEmitBlock, b - i0);
            std::fill_n(sum, n, 0u);
            for (uint32_t *c : lit) {
                for (int i = 0; i < n; ++i)
                    sum[i] += c[i0 + i];
                std::fill_n(c + i0, n, 0u);
            }
            writeIntensities(sum, n, gain, o + i0);
        }
    });
    for (size_t w = 0; w < counted.size(); ++w)
        if (counted[w])
            scratch.zeroed(unsigned(w));
}

} // namespace felmar
