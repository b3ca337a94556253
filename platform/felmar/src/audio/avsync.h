// The A/V sync measurement of one display: the time of a test pattern's
// flash in the picture against the time of the matching event in the audio
// of the monitored pair, and their offset.
//
// Sign: positive when the sound comes before the picture (sound advanced),
// negative when it comes after (sound delayed), as broadcast lip-sync
// limits are usually given. The capture distance corrects for the sound's
// travel from loudspeaker to microphone, which delays it by distance / 343 m/s:
// the correction is added to the measured offset.
//
// Recognised patterns (the picture event at the probe position):
//   "White"  the probe turns white (luma rises through 50 %) from dark;
//   "Black"  the probe turns black (luma falls through 50 %) from bright;
//   "Change" the probe's luma changes by more than 10 % from one frame to
//            the next (a cut) after holding still for at least 100 ms (so
//            the end of a short flash is not a second event).
// The other patterns of the list are proprietary sequences whose timing is
// not published: they are "not recognised" and never give an offset.
// Tones (the audio event of the monitored pair, either channel):
//   "Sine (simple)" and "Pulse(Sample accurate)": the first sample above
//            -40 dBFS after at least 100 ms below it (a burst's or a
//            click's onset);
//   "Silence": the first sample of a gap of at least 5 ms below -40 dBFS
//            after at least 100 ms of tone.
// Audio is timed to the sample; an event pairs with the nearest opposite
// event less than half a second away. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace felmar::audio {

enum class SyncPattern { Black, White, Change, NotRecognised };
enum class SyncTone { Sine, Silence, Pulse };

// The pattern of a `DF_SYNC_PATTERN` code (0..0x3F), and the name the
// option panel lists it under (nullptr for a code it does not list).
SyncPattern syncPatternOf(uint32_t code);
const char *syncPatternName(uint32_t code);

constexpr double kSpeedOfSound = 343.0; // metres per second, air at 20 degrees C
constexpr double kMetresPerFoot = 0.3048;
// Events further apart than this are not paired.
constexpr double kSyncPairWindow = 0.5;

class AvSyncDetector {
public:
    // A change of pattern or tone starts afresh.
    void configure(SyncPattern pattern, SyncTone tone);
    void reset();

    // One video frame starting at `start` seconds on the input's clock, its
    // probe luma 0..1; `follows` false when frames were skipped before it
    // (nothing is timed across the gap).
    void video(double start, double luma, bool follows);
    // Samples of the monitored pair at 48 kHz, the first of them the
    // absolute sample `first` of the input's clock. A gap in the numbering
    // (samples lost) starts the audio side afresh.
    void audio(const float *left, const float *right, size_t frames, uint64_t first);

    bool measured() const { return m_count > 0; }
    // The last offset in milliseconds (positive: sound first), uncorrected.
    double offsetMs() const { return m_offsetMs; }
    unsigned measurements() const { return m_count; }
    SyncPattern pattern() const { return m_pattern; }

private:
    void videoEvent(double t);
    void audioEvent(double t);
    void pair();

    SyncPattern m_pattern = SyncPattern::White;
    SyncTone m_tone = SyncTone::Sine;
    // Picture.
    bool m_haveLuma = false;
    double m_lastLuma = 0;
    bool m_bright = false;
    double m_steadySince = 0;
    // Sound.
    bool m_haveAudio = false;
    uint64_t m_next = 0;      // the sample expected next
    uint64_t m_quiet = 0;     // samples below the threshold up to m_next
    uint64_t m_loud = 0;      // samples of tone (with short dips) up to the quiet run
    // Events waiting for their partner (times in seconds).
    bool m_videoPending = false, m_audioPending = false;
    double m_videoTime = 0, m_audioTime = 0;
    double m_offsetMs = 0;
    unsigned m_count = 0;
};

// The offset to show: the measured one corrected for the capture distance
// in metres.
double correctedOffsetMs(double measuredMs, double distanceMetres);

} // namespace felmar::audio
