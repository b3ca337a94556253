/*
 * Builds shell command lines for ffmpeg, ffprobe and mfdump, runs them, and turns what they print
 * or write into bytes, strings and maps that tests can compare. The commands all go through run,
 * and the files they write are named by freshPath, whose counter is the only state kept here
 * between calls. Decoded samples travel through such a file, which is read back afterwards. Paths
 * are put between single quotes, so a path must not hold one itself.
 */
#include "outsidetools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    // The number goes in front so that the extension stays last: if "a.wav" is the second name
    // asked for, it becomes "2_a.wav".
    static int counter = 0;
    return tempPath(std::to_string(++counter) + "_" + name);
}

std::vector<uint8_t> ffmpegDecode(const std::string &path, const std::string &sampleFormat)
{
    // One file in gives exactly one result out, so front() has an element even when ffmpeg fails.
    return ffmpegDecodeEach({{path, sampleFormat}}).front();
}

std::vector<std::vector<uint8_t>> ffmpegDecodeEach(const std::vector<Decoding> &files)
{
    std::string inputs, outputs;
    std::vector<std::string> raws;
    for (size_t i = 0; i < files.size(); ++i) {
        raws.push_back(freshPath("decoded." + files[i].sampleFormat));
        inputs += " -i '" + files[i].path + "'";
        // Input i's first audio stream goes to output i, which keeps raws[i] paired with files[i];
        // a second file adds "-map 1:a:0" and its own format and path.
        outputs += " -map " + std::to_string(i) + ":a:0 -f " + files[i].sampleFormat + " '" + raws.back() + "'";
    }
    int status = -1;
    run("ffmpeg -v error -y" + inputs + outputs, &status);
    std::vector<std::vector<uint8_t>> decoded;
    // A single file is read whatever the status was. That also ends the recursion, since
    // ffmpegDecode comes back here with just one file.
    for (size_t i = 0; i < files.size(); ++i) {
        // A file ffmpeg cannot read stops the whole run: each file alone
        // then, so only that one decodes to nothing.
        decoded.push_back(status == 0 || files.size() == 1 ? readFileBytes(raws[i])
                                                           : ffmpegDecode(files[i].path, files[i].sampleFormat));
        std::remove(raws[i].c_str());
    }
    return decoded;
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

static std::string joined(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ",") + name;
    return text;
}

std::map<std::string, std::string> ffprobeEntries(const std::string &path, const ProbeEntries &entries)
{
    std::string sections;
    if (!entries.stream.empty())
        sections = "stream=" + joined(entries.stream);
    if (!entries.formatTags.empty())
        sections += (sections.empty() ? "" : ":") + std::string("format_tags=") + joined(entries.formatTags);
    // For the stream entry channels and the tag time_reference, sections is
    // "stream=channels:format_tags=time_reference". The names stay in the output because the loop
    // below needs them as keys.
    const std::string text =
        run("ffprobe -v error -select_streams a:0 -show_entries " + sections + " -of default=nw=1 '" + path + "'");
    // Lines of "name=value"; format tags come as "TAG:name=value".
    std::map<std::string, std::string> values;
    size_t at = 0;
    while (at < text.size()) {
        // A last line without a newline makes find return npos; min then ends it at the end of the
        // text, and the next position stops the loop.
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = trim(text.substr(at, end - at));
        // Only the first '=' splits the line, so a value may hold more of them.
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            std::string name = line.substr(0, equals);
            if (name.rfind("TAG:", 0) == 0)
                name.erase(0, 4);
            values[name] = line.substr(equals + 1);
        }
        at = end + 1;
    }
    return values;
}

std::vector<uint8_t> testSignal(size_t frames, uint32_t channels, uint32_t bytesPerSample, uint32_t seed)
{
    std::vector<uint8_t> bytes(frames * channels * bytesPerSample);
    uint32_t x = seed * 2654435761u + 1;
    for (auto &b : bytes) {
        // The arithmetic wraps at 32 bits, and the top byte is taken because the low bits of such
        // a generator repeat after short periods. Seed 0 starts with x = 1, so its first byte is
        // 1015568748 >> 24 = 60.
        x = x * 1664525u + 1013904223u;
        b = uint8_t(x >> 24);
    }
    return bytes;
}

std::string mfdump(const std::string &arguments, int *status)
{
    return run(std::string(VIREMO_BINARY_DIR) + "/bin/mfdump " + arguments + " 2>&1", status);
}

std::vector<uint8_t> dumpAudio(const std::string &path, const std::string &folder, const std::string &options)
{
    const std::string out = freshPath("dump.s32");
    int status = -1;
    // With a folder, a relative path is looked up below it, and a failed cd keeps mfdump from
    // running.
    const std::string prefix = folder.empty() ? "" : "cd '" + folder + "' && ";
    const std::string log = run(prefix + std::string(VIREMO_BINARY_DIR) + "/bin/mfdump audio '" + path + "' '" +
                                    out + "' " + options + " 2>&1",
                                &status);
    EXPECT_EQ(status, 0) << log;
    return readFileBytes(out);
}

int largestDifference16(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    int worst = 0;
    // Only the length both share is compared, and empty input gives 0, so callers must check the
    // sizes separately. The low halves are dropped before subtracting: 0x00020000 against
    // 0x0000FFFF counts as 2.
    for (size_t i = 0; i + 4 <= std::min(a.size(), b.size()); i += 4) {
        int32_t x, y;
        std::memcpy(&x, &a[i], 4);
        std::memcpy(&y, &b[i], 4);
        worst = std::max(worst, std::abs((x >> 16) - (y >> 16)));
    }
    return worst;
}

std::string make(const ReadCase &c)
{
    const std::string path = freshPath(c.name);
    std::string command = c.make;
    // The command must hold $OUT: without it find returns npos and replace throws. Only the first
    // one is replaced.
    command.replace(command.find("$OUT"), 4, "'" + path + "'");
    int status = -1;
    run(command + " 2>&1", &status);
    EXPECT_EQ(status, 0) << command;
    return path;
}

} // namespace advaudio_test
