/*
 * Reads the stored channel count, falling back to the default, and turns a count into a bit mask.
 */
#include "audiochannelcount.h"

#include <settingsvmo.h>
#include <zivereraz.h>

namespace audiochannels {

int stored()
{
    const int count = intViremo(QStringLiteral("AudioChannels"), kDefault);
    if (count == 8 || count == 16)
        return count;
    ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "Stored audio channel count %d is not 8 or 16; %d channels used", count,
              kDefault);
    return kDefault;
}

uint32_t mask(int count)
{
    if (count <= 0)
        return 0;
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. A count of 8 gives
    // 0x100 - 1 = 0xFF.
    return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
}

} // namespace audiochannels
