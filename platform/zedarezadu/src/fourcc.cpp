#include "zedarezadu.h"

#include <algorithm>
#include <iterator>

namespace {

// Codes in memory byte order (first character in the low byte).
const uint32_t kMpegCodes[] = {
    HKX_FOURCC('M', 'M', 'E', 'S'), HKX_FOURCC('M', '7', '0', '1'), HKX_FOURCC('m', 'p', 'g', '1'),
    HKX_FOURCC('m', 'p', 'g', '2'), HKX_FOURCC('M', 'P', 'G', '2'), HKX_FOURCC('m', 'p', '2', 'v'),
};

// XDCAM HD: "xd5" or "xdv" and one more character, in either byte order.
bool isXdcam(uint32_t fourcc)
{
    const uint32_t swapped = __builtin_bswap32(fourcc);
    for (uint32_t code : {fourcc, swapped}) {
        const uint32_t head = code & 0x00FFFFFFu;
        if (head == HKX_FOURCC('x', 'd', '5', 0) || head == HKX_FOURCC('x', 'd', 'v', 0))
            return true;
    }
    return false;
}

} // namespace

extern "C" ZEDAREZADU_API int fccIsMpeg(uint32_t fourcc)
{
    return std::find(std::begin(kMpegCodes), std::end(kMpegCodes), fourcc) != std::end(kMpegCodes)
           || isXdcam(fourcc);
}
