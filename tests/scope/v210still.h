// Writes 10-bit Cb Y Cr Y samples as a v210 still: rows of groups of 48
// pixels in 128 bytes, three samples per little-endian 32-bit word.
#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace v210 {

// sample(row, k): word k (0 .. 2 x width - 1) of a row, Cb Y Cr Y order.
inline bool write(const QString &path, int width, int height, const std::function<uint16_t(int, int)> &sample)
{
    const int rowBytes = (width + 47) / 48 * 128;
    std::vector<uint8_t> bytes(size_t(rowBytes) * size_t(height), 0);
    for (int row = 0; row < height; ++row) {
        uint8_t *out = bytes.data() + size_t(row) * size_t(rowBytes);
        for (int k = 0; k < 2 * width; k += 3) {
            uint32_t word = 0;
            for (int j = 0; j < 3 && k + j < 2 * width; ++j)
                word |= uint32_t(sample(row, k + j) & 0x3FF) << (10 * j);
            for (int b = 0; b < 4; ++b)
                out[(k / 3) * 4 + b] = uint8_t(word >> (8 * b));
        }
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}

} // namespace v210
