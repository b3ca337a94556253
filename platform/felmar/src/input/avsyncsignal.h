// The simulator's A/V sync test signal, the input "avsync:<ms>[,black]
// [,pulse|,silence]": once a second the centre of a black picture flashes
// white for three frames ("black": a white picture flashes black), and the
// sound of every channel marks the same moment shifted by <ms> milliseconds
// (positive: the sound comes first): a 1 kHz burst of 200 ms at -20 dBFS
// RMS out of silence (default), a single-sample click ("pulse"), or a
// 200 ms gap in a steady tone ("silence"). The first flash comes one second
// after the input's clock origin. The offset is bounded to +-500 ms.
#pragma once

#include "video/frame.h"

#include <zedarezadu_sim.h>

#include <string>

namespace felmar {

class AvSyncSignal {
public:
    enum class Sound { Burst, Pulse, Gap };

    // The signal a source name describes; false for anything else.
    static bool parse(const std::string &name, AvSyncSignal *out);

    double offsetMs() const { return m_offsetMs; }

    // The picture of input frame n.
    FramePtr picture(uint32_t n, const VIDSIGNALRASTER &raster);
    // `frames` samples from the absolute sample `start` on every channel.
    void sound(int32_t *interleaved, size_t frames, unsigned channels, uint64_t start,
               const VIDSIGNALRASTER &raster) const;
    // True while frame n shows the flash.
    static bool flashing(uint32_t n, const VIDSIGNALRASTER &raster);

private:
    double m_offsetMs = 0;
    bool m_blackFlash = false;
    Sound m_sound = Sound::Burst;
    FramePtr m_plain, m_flash;
};

} // namespace felmar
