// Answers to the audio values the board measures or keeps: level and
// loudness readings, the loudness hold, the routing masks, and the meter
// set-up that a scale change re-reads.
#include "audiofeed.h"
#include "audioside.h"

#include <mcvalues.h>

namespace felmar::audio {
namespace {

constexpr unsigned kNoChannel = ~0u;

unsigned lowestChannel(uint32_t mask)
{
    return mask ? unsigned(__builtin_ctz(mask)) : kNoChannel;
}

int32_t packPair(uint16_t first, uint16_t second)
{
    return int32_t(uint32_t(second) << 16 | first);
}

int64_t unsupported(MEDIACMD *cmd)
{
    cmd->value = -1;
    return -1;
}

int64_t done(MEDIACMD *cmd, uint32_t filled)
{
    cmd->validMask |= filled;
    return cmd->size;
}

// Level query: extra3 names the pair's channels; the answer packs the first
// channel in the low half, the second in the high half. Channels the board
// channel does not carry read 0.
int64_t answerLevels(BoardAudio &board, MEDIACMD *cmd, uint32_t channelAudioMask)
{
    const uint32_t mask = uint32_t(cmd->extra3);
    const unsigned first = lowestChannel(mask);
    if (first == kNoChannel)
        return unsupported(cmd);
    const unsigned second = lowestChannel(mask & ~(1u << first));
    auto words = [&](unsigned c) {
        const bool carried = c < kMaxChannels && (channelAudioMask & (1u << c));
        return carried ? board.levels(c) : LevelWords{0, 0};
    };
    const LevelWords a = words(first), b = words(second);
    cmd->value = 0;
    cmd->value2 = packPair(a.rms, b.rms);
    cmd->value3 = packPair(a.peak, b.peak);
    return done(cmd, MCMD_VALID_VALUE | MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3);
}

// Loudness query: extra1 names the meter; the low half of value answers.
int64_t answerLoudness(BoardAudio &board, MEDIACMD *cmd)
{
    if (cmd->extra1 < 0 || cmd->extra1 >= int32_t(kLoudnessMeters))
        return unsupported(cmd);
    cmd->value = board.meter(unsigned(cmd->extra1)).reading();
    return done(cmd, MCMD_VALID_VALUE);
}

int64_t answerRoute(BoardAudio &board, MEDIACMD *cmd)
{
    const int32_t output = cmd->extra3;
    if (output < 0 || output >= int32_t(Routing::kOutputs))
        return unsupported(cmd);
    if (cmd->command == MCMD_SET_VALUE) {
        board.routing().set(unsigned(output), uint32_t(cmd->value));
        return cmd->size;
    }
    cmd->value = int32_t(board.routing().sources(unsigned(output)));
    return done(cmd, MCMD_VALID_VALUE);
}

int64_t answerHold(BoardAudio &board, MEDIACMD *cmd)
{
    if (cmd->command == MCMD_SET_VALUE) {
        board.setHold(cmd->value != 0);
        return cmd->size;
    }
    cmd->value = board.held() ? 1 : 0;
    return done(cmd, MCMD_VALID_VALUE);
}

} // namespace

bool answer(MEDIACMD *cmd, uint32_t, uint32_t channelAudioMask, int64_t *result)
{
    const bool set = cmd->command == MCMD_SET_VALUE;
    AudioSide &side = audioSide();
    std::lock_guard<std::mutex> lock(side.mutex);
    switch (cmd->valueId) {
    case MCV_AUDIO_LEVELS:
        if (set)
            *result = unsupported(cmd);
        else if (cmd->validMask & MCMD_VALID_EXTRA1)
            *result = answerLoudness(side.board(lock), cmd);
        else
            *result = answerLevels(side.board(lock), cmd, channelAudioMask);
        return true;
    case MCV_AUDIO_ROUTE:
        *result = answerRoute(side.board(lock), cmd);
        return true;
    case MCV_LOUDNESS_HOLD:
        *result = answerHold(side.board(lock), cmd);
        return true;
    case MCV_AUDIO_MONITOR_PAIR:
        // The scopes follow the pair; its words are the caller's to keep.
        if (set)
            side.monitorPair = cmd->value;
        return false;
    case MCV_AUDIO_SCALE:
        // An accepted loudness set-up takes effect with the scale it comes
        // with; the scale's words themselves are the caller's to keep.
        if (set) {
            side.reloadMeters(lock);
            // Loudness on (value 1) names its axis in value3 and, from a
            // program that sends it, the scale type in extra2 (LKFS on
            // 512 and 513); a level scale (value 0, its type in extra2)
            // leaves the loudness display's axis as it was and is named
            // over it.
            if (cmd->value == 1) {
                side.wideLoudness = cmd->value3 == 1;
                side.levelScale.reset();
                if (const auto units = loudnessUnitsOf(cmd->extra2))
                    side.lkfs = *units == LoudnessUnits::Lkfs;
            } else if (cmd->value == 0) {
                side.levelScale = cmd->extra2;
            }
        }
        return false;
    default:
        return false;
    }
}

} // namespace felmar::audio
