// The eight loudness meters' setups as the configuration store holds them:
// "LoudnessMeterFormat"n and "LoudnessMeterMode"n (n = 1..8) under
// "HKX\Advanced\AudioMeters" of the shared tree. A missing value reads as
// empty: no format (the meter measures nothing), momentary mode.
#pragma once

#include "meterformat.h"
#include "audiofeed.h"

#include <array>

namespace felmar::audio {

std::array<MeterSetup, kLoudnessMeters> storedMeterSetups();

} // namespace felmar::audio
