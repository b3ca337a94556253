// Whether the process has a shared object of a given name mapped, by
// /proc/self/maps: for the checks that a process which opens no media
// file never loads FFmpeg.
#pragma once

#include <fstream>
#include <string>

namespace felmartest {

// True when a mapped file's name starts with `prefix` ("libavcodec").
inline bool libraryLoaded(const std::string &prefix)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

// Whether libavcodec was mapped before main(), with the libraries the
// program was linked with: later test cases of the same process may have
// loaded it since.
inline const bool avcodecAtStart = libraryLoaded("libavcodec");

} // namespace felmartest
