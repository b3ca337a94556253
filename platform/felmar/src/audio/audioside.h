// The simulator's one board audio and its lock, shared by the feed (the
// input's worker thread and the scopes) and the answers (under the
// simulator's state lock). Every use of the board takes `mutex` first and
// passes its guard, so no path reaches the board unlocked.
#pragma once

#include "boardaudio.h"

#include <cstdint>
#include <mutex>
#include <optional>

namespace felmar::audio {

class AudioSide {
public:
    std::mutex mutex;

    // The board, its meters set up from the store on first use.
    BoardAudio &board(const std::lock_guard<std::mutex> &held);
    // Re-reads the meters' setup from the store; integration restarts.
    void reloadMeters(const std::lock_guard<std::mutex> &held);
    // As after loading: no history, identity routing, no hold, the setup
    // read again on next use.
    void restoreDefaults(const std::lock_guard<std::mutex> &held);

    // Set once a test feeds the audio itself: from then until the defaults
    // are restored the board's own source neither feeds nor clears it, so
    // the engine thread cannot slip its tone between a test's samples.
    bool fedByTest = false;
    // The monitored pair (MCV_AUDIO_MONITOR_PAIR) as last set: the audio
    // scopes and the A/V sync measurement look at its two channels.
    int32_t monitorPair = 0;
    // The loudness scale the program last chose (MCV_AUDIO_SCALE with
    // loudness on): its axis, -59 to -5 when wide, else -41 to -14, and
    // its units and target.
    bool wideLoudness = false;
    bool lkfs = false;
    // The level scale type the program set instead (MCV_AUDIO_SCALE with
    // loudness off, the type in extra2); none while a loudness scale is set.
    std::optional<int32_t> levelScale;

private:
    BoardAudio m_board;
    bool m_configured = false;
};

AudioSide &audioSide();

} // namespace felmar::audio
