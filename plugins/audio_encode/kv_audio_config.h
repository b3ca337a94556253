// Configuration values the codec wrapper reads.
#pragma once

#include <cstdint>

namespace kvaudio {

// "AllowFFMPEG" under "Orvanta\Codecs\FFMPEG", read once per process.
uint32_t allowFFmpeg();
// "AACBitRate" under "Orvanta\PlugIns\Parlune" (default 128000).
uint32_t aacBitRate();

} // namespace kvaudio
