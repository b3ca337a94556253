// The A/V sync measurement of every panel that shows the A/V sync display:
// run on every input frame (whether or not a panel asks for its image), on
// the live picture and the monitored pair's sound of that frame. Worker
// thread only.
#pragma once

#include "audio/avsync.h"
#include "engine/audioflags.h"
#include "video/frame.h"

#include <zedarezadu_sim.h>

#include <string>

namespace felmar {

constexpr int kSyncPanels = 6;

// What the program sends beside the draw-flag word (MCV_AVSYNC_POS,
// MCV_AVSYNC_DISTANCE, MCV_AVSYNC_CLOCK), per panel.
struct AvSyncProbe {
    int32_t x = 50, y = 50;                 // percent or pixels, by the word
    uint32_t distanceWhole = 0, distanceHundredths = 0;
    std::string clockHost;
};

struct AvSyncReading {
    AvSyncOptions options;
    AvSyncProbe probe;
    int probeX = 0, probeY = 0; // the probe in picture pixels
    bool measured = false;
    double offsetMs = 0;        // corrected for the capture distance
    double distanceMetres = 0;
};

class AvSyncPanels {
public:
    struct Panel {
        bool shown = false; // draw type 31
        uint32_t flags = 0;
        AvSyncProbe probe;
    };

    // The input's frame with the sound it brought: the measurement reads
    // that sound alone, never the board's shared history, which other
    // sources may have pushed to meanwhile.
    void frame(const InputFrame &input, const VIDSIGNALRASTER &raster, const Panel panels[kSyncPanels]);
    AvSyncReading reading(int panel) const;

private:
    struct State {
        audio::AvSyncDetector detector;
        AvSyncReading reading;
        bool active = false;
    };
    State m_panels[kSyncPanels];
    bool m_haveFrame = false;
    uint32_t m_lastFrame = 0;
};

// The probe's pixel in a picture of w x h.
void probePixel(const AvSyncOptions &o, const AvSyncProbe &probe, int w, int h, int *x, int *y);

} // namespace felmar
