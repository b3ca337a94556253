// The simulated board's audio: what the input plays and what the board
// measures of it. The input source (test signal or media file) pushes each
// frame's samples here in media-time order from the board's worker thread;
// the answers to the audio values and the audio-scope images read from it.
// Everything here is thread-safe behind the audio side's own lock. The
// answers are asked for while the simulator's state lock is held, so the
// audio side never calls back into the simulator's state.
#pragma once

#include <mediacmd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace felmar::audio {

constexpr unsigned kMaxChannels = 16;
constexpr unsigned kSampleRate = 48000;
constexpr unsigned kLoudnessMeters = 8;

// Samples are interleaved 32-bit signed integers, full scale at the type's
// limits (24-bit audio arrives left-aligned). With pairLeft and pairRight,
// the monitored pair's samples of this block as routed (while a test feeds
// the board, the board's own last samples) are appended to them, taken
// under the same lock as the push: a reader of the block never gets
// another source's samples pushed before or after it.
void pushFrame(const int32_t *interleaved, size_t frames, unsigned channels, std::vector<float> *pairLeft = nullptr,
               std::vector<float> *pairRight = nullptr);

// The test signal's audio: a 1 kHz sine at -20 dBFS RMS on every channel,
// `frames` samples from the absolute sample position `start`.
void testTone(int32_t *interleaved, size_t frames, unsigned channels, uint64_t start);

// The last `frames` samples of one channel, oldest first, as -1..1; zeros
// where no audio has arrived yet.
void recentSamples(unsigned channel, float *out, size_t frames);

// The channels the input's sound carries (up to kMaxChannels): those of its
// last block; 0 after an input switch until its sound arrives.
unsigned carriedChannels();

// The monitored pair: channels 2p and 2p + 1. A pair beyond the board's
// channels is kept as set and reads as silence.
int32_t monitorPair();
// The last `frames` samples of the monitored pair's two channels, oldest
// first; zeros for a pair the board does not carry.
void recentPair(float *first, float *second, size_t frames);

// The latest readings, as the level and loudness values answer them.
struct Readings {
    uint16_t rms[kMaxChannels];  // 16-bit linear, 65535 = full scale
    uint16_t peak[kMaxChannels];
    int32_t loudness[kLoudnessMeters]; // hundredths below zero; 0xFFFF none
};
Readings readings();

// What each loudness meter shows: loudness in LUFS, range in LU, true peak
// in dBTP; not a number where there is nothing to show (no format, under
// the gate, no 400 ms or whole 3 s window yet, silence).
struct LoudnessFigures {
    bool measures = false; // the meter has a channel format
    int mode = 0;          // 0 momentary, 1 short-term, 2 integrated: what its reading is
    double momentary, shortTerm, integrated, range, truePeak;
};
struct LoudnessPanel {
    LoudnessFigures meters[kLoudnessMeters];
};
LoudnessPanel loudnessFigures();
// The last loudness scale the program set: the wide axis (-59 to -5) or
// the narrow one (-41 to -14), and LUFS with EBU R 128's target (-23) or
// LKFS with ATSC A/85's (-24). While the program's scale is a level scale
// (dBFS, dBu) instead, `level` names it and the loudness display keeps
// the last loudness scale's axis.
enum class LoudnessUnits { Lufs, Lkfs };
struct LoudnessScale {
    bool wide = false;
    LoudnessUnits units = LoudnessUnits::Lufs;
    const char *level = nullptr;
};
LoudnessScale loudnessScale();
// The units a program's scale type names (256 and 257 LUFS, 512 and 513
// LKFS); none for any other value.
std::optional<LoudnessUnits> loudnessUnitsOf(int32_t scaleType);
// The short name of a level scale type (0 dBFS RMS, 0x10000 to 0x100000
// the dBu scales); a generic name for a type the board does not know.
const char *levelScaleName(int32_t scaleType);

// Drops the history and restarts integration (input switch, format change).
void reset();

// Back to the state after loading: no history, identity routing, no hold,
// the loudness meters' set-up read from the store again on next use.
void restoreDefaults();

// Answers a get or set of an audio value the board measures. False when the
// identifier is not one of them; then *result is untouched. A set of the
// meter scale re-reads the loudness meters' set-up and restarts integration,
// and is still left to the caller (false), which keeps the scale's words.
bool answer(MEDIACMD *cmd, uint32_t capacity, uint32_t channelAudioMask, int64_t *result);

} // namespace felmar::audio
