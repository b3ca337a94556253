// The simulated board's IP back end. While board type 1 (IP video) is active
// it reports IP video type 1 and keeps every flow, the clock and the video
// type the program sets in the IP configuration keys of its I/O channel
// ("HKX\Internal0\IpConfig"), as a board layer does: reads give back what
// was written, the dialog's files and checks find the same values, and a
// flow set for good (without the live bit 0x1) saves the store so that a
// restart keeps it. Other boards report type 0. Network back ends open on
// any name without touching the network (avOpen only records the name).
#include "simstate.h"

#include <mcvalues.h>
#include <zivereraz.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace felmar {

namespace {

constexpr uint32_t kIpBoard = 1;
constexpr int kAudioFlows = 8;
constexpr int32_t kIndexAnswered = 0x20;
constexpr int32_t kLiveBit = 0x1;
constexpr const char *kKeyPath = "HKX\\Internal0\\IpConfig";
constexpr uint32_t kTextBytes = 4096;

// The keys of one flow kind and direction; the audio ones carry the flow
// number, but for the interface, which all audio flows of a direction share.
struct FlowKeys {
    const char *destination, *source, *interface, *destinationPort, *sourcePort, *flags;
    const char *channels, *totalChannels;
    bool perFlow;
};

const FlowKeys kReceive[] = {
    {"ReceiveDestinationIp", "ReceiveSourceIp", "ReceiveInterface", "ReceiveDestinationPort",
     "ReceiveSourcePort", "ReceiveFlags", "ReceiveAudChannels", "ReceiveAudTotalChannels", false},
    {"ReceiveAudDestinationIp", "ReceiveAudSourceIp", "ReceiveAudInterface", "ReceiveAudDestinationPort",
     "ReceiveAudSourcePort", "ReceiveAudFlags", "ReceiveAudChannels", "ReceiveAudTotalChannels", true},
    {"ReceiveAncDestinationIp", "ReceiveAncSourceIp", "ReceiveAncInterface", "ReceiveAncDestinationPort",
     "ReceiveAncSourcePort", "ReceiveAncFlags", "ReceiveAudChannels", "ReceiveAudTotalChannels", false},
};
const FlowKeys kSend[] = {
    {"TransmitDestinationIp", "TransmitIp", "TransmitInterface", "TransmitRemotePort", "TransmitSourcePort",
     "TransmitFlags", "TransmitAudChannels", "TransmitAudTotalChannels", false},
    {"TransmitAudDestinationIp", "TransmitAudIp", "TransmitAudInterface", "TransmitAudRemotePort",
     "TransmitAudSourcePort", "TransmitAudFlags", "TransmitAudChannels", "TransmitAudTotalChannels", true},
    {"TransmitAncDestinationIp", "TransmitAncIp", "TransmitAncInterface", "TransmitAncRemotePort",
     "TransmitAncSourcePort", "TransmitAncFlags", "TransmitAudChannels", "TransmitAudTotalChannels", false},
};

// The flow a kind word and audio flow number name: its keys and flow
// number; false for an unknown kind or an audio flow out of range.
bool flowOf(int32_t kind, int32_t audioFlow, const FlowKeys **keys, int *flow)
{
    const bool audioInRange = audioFlow >= 0 && audioFlow < kAudioFlows;
    *flow = 0;
    switch (kind) {
    case 0x1000: *keys = &kReceive[0]; return true;
    case 0x4000: *keys = &kReceive[2]; return true;
    case 0x10000: *keys = &kSend[0]; return true;
    case 0x40000: *keys = &kSend[2]; return true;
    case 0x2000:
    case 0x20000:
        *keys = kind == 0x2000 ? &kReceive[1] : &kSend[1];
        *flow = audioFlow;
        return audioInRange;
    default: return false;
    }
}

std::string keyName(const FlowKeys &keys, const char *family, int flow)
{
    return keys.perFlow ? family + std::to_string(flow) : std::string(family);
}

void putNumber(const std::string &name, uint32_t value)
{
    kvCFGValueDword(KVCFG_SHARED, kKeyPath, name.c_str(), &value, KVCFG_WRITE);
}

uint32_t number(const std::string &name)
{
    uint32_t value = 0;
    if (kvCFGValueDword(KVCFG_SHARED, kKeyPath, name.c_str(), &value, KVCFG_READ) != 0)
        value = 0;
    return value;
}

void putText(const char *name, std::string value)
{
    kvCFGValueString(KVCFG_SHARED, kKeyPath, name, value.data(), nullptr, KVCFG_WRITE);
}

std::string text(const char *name)
{
    char buffer[kTextBytes] = {};
    uint32_t size = kTextBytes;
    if (kvCFGValueString(KVCFG_SHARED, kKeyPath, name, buffer, &size, KVCFG_READ) != 0)
        return {};
    buffer[kTextBytes - 1] = '\0';
    return buffer;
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

uint32_t ipConfigNumber(const std::string &name)
{
    return number(name);
}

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
            if (ipBoard && cmd->value > 0)
                putNumber("VideoType", uint32_t(cmd->value));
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
        const FlowKeys *keys = nullptr;
        int flow = 0;
        if (!flowOf(cmd->value, cmd->extra1, &keys, &flow)) {
            cmd->value = 0;
            return true;
        }
        const std::string destination = keyName(*keys, keys->destination, flow);
        const std::string source = keyName(*keys, keys->source, flow);
        if (set) {
            std::string destinationText, sourceText, interfaceText;
            std::string *texts[3] = {&destinationText, &sourceText, &interfaceText};
            readTexts(cmd, capacity, texts);
            putText(destination.c_str(), destinationText);
            putText(source.c_str(), sourceText);
            putText(keys->interface, interfaceText);
            putNumber(keyName(*keys, keys->flags, flow), uint32_t(cmd->extra3));
            // A port travels only when its word is flagged (the lock writes
            // leave an unlocked port out).
            if (cmd->validMask & MCMD_VALID_VALUE2)
                putNumber(keyName(*keys, keys->destinationPort, flow), uint32_t(cmd->value2));
            if (cmd->validMask & MCMD_VALID_VALUE3)
                putNumber(keyName(*keys, keys->sourcePort, flow), uint32_t(cmd->value3));
            const uint32_t packed = uint32_t(cmd->index);
            if ((packed & 0xFFFF) != 0 && (packed >> 16) != 0) {
                putNumber(keys->channels, packed & 0xFFFF);
                putNumber(keys->totalChannels, packed >> 16);
            }
            s.ip.saveClock = !(cmd->validMask & kLiveBit);
            if (s.ip.saveClock)
                kvCFGSave(KVCFG_SHARED, nullptr, 0);
            return true;
        }
        cmd->extra3 = int32_t(number(keyName(*keys, keys->flags, flow)));
        cmd->value2 = int32_t(number(keyName(*keys, keys->destinationPort, flow)));
        cmd->value3 = int32_t(number(keyName(*keys, keys->sourcePort, flow)));
        const uint32_t channels = number(keys->channels);
        const uint32_t total = number(keys->totalChannels);
        if (channels != 0 && total != 0 && channels <= 0xFFFF && total <= 0xFFFF) {
            cmd->index = int32_t(channels | (total << 16));
            cmd->validMask |= kIndexAnswered;
        }
        const std::string destinationText = text(destination.c_str());
        const std::string sourceText = text(source.c_str());
        const std::string interfaceText = text(keys->interface);
        const std::string *texts[3] = {&destinationText, &sourceText, &interfaceText};
        writeTexts(cmd, capacity, texts);
        return true;
    }
    case MCV_IP_CLOCK:
        if (set) {
            putNumber("ClockType", uint32_t(cmd->value));
            putNumber("ClockDomain", uint32_t(cmd->value3));
            if (std::exchange(s.ip.saveClock, false))
                kvCFGSave(KVCFG_SHARED, nullptr, 0);
            return true;
        }
        cmd->value = int32_t(number("ClockType"));
        cmd->value3 = int32_t(number("ClockDomain"));
        return true;
    default:
        return false;
    }
}

} // namespace felmar
