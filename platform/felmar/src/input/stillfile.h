// Still frames in and out of the board: loading a still in place of the
// input (raw v210 of the raster, 8-bit UYVY, or a JPEG scaled to the
// raster) and writing the current frame as JPEG or v210.
#pragma once

#include "video/frame.h"

#include <string>

namespace felmar {

// Bytes of one v210 row of `width` pixels: groups of 48 pixels in 128 bytes.
size_t v210RowBytes(int width);

// Loads a still for a raster of width x height: only a regular file, read
// whole after its size was checked (raw v210 or UYVY of exactly the
// raster's size, or a JPEG of at most kMaxPictureSide a side by its header, any
// of them at most 256 MiB). False (one log line naming the file and the
// reason) otherwise; a FIFO or device is never opened for a blocking read.
// A JPEG of another size is scaled to the raster unless `scale` is false.
bool loadStill(const std::string &path, int width, int height, Frame *frame, bool scale = true);

// Writes the frame; false (one log line) on failure.
bool writeJpeg(const Frame &frame, const std::string &path, int quality);
bool writeV210(const Frame &frame, const std::string &path);

// Packs and unpacks one frame as v210 (rows padded to 128 bytes).
void packV210(const Frame &frame, std::vector<uint8_t> *out);
void unpackV210(const uint8_t *data, int width, int height, Frame *frame);

} // namespace felmar
