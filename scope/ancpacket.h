// Reading ancillary-data packets out of the words the board returns with the
// line data: the SMPTE ST 436 record layout or one raw ST 291 packet. No Qt,
// so that the packet view, tools/ancdump and the fuzz target share it.
#ifndef ANCPACKET_H
#define ANCPACKET_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Flag words of the board's answer.
constexpr uint32_t kAncFlagStructured = 0x20000;
constexpr uint32_t kAncFlagRaw = 0x3000;
// Format codes whose words carry 10-bit or 8-bit values in their upper bits.
constexpr uint32_t kAncFormatUpper10 = 0x1000;
constexpr uint32_t kAncFormatUpper8 = 0x2000;

// Words kept of a packet: the 544-byte copy the detail grid shows.
constexpr size_t kAncPayloadWords = 272;

struct AncPacket {
    int did = 0;
    int sdid = 0;
    int dataCount = 0;
    int field = 1;           // wrapping type of a record, 1 for a raw packet
    int line = 9;            // 9 for a raw packet
    int sample = -1;         // payload sample coding; -1 for a raw packet
    bool raw = false;
    std::string name;        // table name, or "Not SMPTE 436"
    std::string format;      // table format, or "Not SMPTE 436"
    std::string status;      // "Ok"/"Error" for caption packets, else the info call's format
    bool statusOk = true;    // green or red
    std::string info;
    int checksumSum = 0;     // 8-bit sum of the user data words but the last
    int checksumWord = 0;    // the last user data word
    // The ST 291 checksum word that follows the user data, -1 when the
    // packet does not carry it (a record whose payload ends with the user
    // data), and the value it should hold: the low 8 bits of the sum of
    // DID, SDID, DC and the user data (the words carry one byte each).
    int st291Word = -1;
    int st291Expected = 0;
    std::array<uint16_t, kAncPayloadWords> payload{};

    // The texts the packet view shows.
    std::string didText() const;
    std::string sdidText() const;
    std::string typeText() const;      // "2" for a DID of 0x80 or less, else "1"
    std::string sampleText() const;    // empty for a raw packet
    // "EXP/ACT" in hexadecimal: the caption packet's own checksum (the last
    // user data word) for a caption packet, the ST 291 checksum word for any
    // other packet that carries one, "-" for one that carries none.
    std::string checksumText() const;
    bool isCaption() const;
    bool st291Ok() const;   // true when no ST 291 checksum word is carried
    bool isRdd18() const;
    bool samePacket(const AncPacket &other) const;
};

struct AncParseResult {
    bool recognised = false;   // false: the flags named no layout or there was nothing to read
    bool stalePass = false;    // whether the caller's stale pass runs after this update
    std::vector<AncPacket> packets;
    std::vector<std::string> trace;   // lines for the log, each starting with "\n"
};

// 0 for fewer than two words, else the sum of the first count - 1 words mod 256.
int ancChecksum(const uint16_t *words, int count);

// Reads the packets of one update. `words` holds `delivered` words (the
// buffer's size, never read beyond); `count`, `flags` and `format` are the
// board's word count, flag word and format code.
AncParseResult ancParse(const uint16_t *words, size_t delivered, uint32_t count, uint32_t flags,
                        uint32_t format);

#endif
