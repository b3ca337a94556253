// Ancillary-data words read from a file the simulator's script names in
// place of the packets built from the picture: little-endian 16-bit words,
// as a board delivers them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace felmar {

// No more than this is ever read: far beyond any line-data block.
constexpr size_t kAncFileMaxWords = 1 << 20;

// The first min(maxWords, kAncFileMaxWords) whole words of the file; a
// trailing odd byte is no word. Empty, with one log line per path that
// fails in a row, when it is no regular file or cannot be read.
std::vector<uint16_t> readAncWords(const std::string &path, size_t maxWords);

} // namespace felmar
