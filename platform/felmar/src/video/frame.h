// One frame of the simulated input as the board holds it: 10-bit 4:2:2
// YCbCr in three planes (codes 0..1023 in 16-bit words), the frame's
// timecode and the ancillary packets it carries.
#pragma once

#include "video/picturefacts.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace felmar {

// An ancillary packet of 8-bit words: DID, SDID, then the user data words;
// the data count and checksum are made when the packet is written out.
struct AncPacket {
    uint8_t did = 0, sdid = 0;
    uint16_t line = 9;
    std::vector<uint8_t> userData;
};

struct Frame {
    int width = 0, height = 0;
    std::vector<uint16_t> y;      // width x height
    std::vector<uint16_t> cb, cr; // width / 2 x height
    // Changes whenever the picture changes; equal ids are equal pictures.
    uint64_t contentId = 0;
    // A file's picture: its tags and how it was put on the raster (null for
    // the board's own pictures).
    std::shared_ptr<const PictureFacts> facts;

    void allocate(int w, int h)
    {
        width = w;
        height = h;
        y.assign(size_t(w) * h, 64);
        cb.assign(size_t(w / 2) * h, 512);
        cr.assign(size_t(w / 2) * h, 512);
    }
    int chromaWidth() const { return width / 2; }
    const uint16_t *row(int r) const { return y.data() + size_t(r) * width; }
    const uint16_t *cbRow(int r) const { return cb.data() + size_t(r) * chromaWidth(); }
    const uint16_t *crRow(int r) const { return cr.data() + size_t(r) * chromaWidth(); }
};

using FramePtr = std::shared_ptr<const Frame>;

// The largest picture the board takes from a file (a still frame or the
// file input), each side, as its header gives it: a larger one is refused
// before it is decoded, which would take seconds and gigabytes.
constexpr int kMaxPictureSide = 8192;

// The monitored audio pair of the sound an input pushed with one frame (and
// the frames it caught up), as the board routed it: samples from the
// absolute sample `first` of the input's clock on, at 48 kHz.
struct FrameSound {
    uint64_t first = 0;
    std::vector<float> left, right;
};

// One frame of the input: its picture (shared while it does not change),
// its number on the input's frame clock, timecode and packets, and the
// sound it brought (none for the same frame again).
struct InputFrame {
    FramePtr picture;
    uint32_t number = 0;
    int32_t timecode = -1;
    std::vector<AncPacket> anc;
    std::shared_ptr<const FrameSound> sound;
};

// A fresh content id, unique in the process.
uint64_t newContentId();

} // namespace felmar
