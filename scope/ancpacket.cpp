/*
 * Turns the board's words into AncPacket values. ancParse() picks the layout from the flags,
 * shifts the words into a copy when the format asks for it, and hands a bounded Words view to
 * Reader, which appends packets and trace lines to one shared result. For each packet Reader fills
 * the header fields and checksums first, then readSt291(), then describe(), whose status depends
 * on both. A failure stops the reading but keeps the packets already found.
 */
#include "ancpacket.h"

#include "veredO436RE.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kMaxPayloadWords = 1024;
constexpr int kMaxDataCount = 255;
constexpr uint32_t kMaxRawWordCount = 1023;
// Counted from the line number to the word before the DID. In structured() the index i runs two
// words behind the record, because the first record follows the packet-count pair.
constexpr int kRecordHeaderWords = 14;    // advance past a record besides its payload
constexpr size_t kRawHeaderAt = 4;        // DID, SDID, DC of a raw packet
constexpr size_t kStructuredLengthAt = 4;
constexpr int kCaptionDid = 0x61;
constexpr int kCaptionSdid = 0x01;
constexpr int kInfoTextSize = 255;
const char kNotInTable[] = "Not SMPTE 436";

std::string hex(int value)
{
    char text[16];
    snprintf(text, sizeof text, "%x", unsigned(value));
    return text;
}

std::string traceLine(const char *fmt, long long value)
{
    char text[96];
    snprintf(text, sizeof text, fmt, value);
    return text;
}

// A view of the words that refuses every index past the delivered ones.
struct Words {
    const uint16_t *data = nullptr;
    size_t size = 0;

    bool has(size_t index) const { return index < size; }
    // Neither this nor pair() checks its index: call has() with the highest index to be read
    // first.
    uint32_t operator[](size_t index) const { return data[index]; }
    // The first word is the high byte: 1 and 44 give 300.
    uint32_t pair(size_t index) const { return data[index] * 256u + data[index + 1]; }
    Words from(size_t offset) const
    {
        // An offset past the end gives an empty view, on which has() refuses every index.
        return offset <= size ? Words{data + offset, size - offset} : Words{data, 0};
    }
};

class Reader {
public:
    Reader(Words words, uint32_t count, AncParseResult &out) : m_w(words), m_count(count), m_out(out) {}

    void structured(Words b, uint32_t length);
    void raw(Words r);

private:
    bool fail(const char *fmt, long long value)
    {
        m_out.trace.push_back(traceLine(fmt, value));
        return false;
    }
    bool beyond()
    {
        m_out.trace.push_back("\nPacket extends beyond available data");
        return false;
    }
    void describe(AncPacket &packet, Words didWord);
    static void readSt291(AncPacket &packet, Words didWord, size_t available);

    Words m_w;
    uint32_t m_count;
    AncParseResult &m_out;
};

void Reader::describe(AncPacket &p, Words didWord)
{
    const char *format = nullptr, *name = nullptr;
    // The table call takes a 16-bit DID and an 8-bit SDID. Larger values are kept out, as the
    // casts would cut them down to some other packet's identifiers.
    const bool named = p.sdid <= 0xFF && p.did <= 0xFFFF
        && kvS436CCDIDSDIDToString(uint16_t(p.did), uint8_t(p.sdid), &format, &name) == 0;
    p.name = named && name ? name : kNotInTable;
    p.format = named && format ? format : kNotInTable;
    // Zero-filled and one longer than the size passed on, so the texts are terminated even when
    // the call writes nothing.
    char formatText[kInfoTextSize + 1] = {};
    char infoText[kInfoTextSize + 1] = {};
    const bool caption = p.did == kCaptionDid && p.sdid == kCaptionSdid;
    const uint16_t infoDid = caption ? kCaptionDid : uint16_t(p.did);
    const uint8_t infoSdid = caption ? kCaptionSdid : uint8_t(p.sdid);
    // The count covers DID, SDID, DC and the user data, so the caller must have checked that all
    // of these words were delivered.
    kvS436CCDIDSDIDGetInfoW(infoDid, infoSdid, didWord.data, p.dataCount + 3, formatText,
                            infoText, kInfoTextSize);
    p.info = infoText;
    // A packet whose ST 291 checksum word is wrong was damaged on its way:
    // it never reads like a valid one, whatever its own contents say.
    if (caption) {
        // The last user data word must bring the sum to a multiple of 256: a sum of 240 needs the
        // word 16.
        p.statusOk = (p.checksumWord + p.checksumSum) % 256 == 0 && p.st291Ok();
        p.status = p.statusOk ? "Ok" : "Error";
    } else if (!p.st291Ok()) {
        p.status = "Error";
        p.statusOk = false;
    } else {
        p.status = formatText;
        p.statusOk = true;
    }
}

