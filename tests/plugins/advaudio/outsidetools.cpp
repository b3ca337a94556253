#include "outsidetools.h"

#include <cstdio>

namespace advaudio_test {

std::string run(const std::string &command, int *status)
{
    std::string out;
    const int exitStatus = commandStatus(command, &out);
    if (status)
        *status = exitStatus;
    return out;
}

std::string freshPath(const std::string &name)
{
    static int counter = 0;
    return tempPath(std::to_string(++counter) + "_" + name);
}

std::vector<uint8_t> ffmpegDecode(const std::string &path, const std::string &sampleFormat)
{
    const std::string raw = path + "." + sampleFormat;
    run("ffmpeg -v error -y -i '" + path + "' -f " + sampleFormat + " '" + raw + "'");
    std::vector<uint8_t> bytes = readFileBytes(raw);
    std::remove(raw.c_str());
    return bytes;
}

static std::string trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

std::string ffprobeStream(const std::string &path, const std::string &entry)
{
    return trim(run("ffprobe -v error -select_streams a:0 -show_entries stream=" + entry +
                    " -of default=nw=1:nk=1 '" + path + "'"));
}

std::string ffprobeFormatTag(const std::string &path, const std::string &tag)
{
    return trim(run("ffprobe -v error -show_entries format_tags=" + tag + " -of default=nw=1:nk=1 '" + path + "'"));
}

std::vector<uint8_t> testSignal(size_t frames, uint32_t channels, uint32_t bytesPerSample, uint32_t seed)
{
    std::vector<uint8_t> bytes(frames * channels * bytesPerSample);
    uint32_t x = seed * 2654435761u + 1;
    for (auto &b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = uint8_t(x >> 24);
    }
    return bytes;
}

} // namespace advaudio_test
