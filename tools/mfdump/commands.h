// The mfdump commands. Each returns the process exit code and writes its
// own error message to standard error.
#pragma once

#include <cstdint>
#include <string>

int listPlugins();
int printInfo(const std::string &path);
// mask 0: the file's whole audio mask.
int dumpAudio(const std::string &path, const std::string &out, uint32_t mask);
// One line per video frame: its number, essence bytes and their MD5.
int listFrames(const std::string &path);
int dumpVideo(const std::string &path, const std::string &folder, uint32_t maxFrames);
int convertFile(const std::string &in, const std::string &out, uint32_t fileType);
