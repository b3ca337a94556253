#pragma once

// The words of one IP flow as the board layer exchanges them in MEDIACMD
// blocks (value identifier MCV_IP_FLOW): flow kinds, the use-flags word,
// the packed audio channel word and the three addresses in `text`.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace ipflow {

// Value identifiers of the IP video channel.
inline constexpr uint32_t kIpVideoType = 800;
inline constexpr uint32_t kIpFlow = 801;
inline constexpr uint32_t kIpClock = 802;
inline constexpr uint32_t kConfigSwitch = 733;

// Flow kinds (`value`), receive and send.
inline constexpr uint32_t kReceiveVideo = 0x1000;
inline constexpr uint32_t kReceiveAudio = 0x2000;
inline constexpr uint32_t kReceiveAnc = 0x4000;
inline constexpr uint32_t kSendVideo = 0x10000;
inline constexpr uint32_t kSendAudio = 0x20000;
inline constexpr uint32_t kSendAnc = 0x40000;

// Use flags (`extra3`): which of a direction's fields are in use.
inline constexpr uint32_t kUseSourcePort = 0x1;
inline constexpr uint32_t kUseDestinationPort = 0x2;
inline constexpr uint32_t kUseSourceAddress = 0x4;
inline constexpr uint32_t kUseDestinationAddress = 0x8;
inline constexpr uint32_t kUseInterface = 0x10;

// Audio flows of one direction, numbered 0 to 7.
inline constexpr int kAudioFlows = 8;
// Flows of one direction: video, eight audio, anc.
inline constexpr int kFlowsPerDirection = kAudioFlows + 2;

// Channels per flow in the low 16 bits, channels in all flows in the high.
uint32_t packChannels(uint32_t perFlow, uint32_t flows);

// The channels per flow and the flow count of an answer's packed word; false
// (nothing written) unless the answer flagged `index` (0x20) and both halves
// are non-zero.
bool unpackChannels(int32_t index, uint32_t validMask, uint32_t *perFlow, uint32_t *flows);

// A flow's three addresses as `text` carries them.
struct FlowAddresses {
    QByteArray destination;
    QByteArray source;
    QByteArray interface;
};

// Writes the three texts, each ended by a zero byte, one behind the other
// into text (capacity bytes, cleared first). A text that would not fit with
// its zero byte is left empty, so the block never holds a cut address.
void packAddresses(char *text, size_t capacity, const FlowAddresses &addresses);

// Reads the three texts back within capacity bytes; a text that runs to the
// end without its zero byte and the texts behind it read as empty.
FlowAddresses unpackAddresses(const char *text, size_t capacity);

// Index of a flow within the twenty of a channel: receive video 0, receive
// audio 1-8, receive anc 9, then the same for send from 10; -1 for a kind
// or an audio flow number out of range.
int flowSlot(uint32_t kind, int32_t audioFlow);

} // namespace ipflow
