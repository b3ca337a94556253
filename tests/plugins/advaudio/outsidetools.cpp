#include "outsidetools.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace advaudio_test {

std::string run(const std::string &command, int *status)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int rc = pclose(pipe);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

std::string tempPath(const std::string &name)
{
    static int counter = 0;
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "/tmp") + "/" + std::to_string(getpid()) + "_" + std::to_string(++counter) +
           "_" + name;
}

std::vector<uint8_t> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ffmpegDecode(const std::string &path, const std::string &sampleFormat)
{
    const std::string raw = path + "." + sampleFormat;
    run("ffmpeg -v error -y -i '" + path + "' -f " + sampleFormat + " '" + raw + "'");
    std::vector<uint8_t> bytes = readFile(raw);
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
