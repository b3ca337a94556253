/*
 * Turns one ancillary packet into two short texts, a format name and a description of its
 * contents. The exported function clears the outputs, limits the payload to the words really
 * present, looks the pair up in the registry table, and passes the five kinds with a decoder of
 * their own to it. Each decoder checks the payload length before it reads a word, so a cut-off
 * packet yields a message rather than a read past the buffer.
 */
#include "veredO436RE.h"
#include "didsdidtable.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr int kHeaderWords = 3;   // DID, SDID, DC

// The user data words of a packet, bounded by the words the caller holds.
struct UserData {
    const uint16_t *words;
    int count;        // words delivered
    int dataCount;    // what the DC word claims

    // Keeps the low eight bits, dropping whatever the 16-bit word carries above them. There is no
    // bounds check: call has(i + 1) first.
    int at(int i) const { return words[kHeaderWords + i] & 0xFF; }
    bool has(int n) const { return count >= n; }
};

void put(char *out, int size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// Truncates to size with a terminating NUL, which needs size above 0; the exported function
// guarantees that.
void put(char *out, int size, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vsnprintf(out, size_t(size), fmt, args);
    va_end(args);
}

const char *cdpFrameRate(int code)
{
    static const char *const kRates[] = {"reserved", "23.976", "24", "25", "29.97",
                                         "30", "50", "59.94", "60"};
    // Callers pass a four-bit code, so 9 to 15 fall past the table and read as reserved, like 0.
    return code < int(sizeof kRates / sizeof kRates[0]) ? kRates[code] : "reserved";
}

// Caption distribution packet: identifier 0x9669, length, frame rate, flags,
// sequence counter, then an optional time-code section and the cc_data
// section with its count.
void describeCdp(const UserData &d, char *info, int size)
{
    constexpr int kHeader = 7;
    if (!d.has(kHeader) || d.at(0) != 0x96 || d.at(1) != 0x69) {
        put(info, size, "No caption distribution packet header");
        return;
    }
    const char *rate = cdpFrameRate(d.at(3) >> 4);
    const int flags = d.at(4);
    int pos = kHeader;
    if (flags & 0x80) {
        if (!d.has(pos + 1) || d.at(pos) != 0x71) {
            put(info, size, "CDP %s fps, time code section missing", rate);
            return;
        }
        // With flags 0xC0 pos moves from 7 to 12, so the next check needs 14 words and the count
        // is taken from word 13.
        pos += 5;
    }
    if (!(flags & 0x40)) {
        put(info, size, "CDP %s fps, no cc_data", rate);
        return;
    }
    if (!d.has(pos + 2) || d.at(pos) != 0x72) {
        put(info, size, "CDP %s fps, cc_data section missing", rate);
        return;
    }
    put(info, size, "CDP %s fps, cc_count %d", rate, d.at(pos + 1) & 0x1F);
}

void describeAfd(const UserData &d, char *info, int size)
{
    if (!d.has(1)) {
        put(info, size, "No AFD word");
        return;
    }
    // For example, 0x44 gives AFD 8, printed as 1000, and its set bit 2 selects 16:9.
    const int afd = (d.at(0) >> 3) & 0xF;
    put(info, size, "AFD %d%d%d%d (%d), %s frame", afd >> 3 & 1, afd >> 2 & 1, afd >> 1 & 1,
        afd & 1, afd, d.at(0) & 0x4 ? "16:9" : "4:3");
}

// Ancillary time code: the 64 bits of the time-code word travel four to a
// user data word, in bits 4-7 of the 16 words.
void describeAtc(const UserData &d, char *info, int size)
{
    constexpr int kWords = 16;
    if (!d.has(kWords)) {
        put(info, size, "Time code incomplete: %d of %d words", d.count, kWords);
        return;
    }
    auto nibble = [&d](int i) { return d.at(i) >> 4; };
    // Word 2 shares its nibble between the tens of frames and the drop-frame flag: 6 means tens 2
    // with the flag set, shown by a semicolon. The masks below strip such flags from the other
    // tens digits.
    const bool dropFrame = nibble(2) & 0x4;
    put(info, size, "ATC %d%d:%d%d:%d%d%c%d%d", nibble(14) & 0x3, nibble(12), nibble(10) & 0x7,
        nibble(8), nibble(6) & 0x7, nibble(4), dropFrame ? ';' : ':', nibble(2) & 0x3, nibble(0));
}

void describePayloadId(const UserData &d, char *info, int size)
{
    if (!d.has(4)) {
        put(info, size, "Payload identifier incomplete");
        return;
    }
    put(info, size, "VPID %02X %02X %02X %02X", d.at(0), d.at(1), d.at(2), d.at(3));
}

void describe608(const UserData &d, char *info, int size)
{
    if (!d.has(3)) {
        put(info, size, "CEA-608 data incomplete");
        return;
    }
    put(info, size, "Field %d line %d, bytes %02X %02X", d.at(0) & 0x80 ? 1 : 2, d.at(0) & 0x1F,
        d.at(1), d.at(2));
}

} // namespace

extern "C" KVS436_API int kvS436CCDIDSDIDGetInfoW(uint16_t did, uint8_t sdid,
                                                  const uint16_t *words, int wordCount,
                                                  char *format, char *info, int size)
{
    if (!format || !info || size <= 0)
        return -2;
    format[0] = info[0] = '\0';
    UserData d{words, 0, 0};
    if (words && wordCount >= kHeaderWords) {
        d.dataCount = words[2] & 0xFF;
        d.count = wordCount - kHeaderWords;
        // The smaller count wins: 20 delivered words leave 17 after the header, but a DC of 10
        // limits the payload to 10, keeping trailing words out.
        if (d.count > d.dataCount)
            d.count = d.dataCount;
    }
    const vered::PacketKind *kind = vered::findPacketKind(did, sdid);
    // An unregistered pair still fills both texts, although the result is -1.
    if (!kind) {
        put(format, size, "Unknown");
        put(info, size, "Unregistered DID/SDID %02X/%02X", did, sdid);
        return -1;
    }
    put(format, size, "%s", kind->format);
    if (did == 0x61 && sdid == 0x01)
        describeCdp(d, info, size);
    else if (did == 0x61 && sdid == 0x02)
        describe608(d, info, size);
    else if (did == 0x41 && sdid == 0x05)
        describeAfd(d, info, size);
    else if (did == 0x41 && sdid == 0x01)
        describePayloadId(d, info, size);
    else if (did == 0x60 && sdid == 0x60)
        describeAtc(d, info, size);
    else
        put(info, size, "%s, %d user data words", kind->name, d.count);
    return 0;
}
