#include "shownpicture.h"

#include "engine/monitormodes.h"
#include "engine/threadpool.h"

#include <picturefit.h>

#include <algorithm>
#include <functional>

namespace felmar {

void shownPictureSize(int rasterW, int rasterH, int panelW, int panelH, int *width, int *height)
{
    *width = rasterW;
    *height = rasterH;
    if (panelW <= 0 || panelH <= 0 || rasterW <= 0 || rasterH <= 0)
        return;
    // The whole pixels the panel places its picture at.
    const HkxPictureRect shown = hkxFitPicture(panelW, panelH, rasterW, rasterH);
    if (shown.width >= rasterW || shown.height >= rasterH)
        return;
    *width = shown.width;
    *height = shown.height;
}

namespace {

// Which input samples make up each output sample, and by how much (in
// 1/65536 of the output sample, summing to 65536 for each).
struct AreaTaps {
    std::vector<int> first;    // per output sample: its first input sample
    std::vector<size_t> start; // per output sample (and one past): its weights
    std::vector<uint32_t> weight;

    AreaTaps(int from, int to) : first(size_t(to)), start(size_t(to) + 1)
    {
        // Positions in 1/to of an input sample: output i covers
        // [i * from, (i + 1) * from).
        for (int i = 0; i < to; ++i) {
            const int64_t a = int64_t(i) * from, b = a + from;
            const int s0 = int(a / to), s1 = int(std::min<int64_t>(from, (b + to - 1) / to));
            first[size_t(i)] = s0;
            start[size_t(i)] = weight.size();
            uint32_t sum = 0;
            for (int s = s0; s < s1; ++s) {
                const int64_t cover = std::min<int64_t>(b, int64_t(s + 1) * to) - std::max<int64_t>(a, int64_t(s) * to);
                weight.push_back(uint32_t(cover * 65536 / from));
                sum += weight.back();
            }
            // What the rounding left goes to the sample covered most.
            const auto largest = std::max_element(weight.begin() + std::ptrdiff_t(start[size_t(i)]), weight.end());
            *largest += 65536 - sum;
        }
        start[size_t(to)] = weight.size();
    }
};

// sum[i] = weight * row[i] (Add: sum[i] += weight * row[i]) for the
// blocks of a fixed length in n bytes, which the compiler makes vector code
// of (a weight of 16 bits multiplies in halves of the vector's lanes);
// returns the length done.
template <bool Add, typename Weight>
size_t weighBlocks(uint32_t *__restrict sum, const uint8_t *__restrict row, size_t n, Weight weight)
{
    constexpr size_t kBlock = 16;
    size_t i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (size_t j = 0; j < kBlock; ++j) {
            const uint32_t v = uint32_t(weight) * uint32_t(Weight(row[i + j]));
            sum[i + j] = Add ? sum[i + j] + v : v;
        }
    return i;
}

// sum[i] = weight * row[i] (Add: sum[i] += weight * row[i]) for n bytes.
template <bool Add> void weighRow(uint32_t *sum, const uint8_t *row, size_t n, uint32_t weight)
{
    size_t i = weight <= 0xFFFF ? weighBlocks<Add>(sum, row, n, uint16_t(weight)) : weighBlocks<Add>(sum, row, n, weight);
    for (; i < n; ++i)
        sum[i] = (Add ? sum[i] : 0) + weight * row[i];
}

// One output row of `Channels` (1 or 4) bytes a pixel from the weighted
// sum of its input rows.
template <int Channels> void weighColumns(const uint32_t *column, const AreaTaps &across, int ow, uint8_t *o)
{
    for (int x = 0; x < ow; ++x) {
        const size_t a0 = across.start[size_t(x)], a1 = across.start[size_t(x) + 1];
        const uint32_t *c = column + size_t(across.first[size_t(x)]) * Channels;
        // The channels' sums written out one by one, so that they stay in
        // registers.
        uint64_t sum[4] = {};
        for (size_t k = a0; k < a1; ++k, c += Channels) {
            const uint64_t w = across.weight[k];
            sum[0] += w * c[0];
            if constexpr (Channels == 4) {
                sum[1] += w * c[1];
                sum[2] += w * c[2];
                sum[3] += w * c[3];
            }
        }
        auto rounded = [](uint64_t v) { return uint8_t((v + (uint64_t(1) << 31)) >> 32); };
        uint8_t *px = o + size_t(x) * Channels;
        px[0] = rounded(sum[0]);
        if constexpr (Channels == 4) {
            px[1] = rounded(sum[1]);
            px[2] = rounded(sum[2]);
            px[3] = rounded(sum[3]);
        }
    }
}

// The rows of an image to shrink: rowAt(r, buffer) gives row r of the
// image, made in `buffer` (a row's bytes, 4-byte aligned) when it is made
// on the way.
using RowSource = std::function<const uint8_t *(int row, uint8_t *buffer)>;

// shrinkBytes() of the image `rowAt` gives, each output row from the input
// rows it covers: an input row made on the way is made once for each
// output row it adds to and never stored whole.
void shrinkRows(const RowSource &rowAt, int w, int h, int channels, ThreadPool &pool, uint8_t *out, int ow, int oh)
{
    const AreaTaps across(w, ow), down(h, oh);
    const size_t rowBytes = size_t(w) * channels;
    pool.run(oh, [&](unsigned, int r0, int r1) {
        static thread_local std::vector<uint32_t> column, buffer;
        column.resize(rowBytes);
        buffer.resize((rowBytes + 3) / 4);
        uint8_t *const made = reinterpret_cast<uint8_t *>(buffer.data());
        // An output row's last input row is often the next one's first.
        int last = -1;
        const uint8_t *lastRow = nullptr;
        for (int r = r0; r < r1; ++r) {
            // The rows' weighted sum, then the columns' of that.
            const size_t d0 = down.start[size_t(r)], d1 = down.start[size_t(r) + 1];
            for (size_t k = d0; k < d1; ++k) {
                const int at = down.first[size_t(r)] + int(k - d0);
                if (at != last) {
                    lastRow = rowAt(at, made);
                    last = at;
                }
                if (k == d0)
                    weighRow<false>(column.data(), lastRow, rowBytes, down.weight[k]);
                else
                    weighRow<true>(column.data(), lastRow, rowBytes, down.weight[k]);
            }
            uint8_t *o = out + size_t(r) * ow * channels;
            if (channels == 4)
                weighColumns<4>(column.data(), across, ow, o);
            else
                weighColumns<1>(column.data(), across, ow, o);
        }
    });
}

} // namespace

void shrinkBytes(const uint8_t *in, int w, int h, int channels, ThreadPool &pool, uint8_t *out, int ow, int oh)
{
    const size_t rowBytes = size_t(w) * channels;
    shrinkRows([&](int r, uint8_t *) { return in + size_t(r) * rowBytes; }, w, h, channels, pool, out, ow, oh);
}

void shrinkPicture(const ScopeSource &src, ThreadPool &pool, Plane *out)
{
    const Frame &f = *src.frame;
    shrinkRows(
        [&](int r, uint8_t *buffer) {
            pictureRow(src, r, reinterpret_cast<uint32_t *>(buffer));
            return buffer;
        },
        f.width, f.height, 4, pool, out->data.data(), out->width, out->height);
}

void drawShownPicture(const ScopeSource &src, int width, int height, ThreadPool &pool, Plane *out)
{
    const Frame &f = *src.frame;
    if (width >= f.width || height >= f.height) {
        drawPicture(src, pool, out);
        return;
    }
    if (out->width != width || out->height != height || out->r16)
        out->resize(width, height, false);
    if (src.monitor && drawMonitorPicture(src, *src.monitor, pool, out))
        return;
    shrinkPicture(src, pool, out);
}

} // namespace felmar
