// Builds ancillary words as the board returns them: raw ST 291 packets after
// four leading words, and ST 436 records behind the length and count words.
#ifndef ANCBUILD_H
#define ANCBUILD_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ancbuild {

using Words = std::vector<uint16_t>;

// A caption distribution packet (ST 334-2): 0x9669, length, 29.97 fps,
// cc_data with `cc` constructs, footer; the last byte makes the sum 0.
inline Words cdp(int cc, bool goodChecksum = true)
{
    Words b{0x96, 0x69, 0, 0x4F, 0x43, 0x12, 0x34, 0x72, uint16_t(0xE0 | cc)};
    for (int k = 0; k < cc; ++k)
        b.insert(b.end(), {0xFC, uint16_t(0x80 + k), 0x80});
    b.insert(b.end(), {0x74, 0x12, 0x34});
    b[2] = uint16_t(b.size() + 1);
    unsigned sum = 0;
    for (uint16_t v : b)
        sum += v;
    b.push_back(uint16_t((256 - sum % 256) % 256 ^ (goodChecksum ? 0 : 1)));
    return b;
}

// AFD and bar data (ST 2016-3): AFD code and 16:9 flag, then the bar words.
inline Words afd(int code)
{
    return {uint16_t(code << 3 | 0x4), 0, 0, 0, 0, 0, 0, 0};
}

// A raw packet: four words the reader skips, DID, SDID, DC, user data.
inline Words raw(int did, int sdid, const Words &udw)
{
    Words w{0, 0, 0, 0, uint16_t(did), uint16_t(sdid), uint16_t(udw.size())};
    w.insert(w.end(), udw.begin(), udw.end());
    return w;
}

struct Record {
    int line;
    int did, sdid;
    Words udw;
    int wrapping = 1;
    int coding = 4;
    bool padded = false;    // a padding word and a one-word line number
    int checksum = -1;      // an ST 291 checksum word after the user data (payload one longer)
};

// The ST 291 checksum of DID, SDID, DC and the user data (8-bit words).
inline uint16_t st291(int did, int sdid, const Words &udw)
{
    unsigned sum = unsigned(did + sdid) + unsigned(udw.size());
    for (uint16_t v : udw)
        sum += v;
    return uint16_t(sum & 0xFF);
}

// ST 436 records: p[4..5] length, p[6..7] count, then per record line,
// wrapping, coding, payload size, an 8-word array header, DID, SDID, DC and
// the user data, padded to the next multiple of 4 of the payload.
inline Words structured(const std::vector<Record> &records)
{
    Words body;
    for (const Record &r : records) {
        const size_t start = body.size();
        if (r.padded)
            body.insert(body.end(), {0, 0, uint16_t(r.line)});
        else
            body.insert(body.end(), {uint16_t(r.line >> 8), uint16_t(r.line & 0xFF)});
        const size_t payload = 3 + r.udw.size() + (r.checksum >= 0 ? 1 : 0);
        body.insert(body.end(), {uint16_t(r.wrapping), uint16_t(r.coding),
                                 uint16_t(payload >> 8), uint16_t(payload & 0xFF)});
        body.insert(body.end(), 8, 0);
        body.insert(body.end(), {uint16_t(r.did), uint16_t(r.sdid), uint16_t(r.udw.size())});
        body.insert(body.end(), r.udw.begin(), r.udw.end());
        if (r.checksum >= 0)
            body.push_back(uint16_t(r.checksum));
        // The reader steps 14 words past a record's start (its index counts
        // from the packet-count words) plus the rounded payload.
        const size_t next = start + (r.padded ? 1 : 0) + 14 + ((payload + 3) & ~size_t(3));
        if (body.size() < next)
            body.resize(next, 0);
    }
    Words w{0, 0, 0, 0, 0, 0, 0, uint16_t(records.size() & 0xFF)};
    const size_t length = body.size() + 2;
    w[4] = uint16_t(length >> 8);
    w[5] = uint16_t(length & 0xFF);
    w[6] = uint16_t(records.size() >> 8);
    w.insert(w.end(), body.begin(), body.end());
    return w;
}

} // namespace ancbuild

#endif
