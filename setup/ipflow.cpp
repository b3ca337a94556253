/*
 * Packs and unpacks the words of an IP flow: two channel counts in one 32-bit word, three
 * addresses in one text block, a flow's kind and number in one index. The pack and unpack
 * functions mirror each other, so a change to the layout on one side needs the same change on the
 * other. Nothing is kept between calls.
 */
#include "ipflow.h"

#include <cstring>

namespace ipflow {

uint32_t packChannels(uint32_t perFlow, uint32_t flows)
{
    // Two channels in each of four flows give 0x00080002; both counts must stay below 65536 to
    // keep to their halves.
    return perFlow | ((perFlow * flows) << 16);
}

bool unpackChannels(int32_t index, uint32_t validMask, uint32_t *perFlow, uint32_t *flows)
{
    constexpr uint32_t kIndexAnswered = 0x20;
    const uint32_t word = uint32_t(index);
    const uint32_t low = word & 0xFFFF;
    const uint32_t high = word >> 16;
    if (!(validMask & kIndexAnswered) || low == 0 || high == 0)
        return false;
    *perFlow = low;
    *flows = high / low;
    return true;
}

void packAddresses(char *text, size_t capacity, const FlowAddresses &addresses)
{
    std::memset(text, 0, capacity);
    size_t at = 0;
    for (const QByteArray *part : {&addresses.destination, &addresses.source, &addresses.interface}) {
        const size_t length = size_t(part->size());
        // With 20 bytes, a 9-character destination leaves at = 10; a 14-character source is
        // skipped with one zero byte, and "eth0" still lands third, at 11.
        if (at + length + 1 > capacity) {
            if (at < capacity)
                ++at; // an empty text: its zero byte only
            continue;
        }
        std::memcpy(text + at, part->constData(), length);
        at += length + 1;
    }
}

FlowAddresses unpackAddresses(const char *text, size_t capacity)
{
    FlowAddresses out;
    size_t at = 0;
    for (QByteArray *part : {&out.destination, &out.source, &out.interface}) {
        if (at >= capacity)
            break;
        const void *end = std::memchr(text + at, 0, capacity - at);
        if (!end)
            break;
        const size_t length = size_t(static_cast<const char *>(end) - (text + at));
        *part = QByteArray(text + at, int(length));
        at += length + 1;
    }
    return out;
}

int flowSlot(uint32_t kind, int32_t audioFlow)
{
    const bool audioInRange = audioFlow >= 0 && audioFlow < kAudioFlows;
    switch (kind) {
    case kReceiveVideo: return 0;
    case kReceiveAudio: return audioInRange ? 1 + audioFlow : -1;
    case kReceiveAnc: return kFlowsPerDirection - 1;
    case kSendVideo: return kFlowsPerDirection;
    // Audio flow 3 on the send side gives 10 + 1 + 3 = 14.
    case kSendAudio: return audioInRange ? kFlowsPerDirection + 1 + audioFlow : -1;
    case kSendAnc: return 2 * kFlowsPerDirection - 1;
    default: return -1;
    }
}

} // namespace ipflow
