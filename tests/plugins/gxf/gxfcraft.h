// GXF packets made byte by byte, for the cases no outside muxer writes:
// damaged lengths, AVC-Intra essence, ancillary caption packets.
#ifndef GXFCRAFT_H
#define GXFCRAFT_H

#include <cstdint>
#include <initializer_list>
#include <vector>

using Bytes = std::vector<uint8_t>;

void put32be(Bytes &b, uint32_t v);
void put32le(Bytes &b, uint32_t v);
Bytes join(std::initializer_list<Bytes> parts);

// A packet of the type with the payload; length 0 takes the real length.
Bytes packet(uint8_t type, const Bytes &payload, uint32_t length = 0);

// A map packet with a last-field tag and one track of the media type with
// the given track tags (materialLengthField 0: the real section length).
Bytes mapPacket(const Bytes &trackTags, uint32_t materialLengthField = 0, uint8_t mediaType = 12,
                uint32_t lastField = 10);

// A UMF packet with the material flags and no further descriptions (the
// default: 625 lines, MPEG-2).
Bytes umfPacket(uint32_t materialFlags = 0x8040);

// A field locator table: fields per entry and packet offsets (in bytes,
// stored in units of 1024).
Bytes fltPacket(uint32_t fieldsPerEntry, const std::vector<uint64_t> &offsets);

// A media packet: media type, media field number (also the time-line field
// number), field information byte 6 and the essence.
Bytes mediaPacket(uint8_t mediaType, uint32_t field, const Bytes &essence, uint8_t info = 0x0D);

// An ancillary-data packet (media type 21) at the field holding one "pos "
// block with the 10-bit words given.
Bytes ancillaryPacket(uint32_t field, const std::vector<uint16_t> &words);

// The ancillary words of a CEA-708 caption data packet whose payload bytes
// are cdp: DID, SDID, data count, the bytes and a checksum word.
std::vector<uint16_t> cdpWords(const Bytes &cdp);

// A clip of AVC-Intra frames (media type 26) of frameSize bytes each, frame
// f filled with f + 1; trackTags and umfFlags give its raster and rate.
Bytes avcIntraClip(uint32_t frameSize, const Bytes &trackTags, uint32_t umfFlags, uint32_t fieldsPerFrame,
                   uint32_t frames = 2);

// An interlaced MPEG-2 625 clip of frames frames with a field locator table
// of one entry per frame. Every frame but noCaptionFrame carries a CEA-708
// caption packet (captionCdp(f)), even frames before their video packet and
// odd frames after it.
Bytes captionClip(uint32_t frames, uint32_t noCaptionFrame);
Bytes captionCdp(uint32_t frame);

#endif
