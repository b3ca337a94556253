/*
 * Reduces two streams on one clock, a brightness value per video frame and numbered audio samples,
 * to single events and measures the time between them. The picture and sound sides keep separate
 * running state and meet only in pair(), which runs after each event from either side. At most one
 * event per side waits for a partner; a match stores the offset and uses up both. The audio side
 * divides its absolute sample number by the sample rate, so both times are in seconds and can be
 * subtracted directly.
 */
#include "avsync.h"

#include "audiofeed.h"

#include <drawflags.h>

#include <algorithm>
#include <cmath>

namespace felmar::audio {
namespace {

constexpr float kThreshold = 0.01f;                 // -40 dBFS
constexpr uint64_t kQuietBefore = kSampleRate / 10; // 100 ms
constexpr uint64_t kToneBefore = kSampleRate / 10;  // 100 ms
constexpr uint64_t kGap = kSampleRate / 200;        // 5 ms
constexpr double kHigh = 0.6, kLow = 0.4;           // the 50 % crossing with hysteresis
constexpr double kChange = 0.1;
constexpr double kSteadyBefore = 0.1; // seconds

} // namespace

SyncPattern syncPatternOf(uint32_t code)
{
    switch (code) {
    case DF_SYNC_PATTERN_BLACK: return SyncPattern::Black;
    case DF_SYNC_PATTERN_WHITE: return SyncPattern::White;
    case DF_SYNC_PATTERN_CHANGE: return SyncPattern::Change;
    default: return SyncPattern::NotRecognised;
    }
}

// Names more codes than syncPatternOf can time: DF_SYNC_PATTERN_TWITCH has a name here but maps to
// NotRecognised there, so having a name does not mean an offset can be measured.
const char *syncPatternName(uint32_t code)
{
    static const struct {
        uint32_t code;
        const char *name;
    } kNames[] = {{DF_SYNC_PATTERN_BLACK, "Black"},
                  {DF_SYNC_PATTERN_WHITE, "White"},
                  {DF_SYNC_PATTERN_CHANGE, "Change"},
                  {DF_SYNC_PATTERN_KORVANE_IPHONE, "Korvane iPhone"},
                  {DF_SYNC_PATTERN_BBC_1, "BBC Seq 1"},
                  {DF_SYNC_PATTERN_BBC_2, "BBC Seq 2"},
                  {DF_SYNC_PATTERN_EBU3305_1, "EBU 3305 Seq 1"},
                  {DF_SYNC_PATTERN_EBU3305_2, "EBU 3305 Seq 2"},
                  {DF_SYNC_PATTERN_HITOMI_IPHONE, "Hitomi iPhone"},
                  {DF_SYNC_PATTERN_HITOMI_MATCHBOX, "Hitomi Matchbox"},
                  {DF_SYNC_PATTERN_LYNX_TESTOR, "Lynx Testor AV"},
                  {DF_SYNC_PATTERN_QUENDRIX, "Quendrix"},
                  {DF_SYNC_PATTERN_SARNOFF, "Sarnoff Visualizer"},
                  {DF_SYNC_PATTERN_SYNC_IT, "Sync-It"},
                  {DF_SYNC_PATTERN_TEKTRONIX, "Tektronix"},
                  {DF_SYNC_PATTERN_TWITCH, "Twitch"},
                  {DF_SYNC_PATTERN_VALID, "Valid"},
                  {DF_SYNC_PATTERN_VAL_CHECK, "VAL Check"},
                  {DF_SYNC_PATTERN_VB440, "VB440"}};
    for (const auto &n : kNames)
        if (n.code == code)
            return n.name;
    return nullptr;
}

// At 3.43 m the sound travels for 10 ms, so a measured -10 ms becomes 0. A negative distance
// counts as 0.
double correctedOffsetMs(double measuredMs, double distanceMetres)
{
    return measuredMs + 1000.0 * std::max(0.0, distanceMetres) / kSpeedOfSound;
}

void AvSyncDetector::configure(SyncPattern pattern, SyncTone tone)
{
    // Setting the same pattern and tone again must keep the count and any waiting event, so only a
    // real change reaches reset().
    if (pattern == m_pattern && tone == m_tone)
        return;
    m_pattern = pattern;
    m_tone = tone;
    reset();
}

void AvSyncDetector::reset()
{
    // Assigning a fresh object returns every field to its initialiser, including ones added later;
    // only the two settings need saving first.
    const SyncPattern p = m_pattern;
    const SyncTone t = m_tone;
    *this = AvSyncDetector{};
    m_pattern = p;
    m_tone = t;
}

void AvSyncDetector::video(double start, double luma, bool follows)
{
    if (!follows)
        m_haveLuma = false;
    // The first frame, or the first after a gap, only sets the baseline and can never be an event
    // itself.
    if (!m_haveLuma) {
        m_haveLuma = true;
        m_lastLuma = luma;
        m_bright = luma >= 0.5;
        m_steadySince = start;
        return;
    }
    bool event = false;
    switch (m_pattern) {
    case SyncPattern::White:
        event = !m_bright && luma >= kHigh;
        break;
    case SyncPattern::Black:
        event = m_bright && luma <= kLow;
        break;
    case SyncPattern::Change:
        if (std::fabs(luma - m_lastLuma) > kChange) {
            // With the luma still since 0.5 s, a jump at 1.0 s is an event; the jump back at 1.04
            // s is not, as only 0.04 s have passed. Each jump restarts the still time, whether or
            // not it counted.
            event = start - m_steadySince >= kSteadyBefore;
            m_steadySince = start;
        }
        break;
    case SyncPattern::NotRecognised:
        break;
    }
    // Updated after the switch, which needs the state before this frame. Between 0.4 and 0.6 the
    // old state stays, so noise around the middle gives no repeated events.
    if (luma >= kHigh)
        m_bright = true;
    else if (luma <= kLow)
        m_bright = false;
    m_lastLuma = luma;
    if (event)
        videoEvent(start);
}

void AvSyncDetector::audio(const float *left, const float *right, size_t frames, uint64_t first)
{
    // After a gap the lengths of the old runs mean nothing, so a new onset needs its full 100 ms
    // of quiet again.
    if (!m_haveAudio || first != m_next) {
        m_haveAudio = true;
        m_quiet = 0;
        m_loud = 0;
    }
    const bool silenceTone = m_tone == SyncTone::Silence;
    for (size_t i = 0; i < frames; ++i) {
        const uint64_t at = first + i;
        const bool loud = std::fabs(left[i]) > kThreshold || std::fabs(right[i]) > kThreshold;
        if (loud) {
            // m_quiet still holds the length of the run that ends here, so this test must come
            // before it is set to 0.
            if (!silenceTone && m_quiet >= kQuietBefore)
                audioEvent(double(at) / kSampleRate);
            // Short dips (a sine's zero crossings) belong to the tone.
            m_loud = m_quiet < kGap ? m_loud + m_quiet + 1 : 1;
            m_quiet = 0;
        } else {
            ++m_quiet;
            // Equality makes this fire once per gap. The event is dated back to the first quiet
            // sample: with a gap of 240 samples found at sample 1239, it is sample 1000.
            if (silenceTone && m_quiet == kGap && m_loud >= kToneBefore)
                audioEvent(double(at + 1 - kGap) / kSampleRate);
        }
    }
    m_next = first + frames;
}

void AvSyncDetector::videoEvent(double t)
{
    // A newer event replaces one of the same side that is still waiting.
    m_videoPending = true;
    m_videoTime = t;
    pair();
}

void AvSyncDetector::audioEvent(double t)
{
    m_audioPending = true;
    m_audioTime = t;
    pair();
}

void AvSyncDetector::pair()
{
    if (!m_videoPending || !m_audioPending)
        return;
    if (std::fabs(m_videoTime - m_audioTime) >= kSyncPairWindow) {
        // The older one has no partner near it any more.
        (m_videoTime < m_audioTime ? m_videoPending : m_audioPending) = false;
        return;
    }
    // Picture at 2.00 s and sound at 1.96 s give +40 ms.
    m_offsetMs = (m_videoTime - m_audioTime) * 1000.0;
    ++m_count;
    m_videoPending = m_audioPending = false;
}

} // namespace felmar::audio
