/*
 * Maps histogram types to draw-flag bits and back, and menu positions to sync-pattern codes, with
 * tables indexed by the number.
 */
#include "drawflagword.h"

#include "optioncatalogue.h"

#include <iterator>

namespace DrawFlags {

namespace {

const uint32_t kHistogramTypeBits[] = {0, DF_RGB_HISTOGRAM, DF_HSV, DF_ONLY_LUMA,
                                       DF_HSV | DF_ONLY_LUMA};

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
    // The pair must be tested before its single bits: type 4 is 0x10000002, and testing
    // DF_ONLY_LUMA first would read it as 3.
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
    return int(kSyncPatternCodes[index]);
}

} // namespace DrawFlags
