// Scales and converts a decoded picture of any FFmpeg pixel format into a
// frame of the board's raster (10-bit 4:2:2, studio range, the raster's
// matrix: BT.709 above 576 lines, BT.601 at and below; BT.2020 kept).
// Part of the media module: the frame gets its content id from the board.
#pragma once

#include "video/frame.h"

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

    // False when the conversion cannot be set up.
    bool convert(const AVFrame *in, int width, int height, Frame *out);

private:
    SwsContext *m_sws = nullptr;
    AVFrame *m_out = nullptr;
};

} // namespace felmar
