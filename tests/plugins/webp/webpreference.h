// The WebP library's own animation decoder, as the yardstick the compositor
// is held to: every frame of a clip as a canvas of B, G, R, A bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReferenceAnimation {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<std::vector<uint8_t>> frames; // top-down rows
    std::vector<int> timestamps;              // end of each frame, milliseconds
};

bool decodeWithLibwebp(const std::string &path, ReferenceAnimation &animation);
