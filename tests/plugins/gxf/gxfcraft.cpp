/*
 * Builds GXF packets and whole clips in memory from byte vectors. The packet function puts the
 * common 16-byte header before a payload, and the map, UMF, locator table, media and end packets
 * all pass through it. The clip functions join these in file order: map, locator table if there is
 * one, UMF, media, end of stream. Nothing is shared between calls, so equal arguments give equal
 * bytes.
 */
#include "gxfcraft.h"

#include "gxfpacket.h"

void put32be(Bytes &b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}

void put32le(Bytes &b, uint32_t v)
{
    for (int s = 0; s <= 24; s += 8)
        b.push_back(uint8_t(v >> s));
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes packet(uint8_t type, const Bytes &payload, uint32_t length)
{
    Bytes p = {0, 0, 0, 0, 1, type};
    // The length counts the 16 header bytes too, so an empty payload gives 16. A length passed in
    // is written as it is and leaves the payload alone, which is how a damaged header is made.
    put32be(p, length ? length : uint32_t(payload.size() + 16));
    p.insert(p.end(), {0, 0, 0, 0, 0xE1, 0xE2});
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

Bytes mapPacket(const Bytes &trackTags, uint32_t materialLengthField, uint8_t mediaType, uint32_t lastField)
{
    Bytes material = {0x42, 4};
    put32be(material, lastField);
    Bytes p = {0xE0, 0xFF};
    // Only the length field takes the caller's value. The section keeps its real 6 bytes, so a
    // false length makes a reader look for the track section in the wrong place.
    const uint16_t ml = uint16_t(materialLengthField ? materialLengthField : material.size());
    p.push_back(uint8_t(ml >> 8));
    p.push_back(uint8_t(ml));
    p.insert(p.end(), material.begin(), material.end());
    Bytes track = {uint8_t(0x80 | mediaType), 0xC0, uint8_t(trackTags.size() >> 8), uint8_t(trackTags.size())};
    track.insert(track.end(), trackTags.begin(), trackTags.end());
    p.push_back(uint8_t(track.size() >> 8));
    p.push_back(uint8_t(track.size()));
    p.insert(p.end(), track.begin(), track.end());
    return packet(GXF_PKT_MAP, p);
}

Bytes umfPacket(uint32_t materialFlags)
{
    Bytes umf = {3, 0, 0, 0, 0};
    umf.insert(umf.end(), 48, 0);
    Bytes material;
    // The flags open the 56-byte material part, which starts 5 + 48 = 53 bytes into the payload.
    put32le(material, materialFlags);
    material.resize(56, 0);
    umf.insert(umf.end(), material.begin(), material.end());
    return packet(GXF_PKT_UMF, umf);
}

Bytes fltPacket(uint32_t fieldsPerEntry, const std::vector<uint64_t> &offsets)
{
    Bytes p;
    put32le(p, fieldsPerEntry);
    put32le(p, uint32_t(offsets.size()));
    // The division drops the remainder: a packet at 1500 is stored as 1, so a reader lands at 1024
    // and has to search forward, by up to 1023 bytes.
    for (uint64_t offset : offsets)
        put32le(p, uint32_t(offset / 1024));
    return packet(GXF_PKT_FLT, p);
}

Bytes mediaPacket(uint8_t mediaType, uint32_t field, const Bytes &essence, uint8_t info)
{
    // The preamble is 16 bytes long, and the essence size has three bytes in it, so essence must
    // stay below 16 MiB.
    Bytes p = {mediaType, 0};
    put32be(p, field);
    p.insert(p.end(), {info, uint8_t(essence.size() >> 16), uint8_t(essence.size() >> 8), uint8_t(essence.size())});
    put32be(p, field);
    p.insert(p.end(), {1, 0});
    p.insert(p.end(), essence.begin(), essence.end());
    return packet(GXF_PKT_MEDIA, p);
}

Bytes ancillaryPacket(uint32_t field, const std::vector<uint16_t> &words)
{
    // The blocks start 76 bytes into the data.
    Bytes data(76, 0);
    data.insert(data.end(), {'p', 'o', 's', ' '});
    data.resize(data.size() + 20, 0);
    put32le(data, uint32_t(words.size()));
    for (uint16_t w : words) {
        data.push_back(uint8_t(w));
        data.push_back(uint8_t(w >> 8));
    }
    return mediaPacket(21, field, data, 0);
}

std::vector<uint16_t> cdpWords(const Bytes &cdp)
{
    // 10-bit ancillary words: the byte, its even parity in bit 8 and the
    // inverse of that in bit 9.
    auto word = [](uint8_t b) {
        // For 0x61, with three bits set, the parity is 1 and the word 0x161. For 0x03 it is 0 and
        // the word 0x203.
        const uint16_t parity = uint16_t(__builtin_parity(b));
        return uint16_t(b | parity << 8 | (parity ^ 1) << 9);
    };
    std::vector<uint16_t> words = {word(0x61), word(0x01), word(uint8_t(cdp.size()))};
    uint32_t sum = 0x61 + 0x01 + uint32_t(cdp.size());
    for (uint8_t b : cdp) {
        words.push_back(word(b));
        sum += b;
    }
    words.push_back(uint16_t(sum & 0x1FF));
    return words;
}

Bytes avcIntraClip(uint32_t frameSize, const Bytes &trackTags, uint32_t umfFlags, uint32_t fieldsPerFrame,
                   uint32_t frames)
{
    Bytes clip = join({mapPacket(trackTags, 0, 26, frames * fieldsPerFrame), umfPacket(umfFlags)});
    for (uint32_t f = 0; f < frames; ++f) {
        const Bytes media = mediaPacket(26, f * fieldsPerFrame, Bytes(frameSize, uint8_t(f + 1)), 0);
        clip.insert(clip.end(), media.begin(), media.end());
    }
    return join({clip, packet(GXF_PKT_EOS, {})});
}

Bytes captionCdp(uint32_t frame)
{
    // Header, a caption data section with one pair, the footer; the last
    // byte makes the sum 0.
    Bytes cdp = {0x96, 0x69, 16, 0x3F, 0x43, 0, uint8_t(frame), 0x72, 0xE1, 0xFC, 0x94, uint8_t(0x20 + frame),
                 0x74, 0, uint8_t(frame)};
    uint8_t sum = 0;
    for (uint8_t b : cdp)
        sum = uint8_t(sum + b);
    cdp.push_back(uint8_t(-sum));
    return cdp;
}

Bytes captionClip(uint32_t frames, uint32_t noCaptionFrame)
{
    const Bytes head = mapPacket({}, 0, 12, 2 * frames);
    const Bytes umf = umfPacket();
    // The table comes before the media but holds media offsets, so its size is worked out in
    // advance: header, two counts and 4 bytes an entry, 64 bytes for 10 frames. It must match what
    // fltPacket builds, or the offsets are wrong.
    const uint64_t fltBytes = 16 + 8 + 4 * uint64_t(frames);
    Bytes media;
    std::vector<uint64_t> offsets;
    for (uint32_t f = 0; f < frames; ++f) {
        // Taken before the frame's packets are added, so it points at whichever comes first:
        // captions in even frames, video in odd ones.
        offsets.push_back(head.size() + fltBytes + umf.size() + media.size());
        Bytes essence = {0, 0, 1, 0, 0, 0x08}; // an I picture
        essence.resize(700, uint8_t(f + 1));
        const Bytes video = mediaPacket(12, 2 * f, essence);
        const Bytes captions = f == noCaptionFrame ? Bytes() : ancillaryPacket(2 * f, cdpWords(captionCdp(f)));
        media = f % 2 ? join({media, video, captions}) : join({media, captions, video});
    }
    const Bytes flt = fltPacket(2, offsets);
    return join({head, flt, umf, media, packet(GXF_PKT_EOS, {})});
}
