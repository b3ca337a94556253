// Shared helpers of the GXF tests: fixtures made by ffmpeg at test time,
// the outside reader's answers, MD5 and an AC-3 decoder over libavcodec.
#ifndef GXFTESTSUPPORT_H
#define GXFTESTSUPPORT_H

#include "gxfaudio.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Runs a shell command; its standard output, and whether it exited with 0.
bool runCommand(const std::string &command, std::string *output = nullptr);
std::string tempPath(const std::string &name);
std::vector<uint8_t> readFileBytes(const std::string &path);
void writeFileBytes(const std::string &path, const std::vector<uint8_t> &bytes);

std::string md5Hex(const uint8_t *data, size_t size);

// The MD5 column of `ffmpeg -i F -map 0:v -c copy -f framemd5 -`.
std::vector<std::string> ffmpegFrameMd5(const std::string &path);
// `ffprobe` entries of the first video stream or the format.
std::string ffprobeValue(const std::string &path, const std::string &entries);
// Samples of audio stream n as ffmpeg decodes them to 16-bit little-endian.
std::vector<uint8_t> ffmpegAudio(const std::string &path, int n);

// The same file without its field locator table packet.
std::vector<uint8_t> withoutFltPacket(const std::vector<uint8_t> &gxf);

std::unique_ptr<GxfAC3Decoder> makeTestAC3Decoder();

#endif
