#include "engine/sampledensity.h"

#include <cstring>

namespace felmar {

namespace {

// A chunk of samples counted run by run: at least this many in so many
// samples the same cell as the one before.
constexpr int kRunsIn = 7, kRunsOutOf = 8;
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
    // A flat picture puts run after run of samples in one cell, where one
    // addition after another to the same counter would wait for each
    // other; a camera's noise puts neighbours in cells as good as at
    // random, where a branch on whether a sample's cell is the one before's
    // is mispredicted. A chunk that is mostly runs is counted run by run,
    // another sample by sample.
    int repeats = 0;
    for (int i = 0; i < pairs; ++i)
        repeats += int(first[i] == second[i]);
    for (int i = 1; i < pairs; ++i)
        repeats += int(first[i] == second[i - 1]);
    if (repeats * kRunsOutOf < (2 * pairs - 1) * kRunsIn) {
        for (int i = 0; i < pairs; ++i) {
            ++acc[first[i]];
            ++acc[second[i]];
        }
        return;
    }
    uint32_t cell = first[0], run = 0;
    const auto add = [&](uint32_t next) {
        if (next == cell) {
            ++run;
            return;
        }
        acc[cell] += run;
        cell = next;
        run = 1;
    };
    for (int i = 0; i < pairs; ++i) {
        add(first[i]);
        add(second[i]);
    }
    acc[cell] += run;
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
