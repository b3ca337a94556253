/*
 * Reads and writes S302M frames, each a header followed by sample pairs whose bits are reversed
 * within every byte. ParseS302MHeader turns a header into the S302MParams that unpackS302MFrame
 * relies on for its sizes, and packS302MFrame builds header and payload in one go. For whole
 * files, isS302MFile checks a few headers and hands out the first frame's parameters, which
 * s302mFileSamples then uses to count samples.
 */
#include "s302m.h"

#include "byteio.h"

#include <array>
#include <cstring>

namespace advaudio {

namespace {

constexpr uint32_t kBitsByCode[4] = {16, 20, 24, 32};
constexpr uint32_t kPairBytesByCode[4] = {5, 6, 7, 8};

// Bit b of the index becomes bit 7 - b of the entry, so 0x16 maps to 0x68. Applying the table
// twice gives the byte back, which is why packing and unpacking share it.
constexpr std::array<uint8_t, 256> makeReverseTable()
{
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        uint8_t r = 0;
        for (int b = 0; b < 8; ++b)
            if (i & (1 << b))
                r |= uint8_t(0x80 >> b);
        t[size_t(i)] = r;
    }
    return t;
}
constexpr std::array<uint8_t, 256> kReverse = makeReverseTable();

inline uint32_t rev(uint8_t x) { return kReverse[x]; }
inline uint8_t revByte(uint32_t x) { return kReverse[x & 0xFF]; }

// Two samples of one pair step, as 32-bit words (16-bit: the plain value).
void unpackPair(const uint8_t *b, uint32_t bits, uint32_t &first, uint32_t &second)
{
    switch (bits) {
    case 16:
        // Each sample is followed by four flag bits, so the second one starts in the low half of
        // b[2]. The bytes 2C 48 01 E6 A0 unpack to 0x1234 and 0x5678; the high half of b[2] and
        // the low half of b[4] are ignored.
        first = rev(b[0]) | rev(b[1]) << 8;
        second = rev(b[2]) >> 4 | rev(b[3]) << 4 | rev(b[4] & 0xF0) << 12;
        break;
    case 20:
        // The 20 bits land in bits 12 to 31 of the word, leaving the low 12 bits zero.
        first = rev(b[0]) << 12 | rev(b[1]) << 20 | rev(b[2] & 0xF0) << 28;
        second = rev(b[3]) << 12 | rev(b[4]) << 20 | rev(b[5] & 0xF0) << 28;
        break;
    case 24:
        first = rev(b[0]) << 8 | rev(b[1]) << 16 | rev(b[2]) << 24;
        // The second sample begins in the low half of b[3], because the first one's flags fill the
        // high half.
        second = rev(b[3] & 0x0F) << 4 | rev(b[4]) << 12 | rev(b[5]) << 20 | rev(b[6] & 0xF0) << 28;
        break;
    default:
        first = rev(b[0]) | rev(b[1]) << 8 | rev(b[2]) << 16 | rev(b[3]) << 24;
        second = rev(b[4]) | rev(b[5]) << 8 | rev(b[6]) << 16 | rev(b[7]) << 24;
        break;
    }
}

// The inverse of unpackPair. Of the V, U, C and F bits only the first
// subframe's F (the start of an AES3 block) is ever set.
void packPair(uint32_t first, uint32_t second, uint32_t bits, bool blockStart, uint8_t *b)
{
    switch (bits) {
    case 16:
        b[0] = revByte(first);
        b[1] = revByte(first >> 8);
        b[2] = revByte((second & 0x0F) << 4);
        b[3] = revByte(second >> 4);
        b[4] = revByte(second >> 12 & 0x0F);
        // Must follow the assignment to b[2]. The sample uses only the low half of that byte, so
        // the mark cannot disturb it.
        b[2] |= blockStart ? 0x10 : 0;
        break;
    case 20:
        // Brings the 20 significant bits down from the top of the word; the low 12 bits are
        // dropped.
        first >>= 12;
        second >>= 12;
        b[0] = revByte(first);
        b[1] = revByte(first >> 8);
        b[2] = revByte(first >> 16 & 0x0F);
        b[3] = revByte(second);
        b[4] = revByte(second >> 8);
        b[5] = revByte(second >> 16 & 0x0F);
        b[2] |= blockStart ? 0x01 : 0;
        break;
    default: // 24
        first >>= 8;
        second >>= 8;
        b[0] = revByte(first);
        b[1] = revByte(first >> 8);
        b[2] = revByte(first >> 16);
        b[3] = revByte((second & 0x0F) << 4);
        b[4] = revByte(second >> 4);
        b[5] = revByte(second >> 12);
        b[6] = revByte(second >> 20 & 0x0F);
        b[3] |= blockStart ? 0x10 : 0;
        break;
    }
}

void putSample(uint8_t *out, uint32_t value, uint32_t bytes)
{
    if (bytes == 2)
        storeLe16(out, uint16_t(value));
    else
        storeLe32(out, value);
}

uint32_t getSample(const uint8_t *in, uint32_t bytes) { return bytes == 2 ? loadLe16(in) : loadLe32(in); }

} // namespace

