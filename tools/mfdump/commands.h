// The mfdump commands. Each returns the process exit code and writes its
// own error message to standard error.
#pragma once

#include <cstdint>
#include <string>

int listPlugins();
int printInfo(const std::string &path);
// Which audio mfdump audio writes: the channels of mask (0: all of them),
// count samples (0: to the end) from sample start.
struct AudioRange {
    uint32_t mask = 0;
    uint32_t start = 0;
    uint32_t count = 0;
};
int dumpAudio(const std::string &path, const std::string &out, const AudioRange &range);
// One line per video frame: its number, essence bytes and their MD5.
int listFrames(const std::string &path);
int dumpVideo(const std::string &path, const std::string &folder, uint32_t maxFrames);
int convertFile(const std::string &in, const std::string &out, uint32_t fileType);