// The checksum word after the user data, when the packet's words (available
// of them from the DID on) reach it. The words hold one byte value each, so
// the check is the low 8 bits of the sum of DID, SDID, DC and user data.
void Reader::readSt291(AncPacket &p, Words d, size_t available)
{
    const size_t at = size_t(p.dataCount) + 3;
    // available ends the search at the packet's own words, so the start of the next record is not
    // taken for a checksum. With 5 user data words the checksum is at index 8: a payload of 8
    // words leaves st291Word at -1, one of 9 words holds it.
    if (at >= available || !d.has(at))
        return;
    uint32_t sum = 0;
    for (size_t k = 0; k < at; ++k)
        sum += d[k];
    p.st291Expected = int(sum & 0xFF);
    p.st291Word = int(d[at]);
}

// Records of the ST 436 layout; b starts at the packet-count words.
void Reader::structured(Words b, uint32_t length)
{
    if (!b.has(1))
        return void(beyond());
    const uint32_t packets = b.pair(0);
    size_t i = 0;
    // Stops at the announced number of packets or at the announced length, whichever comes first.
    for (uint32_t k = 0; k < packets && i < length; ++k) {
        if (!b.has(i + 3))
            return void(beyond());
        uint32_t line = b.pair(i + 2);
        if (line == 0) {
            // A padding word before the record: the line number is one word.
            if (i + 4 >= length)
                return;
            // Moves the whole record by one word, so that the fixed offsets below hold for padded
            // and unpadded records alike.
            ++i;
            if (!b.has(i + 3))
                return void(beyond());
            line = b[i + 3];
        }
        // Index i + 18 is the data count, the furthest of the fixed fields, so this one test
        // covers all reads down to it.
        if (!b.has(i + 18))
            return void(beyond());
        const uint32_t payloadSize = b.pair(i + 6);
        if (payloadSize > kMaxPayloadWords)
            return void(fail("\nInvalid payload size: %lld", payloadSize));
        AncPacket p;
        p.did = int(b[i + 16]);
        p.sdid = int(b[i + 17]);
        p.dataCount = int(b[i + 18]);
        if (p.dataCount > kMaxDataCount)
            return void(fail("\nInvalid packet size in structured data: %lld", p.dataCount));
        // The last user data word is at i + 18 + dataCount. It must be delivered before the
        // checksum and describe() read that far.
        if (i + p.dataCount + 1 >= length || !b.has(i + 18 + p.dataCount))
            return void(beyond());
        p.line = int(line);
        p.field = int(b[i + 4]);
        p.sample = int(b[i + 5]);
        p.checksumSum = ancChecksum(b.data + i + 19, p.dataCount);
        p.checksumWord = int(b[i + 18 + p.dataCount]);
        // The copy starts at i, so the DID lands in payload[16]. A payload of 300 words would make
        // 316, of which the first 272 are kept; words not filled stay zero.
        const size_t copy = std::min({size_t(16 + payloadSize), kAncPayloadWords, b.size - i});
        std::copy_n(b.data + i, copy, p.payload.begin());
        // The payload holds DID, SDID, DC, the user data and, when it is one
        // word longer, the checksum word.
        readSt291(p, b.from(i + 16), payloadSize);
        describe(p, b.from(i + 16));
        m_out.packets.push_back(std::move(p));
        // The payload is padded to a multiple of 4 words: a size of 9 occupies 12, so i moves on
        // by 26. The step uses the payload size, not the data count, as the payload may hold more
        // than the user data.
        i += kRecordHeaderWords + ((payloadSize + 3) & ~3u);
    }
}

// One ST 291 packet from its DID word on.
void Reader::raw(Words r)
{
    if (!r.has(2))
        return void(beyond());
    AncPacket p;
    p.raw = true;
    p.did = int(r[0]);
    p.sdid = int(r[1]);
    p.dataCount = int(r[2]);
    const uint32_t length = uint32_t(p.dataCount);
    if (length <= 3)
        return void(fail("\nInsufficient data for packet %lld", 0));
    if (p.dataCount > kMaxDataCount)
        return void(fail("\nInvalid packet size: %lld", p.dataCount));
    // With three header words in front, the last user data word is at dataCount + 2.
    if (!r.has(size_t(p.dataCount) + 2))
        return void(beyond());
    p.checksumSum = ancChecksum(r.data + 3, p.dataCount);
    p.checksumWord = int(r[size_t(p.dataCount) + 2]);
    const size_t copy = std::min({size_t(m_count), kAncPayloadWords, r.size});
    std::copy_n(r.data, copy, p.payload.begin());
    // The board's word count covers the four leading words too.
    readSt291(p, r, m_count > kRawHeaderAt ? size_t(m_count) - kRawHeaderAt : 0);
    describe(p, r);
    m_out.packets.push_back(std::move(p));
}

} // namespace