bool ParseS302MHeader(const uint8_t *header, size_t length, S302MParams &p)
{
    if (length < kS302MHeaderBytes)
        return false;
    // For 0x1A404020 the payload is 6720 bytes, the channel code 1 means 4 channels and the bits
    // code 2 means 24 bits in 7-byte pairs. That makes 960 pairs, or 1920 samples, or 480 for each
    // channel.
    const uint32_t word = loadBe32(header);
    const uint32_t bitsCode = word >> 4 & 3;
    S302MParams parsed;
    parsed.payloadBytes = word >> 16;
    parsed.channels = 2 * (word >> 14 & 3) + 2;
    parsed.bits = kBitsByCode[bitsCode];
    parsed.pairBytes = kPairBytesByCode[bitsCode];
    if (parsed.payloadBytes == 0)
        return false;
    parsed.frameBytes = parsed.payloadBytes + kS302MHeaderBytes;
    parsed.samplesPerChannel = parsed.payloadBytes / parsed.pairBytes * 2 / parsed.channels;
    // A payload too short for one sample of every channel ends up here: 5 bytes of 16-bit audio in
    // four channels give 1 * 2 / 4 = 0.
    if (parsed.samplesPerChannel == 0)
        return false;
    // p is written only on success, so a failed parse leaves the caller's values alone.
    p = parsed;
    return true;
}

size_t unpackS302MFrame(const uint8_t *frame, size_t frameLength, const S302MParams &p, size_t skip, size_t want,
                        uint8_t *out)
{
    // A partial frame is refused whole, which keeps the reads below within the payload that p
    // describes.
    if (frameLength < p.frameBytes)
        return 0;
    const uint32_t outBytes = p.deliveredBytes();
    const uint32_t stepsPerFrame = p.channels / 2;
    const uint8_t *src = frame + kS302MHeaderBytes + size_t(skip) * stepsPerFrame * p.pairBytes;
    size_t written = 0;
    // skip and want let a caller take a frame in portions; a skip at or past the frame's end
    // returns 0.
    for (size_t f = skip; f < p.samplesPerChannel && written < want; ++f, ++written) {
        for (uint32_t s = 0; s < stepsPerFrame; ++s, src += p.pairBytes) {
            uint32_t a, b;
            unpackPair(src, p.bits, a, b);
            putSample(out, a, outBytes);
            putSample(out + outBytes, b, outBytes);
            out += 2 * outBytes;
        }
    }
    return written;
}

