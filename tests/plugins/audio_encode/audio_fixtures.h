// Test fixtures for the codec wrapper: files made by the ffmpeg program in
// the test's temporary home, their packets as FFmpeg's demuxers cut them,
// and what the ffmpeg program decodes from them.
#pragma once

#include "hkxrecords.h"
#include "testfiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// Runs the ffmpeg program with these arguments; true when it succeeded.
bool ffmpeg(const std::string &arguments);

struct Stream {
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint8_t> extradata;
    int sampleRate = 0;
    int channels = 0;
};
// The first audio stream's packets, cut by libavformat.
Stream demux(const std::string &path);

// Writes packets into a container (by the file's extension) with the given
// codec parameters, packets of samplesPerPacket each.
bool mux(const std::string &path, int codecId, int sampleRate, int channels, const std::vector<uint8_t> &extradata,
         const std::vector<std::vector<uint8_t>> &packets, int samplesPerPacket);

// What the ffmpeg program decodes from path, as interleaved samples.
std::vector<float> decodeFloat(const std::string &path, const std::string &inputOptions = "");
std::vector<int16_t> decodeS16(const std::string &path, const std::string &inputOptions = "");

// A zeroed HKXAUDIO with the fields the codecs read.
HKXAUDIO audioRecord(uint32_t fourcc, uint16_t channels, uint32_t sampleRate,
                     const std::vector<uint8_t> &privateData = {}, uint16_t bits = 16);

} // namespace fixtures
