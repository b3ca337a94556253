// The simulated board's IP back end. While board type 1 (IP video) is active
// it reports IP video type 1 and keeps every flow the program sets, so that
// reads give back what was written; other boards report type 0. Network
// back ends open on any name without touching the network (avOpen only
// records the name).
#include "simstate.h"

#include <mcvalues.h>

#include <algorithm>
#include <cstring>

namespace felmar {

namespace {

constexpr uint32_t kIpBoard = 1;
constexpr int kAudioFlows = 8;
constexpr int32_t kIndexAnswered = 0x20;

int flowSlot(int32_t kind, int32_t audioFlow)
{
    const bool audioInRange = audioFlow >= 0 && audioFlow < kAudioFlows;
    switch (kind) {
    case 0x1000: return 0;
    case 0x2000: return audioInRange ? 1 + audioFlow : -1;
    case 0x4000: return 9;
    case 0x10000: return 10;
    case 0x20000: return audioInRange ? 11 + audioFlow : -1;
    case 0x40000: return 19;
    default: return -1;
    }
}

// The three zero-ended texts of `text` within capacity bytes.
void readTexts(const MEDIACMD *cmd, uint32_t capacity, std::string *out[3])
{
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        out[i]->clear();
        if (at >= capacity)
            continue;
        const void *end = std::memchr(cmd->text + at, 0, capacity - at);
        if (!end)
            continue;
        const size_t n = size_t(static_cast<const char *>(end) - (cmd->text + at));
        out[i]->assign(cmd->text + at, n);
        at += n + 1;
    }
}

void writeTexts(MEDIACMD *cmd, uint32_t capacity, const std::string *in[3])
{
    std::memset(cmd->text, 0, capacity);
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        if (at + in[i]->size() + 1 > capacity)
            break;
        std::memcpy(cmd->text + at, in[i]->data(), in[i]->size());
        at += in[i]->size() + 1;
    }
}

} // namespace

bool answerIpVideo(State &s, MEDIACMD *cmd, uint32_t capacity, int64_t *result)
{
    const bool set = cmd->command == MCMD_SET_VALUE;
    const bool ipBoard = s.board == kIpBoard;
    *result = cmd->size;
    switch (cmd->valueId) {
    case MCV_IP_VIDEO_TYPE:
        if (set) {
            if (cmd->validMask & MCMD_VALID_TEXT && capacity > 0)
                s.ip.source.assign(cmd->text, strnlen(cmd->text, capacity));
            return true;
        }
        cmd->value = ipBoard ? 1 : 0;
        if (capacity > 0) {
            const size_t n = std::min(s.ip.source.size(), size_t(capacity) - 1);
            std::memcpy(cmd->text, s.ip.source.data(), n);
            cmd->text[n] = '\0';
        }
        return true;
    case MCV_IP_FLOW: {
        if (!ipBoard) {
            cmd->value = 0;
            return true;
        }
        const int slot = flowSlot(cmd->value, cmd->extra1);
        if (slot < 0) {
            cmd->value = 0;
            return true;
        }
        IpFlowWords &f = s.ip.flows[slot];
        if (set) {
            f.set = true;
            f.extra3 = cmd->extra3;
            f.index = cmd->index;
            // A port travels only when its word is flagged (the lock writes
            // leave an unlocked port out).
            if (cmd->validMask & MCMD_VALID_VALUE2)
                f.value2 = cmd->value2;
            if (cmd->validMask & MCMD_VALID_VALUE3)
                f.value3 = cmd->value3;
            std::string *texts[3] = {&f.destination, &f.source, &f.interface};
            readTexts(cmd, capacity, texts);
            return true;
        }
        cmd->extra3 = f.extra3;
        cmd->value2 = f.value2;
        cmd->value3 = f.value3;
        if (f.index != 0) {
            cmd->index = f.index;
            cmd->validMask |= kIndexAnswered;
        }
        const std::string *texts[3] = {&f.destination, &f.source, &f.interface};
        writeTexts(cmd, capacity, texts);
        return true;
    }
    case MCV_IP_CLOCK:
        if (set) {
            s.ip.clockSource = cmd->value;
            s.ip.clockDomain = cmd->value3;
            return true;
        }
        cmd->value = s.ip.clockSource;
        cmd->value3 = s.ip.clockDomain;
        return true;
    default:
        return false;
    }
}

} // namespace felmar