size_t packS302MFrame(const uint8_t *samples, size_t frames, uint32_t channels, uint32_t bits, uint8_t *out,
                      size_t capacity, uint64_t firstFrame)
{
    if ((channels != 2 && channels != 4 && channels != 6 && channels != 8) || (bits != 16 && bits != 20 && bits != 24))
        return 0;
    // Maps 16, 20 and 24 to 0, 1 and 2, the index into the tables above.
    const uint32_t bitsCode = (bits - 16) / 4;
    const uint32_t pairBytes = kPairBytesByCode[bitsCode];
    const size_t payload = frames * (channels / 2) * pairBytes;
    // The header keeps the payload size in 16 bits, hence the 0xFFFF limit; nothing has been
    // written to out when this fails.
    if (frames == 0 || payload > 0xFFFF || payload + kS302MHeaderBytes > capacity)
        return 0;
    const uint32_t header = uint32_t(payload) << 16 | (channels - 2) / 2 << 14 | bitsCode << 4;
    out[0] = uint8_t(header >> 24);
    out[1] = uint8_t(header >> 16);
    out[2] = uint8_t(header >> 8);
    out[3] = uint8_t(header);

    const uint32_t inBytes = bits == 16 ? 2 : 4;
    uint8_t *dst = out + kS302MHeaderBytes;
    // i counts samples, so i / channels is the frame within this call and every pair of a marked
    // frame gets the block start. firstFrame must continue from call to call to keep the marks
    // evenly spaced.
    for (size_t i = 0; i < frames * channels; i += 2, samples += 2 * inBytes, dst += pairBytes)
        packPair(getSample(samples, inBytes), getSample(samples + inBytes, inBytes), bits,
                 (firstFrame + i / channels) % kAes3BlockFrames == 0, dst);
    return payload + kS302MHeaderBytes;
}

namespace {

bool readHeader(kvx::ByteSource &source, uint64_t offset, uint8_t (&header)[kS302MHeaderBytes], S302MParams &p)
{
    // Stricter than the parser alone, as it serves to recognise a file: the header's low four bits
    // must be zero and the payload must hold whole sample frames, 14 bytes each for four channels
    // of 24 bits.
    return source.readAt(offset, header, sizeof header) == int64_t(sizeof header) &&
           ParseS302MHeader(header, sizeof header, p) && (header[3] & 0x0F) == 0 &&
           p.payloadBytes % (p.pairBytes * p.channels / 2) == 0;
}

bool sameLayout(const S302MParams &a, const S302MParams &b) { return a.channels == b.channels && a.bits == b.bits; }

} // namespace

bool isS302MFile(kvx::ByteSource &source, S302MParams &first)
{
    const int64_t size = source.size();
    uint8_t header[kS302MHeaderBytes];
    S302MParams p;
    // An unknown size of -1 fails the first test, and at least one complete frame must be present.
    if (size < int64_t(kS302MHeaderBytes) || !readHeader(source, 0, header, p) || uint64_t(size) < p.frameBytes)
        return false;
    const uint64_t whole = uint64_t(size) / p.frameBytes;
    const uint64_t tail = uint64_t(size) % p.frameBytes;
    S302MParams other;
    // The second header must repeat the first one's size and layout. Frames between it and the
    // tail are not read, so the cost does not grow with the file.
    if (whole > 1 && !(readHeader(source, p.frameBytes, header, other) && other.frameBytes == p.frameBytes &&
                       sameLayout(other, p)))
        return false;
    // Leftover bytes must be exactly one smaller frame of the same layout.
    if (tail && !(readHeader(source, whole * p.frameBytes, header, other) && sameLayout(other, p) &&
                  other.frameBytes == tail))
        return false;
    first = p;
    return true;
}

uint64_t s302mFileSamples(kvx::ByteSource &source, const S302MParams &first)
{
    const int64_t size = source.size();
    if (size <= 0 || first.frameBytes == 0)
        return 0;
    const uint64_t whole = uint64_t(size) / first.frameBytes;
    const uint64_t tail = uint64_t(size) % first.frameBytes;
    uint64_t samples = whole * first.samplesPerChannel;
    uint8_t header[kS302MHeaderBytes];
    S302MParams last;
    // A shorter last frame adds its own count if it lies wholly in the tail: two frames of 480 and
    // a last one of 240 give 1200.
    if (tail >= kS302MHeaderBytes && source.readAt(whole * first.frameBytes, header, sizeof header) == sizeof header &&
        ParseS302MHeader(header, sizeof header, last) && last.channels == first.channels &&
        last.bits == first.bits && last.frameBytes <= tail)
        samples += last.samplesPerChannel;
    return samples;
}

} // namespace advaudio