int ancChecksum(const uint16_t *words, int count)
{
    if (count < 2)
        return 0;
    uint32_t sum = 0;
    for (int k = 0; k < count - 1; ++k)
        sum += words[k];
    return int(sum % 256);
}

AncParseResult ancParse(const uint16_t *words, size_t delivered, uint32_t count, uint32_t flags,
                        uint32_t format)
{
    AncParseResult out;
    if (!words || delivered == 0 || count == 0)
        return out;
    const bool structured = flags & kAncFlagStructured;
    const bool raw = flags & kAncFlagRaw;
    if (!structured && !raw) {
        out.trace.push_back("\nCan't recognize ANC parameters");
        return out;
    }
    Words w{words, delivered};

    // The span to normalise comes from the unshifted length words; every
    // length, count and field is then read from the shifted copy.
    const int shift = format == kAncFormatUpper10 ? 2 : format == kAncFormatUpper8 ? 8 : 0;
    // Declared outside the branch because w points into it until the parse ends.
    std::vector<uint16_t> shifted;
    if (shift) {
        // Stays 0 when the length words were not delivered; the parse below then reports the
        // shortage.
        uint64_t length = 0;
        if (structured && !raw && w.has(kStructuredLengthAt + 1))
            length = w.pair(kStructuredLengthAt);
        else if (raw && !structured && w.has(kRawHeaderAt + 2))
            length = w[kRawHeaderAt + 2];
        else if (raw && structured && count <= kMaxRawWordCount && w.has(size_t(count) + 1))
            length = w.pair(count);
        // Added in 64 bits so that a large count cannot wrap. Shifting only lowers a value, so the
        // unshifted length never makes the span too short, and the 6 covers the leading words.
        const size_t span = size_t(std::min<uint64_t>(delivered, uint64_t(count) + length + 6));
        shifted.resize(span);
        for (size_t k = 0; k < span; ++k)
            shifted[k] = uint16_t(words[k] >> shift);
        w = Words{shifted.data(), span};
    }

    out.recognised = true;
    Reader reader(w, count, out);
    if (structured && !raw) {
        if (!w.has(kStructuredLengthAt + 1)) {
            out.stalePass = true;
            out.trace.push_back("\nPacket extends beyond available data");
            return out;
        }
        const uint32_t length = w.pair(kStructuredLengthAt);
        // No records at all: stalePass stays false, so AncTable::update() leaves every row's marks
        // as they are.
        if (length == 0)
            return out;
        out.stalePass = true;
        reader.structured(w.from(kStructuredLengthAt + 2), length);
    } else if (raw && !structured) {
        out.stalePass = true;
        reader.raw(w.from(kRawHeaderAt));
    } else {
        out.stalePass = true;
        // With both flags set, the word count is also the index of the length pair. For a count of
        // 100 the length is at words 100 and 101 and the records start at 102; a length of 0 means
        // one raw packet at word 4 instead.
        if (count > kMaxRawWordCount)
            return out;
        if (!w.has(size_t(count) + 1)) {
            out.trace.push_back("\nPacket extends beyond available data");
            return out;
        }
        const uint32_t length = w.pair(count);
        if (length == 0)
            reader.raw(w.from(kRawHeaderAt));
        else
            reader.structured(w.from(size_t(count) + 2), length);
    }
    return out;
}

std::string AncPacket::didText() const { return hex(did); }
std::string AncPacket::sdidText() const { return hex(sdid); }
std::string AncPacket::typeText() const { return did <= 0x80 ? "2" : "1"; }
std::string AncPacket::sampleText() const { return raw ? std::string() : std::to_string(sample); }

std::string AncPacket::checksumText() const
{
    // Shows the word that would bring the sum to a multiple of 256: a sum of 240 is shown as an
    // expected 10 in hexadecimal.
    if (isCaption())
        return hex(-checksumSum & 0xFF) + "/" + hex(checksumWord);
    if (st291Word < 0)
        return "-";
    return hex(st291Expected) + "/" + hex(st291Word);
}

bool AncPacket::isCaption() const
{
    return did == kCaptionDid && sdid == kCaptionSdid;
}

bool AncPacket::st291Ok() const
{
    return st291Word < 0 || st291Word == st291Expected;
}

bool AncPacket::isRdd18() const
{
    return name == "RDD18 Camera Params" || name == "RDD18 Metadata";
}

bool AncPacket::samePacket(const AncPacket &other) const
{
    if (did != other.did || sdid != other.sdid || line != other.line)
        return false;
    // RDD18 packets that share DID, SDID and line are told apart by one more word. In a record
    // that is the first user data word, as the DID is at 16.
    return !(isRdd18() || other.isRdd18()) || payload[19] == other.payload[19];
}
