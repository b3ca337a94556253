/*
 * Reads each meter's two stored texts and passes them to meterSetup, which turns them into
 * channels, weights and a mode. Nothing is cached, so each call asks the store again.
 */
#include "meterconfig.h"

#include <zivereraz.h>

#include <cstdio>

namespace felmar::audio {
namespace {

constexpr const char *kMetersKey = "HKX\\Advanced\\AudioMeters";
// Longer than any format or mode name; a longer stored text matches none.
constexpr uint32_t kTextBytes = 64;

struct StoredText {
    char text[kTextBytes] = {};
};

StoredText readText(const char *name, unsigned meter)
{
    char valueName[48];
    std::snprintf(valueName, sizeof valueName, "%s%u", name, meter);
    StoredText t;
    // The call gets the room in t.text through size. A failed read or a size of 64 or more
    // afterwards empties the text, so meterSetup never compares one that filled the whole buffer.
    uint32_t size = kTextBytes;
    if (kvCFGValueString(KVCFG_SHARED, kMetersKey, valueName, t.text, &size, KVCFG_READ) != 0
        || size >= kTextBytes)
        t.text[0] = '\0';
    return t;
}

} // namespace

std::array<MeterSetup, kLoudnessMeters> storedMeterSetups()
{
    std::array<MeterSetup, kLoudnessMeters> setups;
    for (unsigned n = 1; n <= kLoudnessMeters; ++n) {
        const StoredText format = readText("LoudnessMeterFormat", n);
        const StoredText mode = readText("LoudnessMeterMode", n);
        // Value names count from 1 and slots from 0: LoudnessMeterFormat1 fills setups[0].
        setups[n - 1] = meterSetup(format.text, mode.text);
    }
    return setups;
}

} // namespace felmar::audio
