// Running the outside tools (ffmpeg, ffprobe, sox, python3) that make and
// check fixtures, and small file helpers for the format tests.
#pragma once

#include "testfiles.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace advaudio_test {

// Runs a shell command; returns its standard output, and its exit status
// through status when given.
std::string run(const std::string &command, int *status = nullptr);

// A path in the process's temporary folder for the given name that no
// earlier call gave.
std::string freshPath(const std::string &name);

// Raw samples as ffmpeg decodes them ("s16le", "s32le", "u8").
std::vector<uint8_t> ffmpegDecode(const std::string &path, const std::string &sampleFormat);

// The same for several files in one ffmpeg run (each start of ffmpeg costs
// far more than decoding a test file), in their order.
struct Decoding
{
    std::string path, sampleFormat;
};
std::vector<std::vector<uint8_t>> ffmpegDecodeEach(const std::vector<Decoding> &files);

// One ffprobe stream entry (e.g. "channels", "sample_fmt") or format tag.
std::string ffprobeStream(const std::string &path, const std::string &entry);
std::string ffprobeFormatTag(const std::string &path, const std::string &tag);

// Several entries of the first audio stream and of the format from one
// ffprobe run, by name: stream entries as named, format tags by their tag.
struct ProbeEntries
{
    std::vector<std::string> stream;
    std::vector<std::string> formatTags;
};
std::map<std::string, std::string> ffprobeEntries(const std::string &path, const ProbeEntries &entries);

// Deterministic test signal: frames x channels samples of the given bytes.
std::vector<uint8_t> testSignal(size_t frames, uint32_t channels, uint32_t bytesPerSample, uint32_t seed);

// mfdump with its arguments (standard error joined to the output).
std::string mfdump(const std::string &arguments, int *status = nullptr);

// What mfdump audio writes (signed 32-bit, left-aligned) for a file, run in
// folder when one is given; options are added to the command.
std::vector<uint8_t> dumpAudio(const std::string &path, const std::string &folder = "",
                               const std::string &options = "");

// Largest difference in 16-bit steps over the 32-bit samples both hold.
int largestDifference16(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b);

// A file made now by an outside tool: its command writes $OUT.
struct ReadCase
{
    const char *name;
    const char *make;
};
std::string make(const ReadCase &c);

} // namespace advaudio_test
