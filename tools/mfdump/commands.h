// The mfdump commands. Each returns the process exit code and writes its
// own error message to standard error.
#pragma once

#include <cstdint>
#include <string>

int listPlugins();
int printInfo(const std::string &path);
int dumpAudio(const std::string &path, const std::string &out);
int dumpVideo(const std::string &path, const std::string &folder, uint32_t maxFrames);
int convertFile(const std::string &in, const std::string &out, uint32_t fileType);
