// RGB to Y'CbCr with the BT.709 matrix, limited range, in 16-bit fixed
// point (coefficients scaled by 65536 and by 219/255 or 224/255).
#include "survel.h"

#include <cstddef>

#define SURVEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kShift = 16;
constexpr int kRound = 1 << (kShift - 1);
// Y = 16 + (0.2126 R + 0.7152 G + 0.0722 B) * 219/255
constexpr int kYR = 11966, kYG = 40254, kYB = 4064;
// Cb = 128 + (-0.1146 R - 0.3854 G + 0.5 B) * 224/255
constexpr int kUR = -6597, kUG = -22187, kUB = 28784;
// Cr = 128 + (0.5 R - 0.4542 G - 0.0458 B) * 224/255
constexpr int kVR = 28784, kVG = -26148, kVB = -2637;

inline uint8_t luma(int r, int g, int b)
{
    return static_cast<uint8_t>(16 + ((kYR * r + kYG * g + kYB * b + kRound) >> kShift));
}

// r, g, b are sums of two pixels.
inline uint8_t chroma(int cr, int cg, int cb, int r, int g, int b)
{
    return static_cast<uint8_t>(128 + ((cr * r + cg * g + cb * b + (1 << kShift)) >> (kShift + 1)));
}

} // namespace

SURVEL_EXPORT int cycbcr_RGB32_to_uyvy(void *dst, const void *src, int width, int height,
                                       int dstPitch, int srcPitch, int, int)
{
    if (!dst || !src || width <= 0 || height <= 0 || dstPitch < ((width + 1) / 2) * 4 ||
        (srcPitch < width * 4 && -srcPitch < width * 4))
        return -1;
    for (int y = 0; y < height; ++y) {
        const uint8_t *in = static_cast<const uint8_t *>(src) + static_cast<ptrdiff_t>(y) * srcPitch;
        uint8_t *out = static_cast<uint8_t *>(dst) + static_cast<ptrdiff_t>(y) * dstPitch;
        for (int x = 0; x < width; x += 2) {
            const uint8_t *p0 = in + x * 4;
            const uint8_t *p1 = x + 1 < width ? p0 + 4 : p0;
            const int b0 = p0[0], g0 = p0[1], r0 = p0[2];
            const int b1 = p1[0], g1 = p1[1], r1 = p1[2];
            const int r = r0 + r1, g = g0 + g1, b = b0 + b1;
            out[0] = chroma(kUR, kUG, kUB, r, g, b);
            out[1] = luma(r0, g0, b0);
            out[2] = chroma(kVR, kVG, kVB, r, g, b);
            out[3] = luma(r1, g1, b1);
            out += 4;
        }
    }
    return 0;
}
