// RTP sender of uncompressed video (RFC 4175) over UDP.
#include "kvnetio.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#define KVNETIO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint32_t kBgra = 0x41524742;
// 96 lies in RTP's dynamic range, so the number alone does not tell a receiver what the packets
// carry.
constexpr uint8_t kPayloadType = 96;
constexpr size_t kRtpHeader = 12;
constexpr size_t kExtendedSeq = 2;
constexpr size_t kLineHeader = 6;
// Payload bytes per packet, kept under a common 1500-byte MTU.
constexpr size_t kMaxPayload = 1400;
// Keeps line numbers and pixel offsets (at most 8191) within the 15 bits that kvnetioAddVideo
// leaves them in the line header.
constexpr int kMaxSide = 8192;
constexpr uint32_t kClock = 90000;
// Byte positions in the settings record: the address text fills 516 to 771, and the port follows
// directly at 772.
enum Offset : size_t { kDestAddress = 516, kDestPort = 772, kTextBytes = 256 };

struct Sender {
    int socket = -1;
    sockaddr_in to{};
    int width = 0, height = 0;
    uint32_t rateNum = 0, rateDen = 0;
    uint32_t fourcc = kBgra;
    uint32_t sequence = 0; // extended 32-bit sequence number
    uint32_t ssrc = 0;
    // Sized once at creation and refilled for each packet, so two threads must not send through
    // one Sender at the same time.
    std::vector<uint8_t> packet;
};

// Writes the low 16 bits in network byte order and drops the rest; put32 relies on that for its
// lower half.
void put16(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

void put32(uint8_t *p, uint32_t v)
{
    put16(p, v >> 16);
    put16(p + 2, v);
}

} // namespace

// Returns a Sender the caller owns and must hand to kvnetioCloseSender, or null for a refused
// argument or a failed socket. Only protocol 0 is accepted.
KVNETIO_EXPORT void *kvnetioCreateSender(const void *settings, uint32_t, uint32_t, uint32_t protocol,
                                         const HKXVIDEO *video, uint32_t, uint32_t)
{
    if (!settings || !video || protocol != 0)
        return nullptr;
    const auto *record = static_cast<const uint8_t *>(settings);
    char address[kTextBytes];
    std::memcpy(address, record + kDestAddress, kTextBytes);
    // The field may be filled to its last byte, so the copy is terminated here before inet_pton
    // reads it as a string.
    address[kTextBytes - 1] = 0;
    int32_t port = 0;
    std::memcpy(&port, record + kDestPort, sizeof port);
    // A negative height counts by its magnitude; the sign is not kept.
    const int height = video->height < 0 ? -video->height : video->height;
    if (port <= 0 || port > 65535 || video->width <= 0 || video->width > kMaxSide || height <= 0 ||
        height > kMaxSide)
        return nullptr;
    auto *sender = new Sender;
    sender->to.sin_family = AF_INET;
    sender->to.sin_port = htons(uint16_t(port));
    // Takes dotted IPv4 text only; a host name is not resolved and fails here.
    if (inet_pton(AF_INET, address, &sender->to.sin_addr) != 1) {
        delete sender;
        return nullptr;
    }
    sender->socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sender->socket < 0) {
        delete sender;
        return nullptr;
    }
    sender->width = video->width;
    sender->height = height;
    sender->rateDen = video->scale;
    sender->rateNum = video->rate;
    // A random source identifier lets a receiver tell this stream from others.
    sender->ssrc = std::random_device{}();
    sender->packet.resize(kRtpHeader + kExtendedSeq + kLineHeader + kMaxPayload);
    return sender;
}

KVNETIO_EXPORT int kvnetioSetUncompressedType(void *sender, uint32_t fourcc, uint32_t)
{
    if (!sender || fourcc != kBgra)
        return -1;
    static_cast<Sender *>(sender)->fourcc = fourcc;
    return 0;
}

// Sends one picture as a run of packets. Returns 0, -1 for a bad handle or frame, or the positive
// errno of a failed send, which abandons the rest of the picture.
KVNETIO_EXPORT int kvnetioAddVideo(void *handle, DFRAME *frame, uint32_t, DFRAME *)
{
    auto *s = static_cast<Sender *>(handle);
    if (!s || !frame || !frame->buffer)
        return -1;
    const size_t lineBytes = size_t(s->width) * 4;
    // Both sizes must cover the whole picture, because the copy below reads all rows without
    // checking again.
    if (frame->dataSize < lineBytes * size_t(s->height) || frame->bufferSize < frame->dataSize)
        return -1;
    // Frame number to 90 kHz ticks: at rate 30000 and scale 1001, frame 1 gives 90000 * 1001 /
    // 30000 = 3003. A zero rate gives 0 instead of a division by zero.
    const uint64_t ticks = s->rateNum ? uint64_t(frame->frame) * kClock * s->rateDen / s->rateNum : 0;
    const uint32_t timestamp = uint32_t(ticks);
    const size_t pixelsPerPacket = kMaxPayload / 4;
    uint8_t *p = s->packet.data();
    for (int line = 0; line < s->height; ++line) {
        // A row never shares a packet with the next one. At width 1920, five packets carry 350
        // pixels and the sixth the remaining 170.
        for (size_t x = 0; x < size_t(s->width); x += pixelsPerPacket) {
            const size_t pixels = std::min(pixelsPerPacket, size_t(s->width) - x);
            const bool last = line == s->height - 1 && x + pixels == size_t(s->width);
            p[0] = 0x80;
            // The marker bit goes on the picture's final packet only, telling the receiver that
            // the frame is complete.
            p[1] = uint8_t(kPayloadType | (last ? 0x80 : 0));
            put16(p + 2, s->sequence & 0xFFFF);
            put32(p + 4, timestamp);
            put32(p + 8, s->ssrc);
            put16(p + kRtpHeader, s->sequence >> 16);
            uint8_t *h = p + kRtpHeader + kExtendedSeq;
            put16(h, uint32_t(pixels * 4));
            put16(h + 2, uint32_t(line) & 0x7FFF);  // field 0
            put16(h + 4, uint32_t(x) & 0x7FFF);     // no further line header
            const size_t header = kRtpHeader + kExtendedSeq + kLineHeader;
            std::memcpy(p + header, frame->buffer + size_t(line) * lineBytes + x * 4, pixels * 4);
            const ssize_t sent = sendto(s->socket, p, header + pixels * 4, 0,
                                        reinterpret_cast<const sockaddr *>(&s->to), sizeof s->to);
            // A full queue or a refused port costs just this packet. The sequence number still
            // advances, so the receiver can notice the gap.
            if (sent < 0 && errno != ENOBUFS && errno != ECONNREFUSED)
                return errno;
            ++s->sequence;
        }
    }
    return 0;
}

// Closes the socket and frees the Sender; the handle must not be used afterwards.
KVNETIO_EXPORT int kvnetioCloseSender(void *handle)
{
    auto *s = static_cast<Sender *>(handle);
    if (!s)
        return -1;
    if (s->socket >= 0)
        close(s->socket);
    delete s;
    return 0;
}
