// The board's event detection: for every enabled kind it measures the
// input's frames and audio against the limits stored under
// "HKX\Advanced\Limits\<kind>" and writes one event-log line when a fault
// starts (sub-code 1) and one when it ends (sub-code 5). Detected kinds:
// SingleColor (black, white, single colour), StillFrames, YComponent and
// Silence; the other kinds' limits are read and kept.
#pragma once

#include "video/frame.h"

#include <eventkinds.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace felmar {
namespace events {

// Luma and chroma extremes of a frame in 8-bit codes, over every sample.
struct FrameStats {
    int yMin = 255, yMax = 0;
    int cMin = 255, cMax = 0; // over Cb and Cr
};
FrameStats measure(const Frame &frame);
// The chroma extremes alone, into `stats`.
void measureChroma(const Frame &frame, FrameStats *stats);

// Mean absolute luma difference as a fraction of full scale, and the luma
// PSNR in dB (144 for identical pictures), over every luma sample.
struct Difference {
    double mean = 0;
    double psnr = 144;
};
Difference difference(const Frame &a, const Frame &b);

// The luma samples of one frame, kept to compare the next with: the
// detector holds no frame, and a frame's release costs the engine, not the
// detector.
class LumaSamples {
public:
    // Keeps the frame's samples in place of those kept before, and answers
    // the difference between the two as difference() gives it ({1, 0} when
    // there were none or the picture size changed); given `stats`, sets its
    // luma extremes as measure() does. One pass over the samples; the
    // buffer grows only with the picture size.
    Difference replace(const Frame &frame, FrameStats *stats = nullptr);

private:
    int m_width = 0, m_height = 0;
    std::vector<uint16_t> m_values;
};

// Peak magnitude of interleaved 32-bit samples in 16-bit units.
int audioPeak16(const int32_t *samples, size_t count);

// A condition that has to hold for `start` frames in a row to begin a
// fault and fail for `end` frames in a row to end it.
class FaultTimer {
public:
    // 1 when the fault begins with this frame, -1 when it ends, else 0.
    // `frames`: how many frame periods this reading stands for.
    int update(bool condition, int start, int end, int frames = 1);
    bool active() const { return m_active; }
    void clear() { *this = FaultTimer(); }

private:
    bool m_active = false;
    int m_run = 0;
};

// The stored limits of one kind.
struct KindLimits {
    bool enabled = false;
    std::map<std::string, double, std::less<>> values; // by limit name
    double operator[](const char *name) const;
};

class Detector {
public:
    // Limits are read again before the next frame (channel opened, or
    // MCV_EVENT_LIMITS received); any thread may ask.
    void requestLimits() { m_reload = true; }

    // One input frame, with the peak of its audio (16-bit units, -1 when
    // there is no audio) and the frame rate. `periods`: the frame periods
    // since the previous call; a busy engine skips frames, but durations
    // still count the frames a board would have seen. Every input (the
    // engine's worker, a second channel's) calls it from a thread of its
    // own: one frame is looked at at a time.
    void frame(const FramePtr &picture, int audioPeak, double framesPerSecond, int periods = 1);

private:
    struct Fault {
        const char *kind;
        const char *title;
        FaultTimer timer;
    };

    // The limits of a kind as last read; under m_frameLock, as a reload
    // rewrites them.
    const KindLimits &limits(const char *kind) const;
    void loadLimits();
    void report(Fault &fault, bool condition, int start, int end, const char *detail);

    std::atomic<bool> m_reload{true};
    std::mutex m_frameLock; // held through frame(): the kept picture is one buffer
    std::map<std::string, KindLimits, std::less<>> m_limits;
    Fault m_black{"SingleColor", "Black frames", {}};
    Fault m_white{"SingleColor", "White frames", {}};
    Fault m_single{"SingleColor", "Single colour frames", {}};
    Fault m_still{"StillFrames", "Still frames", {}};
    Fault m_yHigh{"YComponent", "Luma above limit", {}};
    Fault m_yLow{"YComponent", "Luma below limit", {}};
    Fault m_silence{"Silence", "Audio silence", {}};
    uint64_t m_lastContent = 0;
    bool m_haveLast = false;
    int m_periods = 1; // of the frame being looked at
    LumaSamples m_last; // of the previous picture, for StillFrames
    FrameStats m_stats;
    bool m_chromaMeasured = false; // of this picture
};

Detector &detector();

} // namespace events
} // namespace felmar
