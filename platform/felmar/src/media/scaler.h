// Puts a decoded picture of any FFmpeg pixel format on the board's raster
// (10-bit 4:2:2, studio range, the raster's matrix: BT.709 above 576 lines,
// BT.601 at and below; BT.2020 kept), as the file holds it:
// - codes pass unchanged where no conversion is needed (8-bit x4, deeper
//   rounded); a matrix or range conversion is the board's own arithmetic
//   and keeps levels outside the legal range (ycbcrmatrix.h);
// - 4:2:0 chroma is upsampled within each field of an interlaced picture;
//   4:4:4 chroma is filtered to 4:2:2 with weights that never overshoot;
// - the picture keeps its display shape (size x sample shape), pillar- or
//   letterboxed in black; a picture within a few samples of its place is
//   put there sample for sample, with a black border, never resampled.
// Part of the media module: the frame gets its content id from the board.
#pragma once

#include "sourcerows.h"
#include "video/frame.h"

#include <memory>

extern "C" {
struct AVFrame;
struct SwsContext;
}

namespace felmar {

class Scaler {
public:
    Scaler() = default;
    ~Scaler();
    Scaler(const Scaler &) = delete;
    Scaler &operator=(const Scaler &) = delete;

    // `interlaced`: the stream's field order says so (a frame's own flag
    // counts too). False when the picture's format cannot be read or the
    // conversion cannot be set up.
    bool convert(const AVFrame *in, int width, int height, bool interlaced, Frame *out);

private:
    void toRaster(const AVFrame *in, bool interlaced, int height, PictureFacts *facts, Frame *out);
    bool resample(const Frame &from, bool interlaced, int width, int height, Frame *to);

    media::SourceRows m_rows;
    Frame m_native;                  // the picture in 4:2:2 at its own size
    Frame m_resampled;               // and at the size it takes on the raster
    SwsContext *m_sws = nullptr;     // the resampling, 10-bit 4:2:2 to itself
    std::shared_ptr<const PictureFacts> m_shown; // the last picture's, shared while it holds
};

} // namespace felmar
