#include "drawflagword.h"

#include <iterator>

namespace DrawFlags {

namespace {

const uint32_t kHistogramTypeBits[] = {0, DF_RGB_HISTOGRAM, DF_HSV, DF_ONLY_LUMA,
                                       DF_HSV | DF_ONLY_LUMA};

// The sync patterns in the option panel's list order.
const int kSyncPatternCodes[] = {0x03, 0x02, 0x05, 0x01, 0x23, 0x24, 0x10, 0x11, 0x13, 0x12,
                                 0x15, 0x20, 0x17, 0x19, 0x14, 0x22, 0x18, 0x21, 0x16};

} // namespace

uint32_t withHistogramType(uint32_t word, int type)
{
    word &= ~DF_HISTO_TYPE_BITS;
    if (type >= 0 && type < int(std::size(kHistogramTypeBits)))
        word |= kHistogramTypeBits[type];
    return word;
}

int histogramType(uint32_t word)
{
    if ((word & DF_HSV) && (word & DF_ONLY_LUMA))
        return 4;
    if (word & DF_ONLY_LUMA)
        return 3;
    if (word & DF_RGB_HISTOGRAM)
        return 1;
    if (word & DF_HSV)
        return 2;
    return 0;
}

int syncPatternCode(int index)
{
    if (index < 0 || index >= int(std::size(kSyncPatternCodes)))
        return -1;
    return kSyncPatternCodes[index];
}

} // namespace DrawFlags
