// meterdump against ffmpeg's own measurements of the same files: levels by
// astats, loudness by ebur128. The files are made by ffmpeg at test time.
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kFullScale = 65536.0;
constexpr double kToleranceDb = 0.5;

struct Dump {
    std::map<int, std::pair<long, long>> channels; // rms, peak words
    std::map<int, long> loudness;                   // hundredths, -1 none, kOver
    std::string max, avg;                           // as printed
};

constexpr long kOver = -2; // "over": above 0 LUFS

Dump meterdump(const std::string &arguments)
{
    std::string out;
    EXPECT_EQ(commandStatus(std::string(VIREMO_BINARY_DIR) + "/bin/meterdump " + arguments + " 2>/dev/null", &out), 0)
        << arguments;
    Dump d;
    std::istringstream lines(out);
    std::string word;
    while (lines >> word) {
        if (word == "ch") {
            int n;
            long rms, peak;
            std::string r, p;
            lines >> n >> r >> rms >> p >> peak;
            d.channels[n] = {rms, peak};
        } else if (word == "loudness") {
            int m;
            std::string reading;
            lines >> m >> reading;
            d.loudness[m] = reading == "over" ? kOver : std::stol(reading);
        } else if (word == "max") {
            std::string a;
            lines >> d.max >> a >> d.avg;
        }
    }
    return d;
}

double db(long word)
{
    return 20.0 * std::log10(double(word) / kFullScale);
}

void ffmpeg(const std::string &arguments)
{
    ASSERT_EQ(commandStatus("ffmpeg -v error -y " + arguments + " 2>&1"), 0) << arguments;
}

// astats' per-channel RMS and peak levels in dBFS, by channel from 1.
std::map<int, std::pair<double, double>> astats(const std::string &file, double seconds)
{
    std::string out;
    commandStatus("ffmpeg -hide_banner -nostats -t " + std::to_string(seconds) + " -i '" + file +
                      "' -af astats=measure_overall=none -f null - 2>&1",
                  &out);
    std::map<int, std::pair<double, double>> levels;
    const std::regex channel(R"(Channel: (\d+))"), peak(R"(Peak level dB: (-?[\d.]+|-inf))"),
        rms(R"(RMS level dB: (-?[\d.]+|-inf))");
    int current = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, channel))
            current = std::stoi(m[1]);
        else if (std::regex_search(line, m, peak))
            levels[current].second = m[1] == "-inf" ? -INFINITY : std::stod(m[1]);
        else if (std::regex_search(line, m, rms))
            levels[current].first = m[1] == "-inf" ? -INFINITY : std::stod(m[1]);
    }
    return levels;
}

struct Loudness {
    double momentary, shortTerm, integrated;
};

// ebur128's last frame-log line of the first `seconds` of the channels that
// `pan` picks out.
Loudness ebur128(const std::string &file, const std::string &pan, double seconds)
{
    std::string out;
    commandStatus("ffmpeg -hide_banner -nostats -v verbose -t " + std::to_string(seconds) + " -i '" + file + "' -af '" + pan +
                      ",ebur128=framelog=verbose' -f null - 2>&1",
                  &out);
    const std::regex frame(R"(t:\s*[\d.]+\s+TARGET:-23 LUFS\s+M:\s*(-?[\d.]+)\s+S:\s*(-?[\d.]+)\s+I:\s*(-?[\d.]+))");
    Loudness last{NAN, NAN, NAN};
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, frame))
            last = {std::stod(m[1]), std::stod(m[2]), std::stod(m[3])};
    }
    return last;
}

TEST(MeterDump, LevelsEqualAstatsOnTheirChannels)
{
    struct Case {
        int channels;
        int toneA, toneB; // channels from 1
    } cases[] = {{8, 3, 6}, {16, 1, 14}};
    for (const Case &c : cases) {
        const std::string file = tempPath("tones" + std::to_string(c.channels) + ".wav");
        ffmpeg("-f lavfi -i sine=frequency=1000:sample_rate=48000:duration=4 "
               "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=4 "
               "-filter_complex '[0]volume=12dB[a];[1]volume=-2dB[b];[a][b]join=inputs=2:channel_layout=stereo,pan=" +
               std::to_string(c.channels) + "c|c" + std::to_string(c.toneA - 1) + "=c0|c" +
               std::to_string(c.toneB - 1) + "=c1' -c:a pcm_s24le '" + file + "'");
        const Dump dump = meterdump("--channels " + std::to_string(c.channels) + " --seconds 2 '" + file + "'");
        const auto reference = astats(file, 2);
        ASSERT_EQ(int(dump.channels.size()), c.channels);
        for (int ch = 1; ch <= c.channels; ++ch) {
            const auto [rms, peak] = dump.channels.at(ch);
            if (ch != c.toneA && ch != c.toneB) {
                EXPECT_EQ(rms, 0) << ch;
                EXPECT_EQ(peak, 0) << ch;
                continue;
            }
            EXPECT_NEAR(db(rms), reference.at(ch).first, kToleranceDb) << c.channels << " channels, ch " << ch;
            EXPECT_NEAR(db(peak), reference.at(ch).second, kToleranceDb) << c.channels << " channels, ch " << ch;
        }
    }
}

TEST(MeterDump, LoudnessEqualsEbur128InEachMode)
{
    constexpr double seconds = 5;
    // Pink noise on channels 1-2; the 1 kHz sine of -23 dBFS on 3-4; and a
    // 5.1 programme in the L R C Lfe Ls Rs order.
    const std::string stereo = tempPath("stereo.wav"), surround = tempPath("surround.wav");
    ffmpeg("-f lavfi -i anoisesrc=color=pink:sample_rate=48000:seed=1:amplitude=0.25:duration=6 "
           "-f lavfi -i anoisesrc=color=pink:sample_rate=48000:seed=2:amplitude=0.15:duration=6 "
           "-f lavfi -i sine=frequency=1000:sample_rate=48000:duration=6 "
           "-filter_complex '[2]volume=-4.9382dB[s];[0][1][s]join=inputs=3:channel_layout=3.0,pan=8c|c0=c0|c1=c1|c2=c2|c3=c2' "
           "-c:a pcm_s24le '" + stereo + "'");
    std::string inputs, labels;
    for (int c = 0; c < 6; ++c) {
        inputs += "-f lavfi -i anoisesrc=color=pink:sample_rate=48000:seed=" + std::to_string(c + 3) +
                  ":amplitude=0." + std::to_string(c + 1) + ":duration=6 ";
        labels += "[" + std::to_string(c) + "]";
    }
    ffmpeg(inputs + "-filter_complex '" + labels + "join=inputs=6:channel_layout=5.1,pan=8c|c0=c0|c1=c1|c2=c2|c3=c3|c4=c4|c5=c5' "
           "-c:a pcm_s24le '" + surround + "'");

    struct Programme {
        std::string file, format, pan;
    } programmes[] = {
        {stereo, "stereo1", "pan=stereo|c0=c0|c1=c1"},
        {stereo, "stereo2", "pan=stereo|c0=c2|c1=c3"},
        {surround, "5.1-smpte", "pan=5.1|c0=c0|c1=c1|c2=c2|c3=c3|c4=c4|c5=c5"},
    };
    for (const Programme &p : programmes) {
        const Dump dump = meterdump("--scale 256 --format 1=" + p.format + ":momentary --format 2=" + p.format +
                                    ":short-term --format 3=" + p.format + ":integrated --seconds " +
                                    std::to_string(seconds) + " '" + p.file + "'");
        const Loudness reference = ebur128(p.file, p.pan, seconds);
        const double measured[] = {-dump.loudness.at(1) / 100.0, -dump.loudness.at(2) / 100.0,
                                   -dump.loudness.at(3) / 100.0};
        EXPECT_NEAR(measured[0], reference.momentary, 0.5) << p.format << " momentary";
        EXPECT_NEAR(measured[1], reference.shortTerm, 0.5) << p.format << " short-term";
        EXPECT_NEAR(measured[2], reference.integrated, 0.5) << p.format << " integrated";
        EXPECT_EQ(dump.loudness.at(4), -1) << "a meter without format has no reading";
    }
}

// A full-scale 12 kHz square of a 16-bit file is louder than 0 LUFS (by
// ebur128): the panel's readings mark an over in every mode, never 0.00, a
// reading the sound does not have; Max shows the over, and Avg, which
// counts an over at 0 LUFS, the least it can be, says that it holds one:
// an over where every meter reads one, else the lower bound ">" its figure.
// Pair 2 holds a steady tone about -33 LUFS under ebur128.
TEST(MeterDump, LoudnessAboveZeroReadsAsAnOver)
{
    const std::string file = tempPath("square.wav");
    ffmpeg("-f lavfi -i 'aevalsrc=if(lt(mod(n\\,4)\\,2)\\,1\\,-1)|if(lt(mod(n\\,4)\\,2)\\,1\\,-1):s=48000:d=4' "
           "-f lavfi -i sine=frequency=1000:sample_rate=48000:duration=4 "
           "-filter_complex '[1]volume=-15dB[t];[0][t]join=inputs=2:channel_layout=3.0,pan=4c|c0=c0|c1=c1|c2=c2|c3=c2' "
           "-c:a pcm_s16le '" + file + "'");
    const Loudness square = ebur128(file, "pan=stereo|c0=c0|c1=c1", 4);
    ASSERT_GT(square.integrated, 5.0) << "the square is louder than 0 LUFS";
    const Loudness tone = ebur128(file, "pan=stereo|c0=c2|c1=c3", 4);
    ASSERT_LT(tone.momentary, -10.0) << "the tone reads a figure";
    const Dump dump = meterdump("--scale 256 --format 1=stereo1:momentary --format 2=stereo1:short-term "
                                "--format 3=stereo1:integrated --seconds 4 '" + file + "'");
    for (int m : {1, 2, 3})
        EXPECT_EQ(dump.loudness.at(m), kOver) << m;
    EXPECT_EQ(dump.max, "over");
    EXPECT_EQ(dump.avg, "over") << "every meter reads an over";

    const Dump mixed = meterdump("--scale 256 --format 1=stereo1:momentary --format 2=stereo2:momentary --seconds 4 '" +
                                 file + "'");
    EXPECT_EQ(mixed.loudness.at(1), kOver);
    ASSERT_GT(mixed.loudness.at(2), 0);
    EXPECT_NEAR(-mixed.loudness.at(2) / 100.0, tone.momentary, 0.5);
    EXPECT_EQ(mixed.max, "over");
    ASSERT_EQ(mixed.avg.substr(0, 1), ">") << mixed.avg;
    EXPECT_NEAR(std::stod(mixed.avg.substr(1)), (0 + tone.momentary) / 2, 0.5) << "the over counted at 0 LUFS";
}

// Max and Avg of the loudness display come from the meters that read,
// whichever they are; with none they are no figure, never 0 LUFS. Two
// steady tones made by ffmpeg, about 10 LU apart, on pairs 1 and 2.
TEST(MeterDump, MaxAndAvgComeFromTheMetersThatRead)
{
    const std::string file = tempPath("two_tones.wav");
    ffmpeg("-f lavfi -i sine=frequency=1000:sample_rate=48000:duration=4 "
           "-f lavfi -i sine=frequency=500:sample_rate=48000:duration=4 "
           "-filter_complex '[0]volume=-8dB[a];[1]volume=-18dB[b];[a][b]join=inputs=2:channel_layout=stereo,"
           "pan=8c|c0=c0|c1=c0|c2=c1|c3=c1' -c:a pcm_s24le '" + file + "'");
    struct Case {
        const char *name, *formats;
        std::vector<int> reading; // the meters expected to read
    } cases[] = {
        {"meter 1 only", "--format 1=stereo1", {1}},
        {"meter 2 only", "--format 2=stereo2", {2}},
        {"both", "--format 1=stereo1 --format 2=stereo2", {1, 2}},
        {"none", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Dump dump = meterdump(std::string("--scale 256 ") + c.formats + " --seconds 3 '" + file + "'");
        if (c.reading.empty()) {
            EXPECT_EQ(dump.max, "--");
            EXPECT_EQ(dump.avg, "--");
            continue;
        }
        double loudest = -INFINITY, sum = 0;
        for (int m : c.reading) {
            ASSERT_GT(dump.loudness.at(m), 0) << "meter " << m << " reads";
            const double level = -dump.loudness.at(m) / 100.0;
            loudest = std::max(loudest, level);
            sum += level;
        }
        ASSERT_NE(dump.max, "--");
        ASSERT_NE(dump.avg, "--");
        EXPECT_NEAR(std::stod(dump.max), loudest, 0.2);
        EXPECT_NEAR(std::stod(dump.avg), sum / double(c.reading.size()), 0.2);
    }
}

// Samples at the ends of the integer range on both channels, in 16- and
// 24-bit files made by ffmpeg: meterdump (the meter panel) and the board's
// own dump read the same words, full scale where the samples reach it, and
// the bars stand at the 0 dBFS mark. A pair at full scale on both channels
// answers all ones, which the panel once took for no answer (silence).
TEST(MeterDump, FullScaleSamplesReadFullScaleAtEveryDepth)
{
    struct Case {
        const char *name, *expr;   // aevalsrc's expression: 1 clips to +max, -1 is min
        long rms[2], peak[2];      // at 16 and at 24 bits
    } cases[] = {
        {"max_maxneg", "if(mod(n,2),MAX,-MAX)", {65534, 65535}, {65534, 65535}},
        {"max_min", "if(mod(n,2),1,-1)", {65535, 65535}, {65535, 65535}},
        // One min sample every 100 ms: three in every 300 ms window.
        {"min_alone", "if(eq(mod(n,4800),0),-1,0)", {946, 946}, {65535, 65535}},
        {"dc_min", "-1", {65535, 65535}, {65535, 65535}},
    };
    for (const int depth : {16, 24}) {
        const size_t d = depth == 16 ? 0 : 1;
        // The largest positive sample as a fraction of full scale.
        const std::string max = depth == 16 ? "(32767/32768)" : "(8388607/8388608)";
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(depth) + "-bit " + c.name);
            std::string expr = std::regex_replace(c.expr, std::regex("MAX"), max);
            expr = std::regex_replace(expr, std::regex(","), "\\,");
            const std::string file = tempPath(std::string(c.name) + std::to_string(depth) + ".wav");
            ffmpeg("-f lavfi -i 'aevalsrc=" + expr + "|" + expr + ":s=48000:d=2' -c:a pcm_s" + std::to_string(depth) +
                   "le '" + file + "'");
            const Dump dump = meterdump("--seconds 2 '" + file + "'");
            std::string board;
            commandStatus(std::string(VIREMO_BINARY_DIR) + "/bin/scopedump --source 'file:" + file +
                              "' --audio --seconds 2 2>/dev/null | tail -n 1",
                          &board);
            for (int ch : {1, 2}) {
                EXPECT_EQ(dump.channels.at(ch).first, c.rms[d]) << ch;
                EXPECT_EQ(dump.channels.at(ch).second, c.peak[d]) << ch;
                const std::string words = "\"rms\":[" + std::to_string(c.rms[d]) + "," + std::to_string(c.rms[d]) +
                                          ",0,";
                EXPECT_NE(board.find(words), std::string::npos) << board.substr(0, 120);
                EXPECT_NE(board.find("\"peak\":[" + std::to_string(c.peak[d]) + "," + std::to_string(c.peak[d])),
                          std::string::npos)
                    << board.substr(0, 120);
            }
        }
    }
}

namespace {

void putLe(std::vector<uint8_t> &out, uint64_t value, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// A 48 kHz WAV file of one second of a 1 kHz sine on each channel, channel
// c at peak * 2^-c of full scale, built byte by byte so that the fmt chunk
// says exactly what a case needs, true or not.
struct WavShape {
    unsigned channels = 2;
    unsigned container = 16; // bits a sample is stored in
    unsigned valid = 16;     // bits the samples hold, at the container's top
    bool isFloat = false;
    bool extensible = false;
    uint32_t mask = 3;
    int fmtBits = -1;    // the sample bits the fmt chunk names (-1: the container's, or valid ones when plain)
    int fmtValid = -1;   // the valid bits an extensible fmt chunk names (-1: valid)
    int fmtSize = -1;    // bytes of the fmt body (-1: 16, or 40 when extensible)
    int blockAlign = -1; // (-1: channels x container bytes)
    bool dataFirst = false;
    bool rf64 = false;
    size_t keep = 0; // bytes of the file kept, as a recording cut short leaves it (0: all)
};

double channelPeak(double peak, unsigned channel)
{
    return peak * std::ldexp(1.0, -int(channel));
}

std::vector<uint8_t> sineWav(const WavShape &w, double peak)
{
    constexpr unsigned kRate = 48000;
    const unsigned bytes = w.container / 8;
    const unsigned align = w.blockAlign >= 0 ? unsigned(w.blockAlign) : w.channels * bytes;
    std::vector<uint8_t> data;
    for (unsigned n = 0; n < kRate; ++n) {
        const double x = std::sin(2 * M_PI * 1000.0 * n / kRate);
        for (unsigned c = 0; c < w.channels; ++c) {
            const double v = x * channelPeak(peak, c);
            if (w.isFloat && bytes == 8) {
                uint64_t word;
                std::memcpy(&word, &v, 8);
                putLe(data, word, 8);
            } else if (w.isFloat) {
                const float f = float(v);
                uint32_t word;
                std::memcpy(&word, &f, 4);
                putLe(data, word, 4);
            } else {
                const int64_t q = std::llround(v * double(int64_t(1) << (w.valid - 1)));
                putLe(data, uint64_t(q) << (w.container - w.valid), bytes);
            }
        }
    }
    const unsigned fmtBits = w.fmtBits >= 0 ? unsigned(w.fmtBits) : w.extensible ? w.container : w.valid;
    std::vector<uint8_t> fmt;
    putLe(fmt, w.extensible ? 0xFFFE : (w.isFloat ? 3 : 1), 2);
    putLe(fmt, w.channels, 2);
    putLe(fmt, kRate, 4);
    putLe(fmt, kRate * align, 4);
    putLe(fmt, align, 2);
    putLe(fmt, fmtBits, 2);
    if (w.extensible) {
        putLe(fmt, 22, 2);
        putLe(fmt, w.fmtValid >= 0 ? unsigned(w.fmtValid) : w.valid, 2);
        putLe(fmt, w.mask, 4);
        const uint8_t guid[16] = {uint8_t(w.isFloat ? 3 : 1), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), guid, guid + 16);
    }
    if (w.fmtSize >= 0)
        fmt.resize(size_t(w.fmtSize));
    auto chunk = [](std::vector<uint8_t> &out, const char *tag, const std::vector<uint8_t> &body, uint64_t size) {
        out.insert(out.end(), tag, tag + 4);
        putLe(out, size, 4);
        out.insert(out.end(), body.begin(), body.end());
    };
    std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
    if (w.rf64) {
        std::vector<uint8_t> ds64;
        putLe(ds64, 0, 8); // the RIFF size, not read
        putLe(ds64, data.size(), 8);
        putLe(ds64, kRate, 8);
        putLe(ds64, 0, 4);
        chunk(body, "ds64", ds64, ds64.size());
    }
    const uint64_t dataSize = w.rf64 ? 0xFFFFFFFFu : data.size();
    if (w.dataFirst)
        chunk(body, "data", data, dataSize);
    chunk(body, "fmt ", fmt, fmt.size());
    if (!w.dataFirst)
        chunk(body, "data", data, dataSize);
    std::vector<uint8_t> file;
    chunk(file, w.rf64 ? "RF64" : "RIFF", body, w.rf64 ? 0xFFFFFFFFu : body.size());
    if (w.keep)
        file.resize(w.keep);
    return file;
}

// Per channel, the largest sample of raw interleaved signed 32-bit words,
// as a fraction of full scale; and how many frames they hold.
std::vector<double> wordPeaks(const std::vector<uint8_t> &bytes, unsigned channels, size_t *frames = nullptr)
{
    std::vector<double> peaks(channels, 0.0);
    const size_t count = bytes.size() / 4;
    for (size_t i = 0; i < count; ++i) {
        int32_t word;
        std::memcpy(&word, &bytes[4 * i], 4);
        peaks[i % channels] = std::max(peaks[i % channels], std::fabs(double(word) / 2147483648.0));
    }
    if (frames)
        *frames = count / channels;
    return peaks;
}

// What the two readers make of one file: the plug-in through mfdump, the
// board's file input under the meter panel through meterdump; each one's
// output (a refusal names its reason there).
struct BothReaders {
    bool pluginRead = false, boardRead = false;
    std::vector<double> pluginPeaks; // fractions of full scale
    size_t pluginFrames = 0;
    Dump board;
    std::string pluginOut, boardOut;
};

BothReaders readByBoth(const std::string &file, unsigned channels)
{
    const std::string bin = std::string(VIREMO_BINARY_DIR) + "/bin/";
    BothReaders r;
    const std::string raw = file + ".raw";
    r.pluginRead = commandStatus(bin + "mfdump audio '" + file + "' '" + raw + "' 2>&1", &r.pluginOut) == 0;
    if (r.pluginRead)
        r.pluginPeaks = wordPeaks(readFileBytes(raw), channels, &r.pluginFrames);
    else
        commandStatus(bin + "mfdump info '" + file + "' 2>&1", &r.pluginOut);
    const int status = commandStatus(bin + "meterdump --channels 16 --seconds 1 '" + file + "' 2>&1", &r.boardOut);
    r.boardRead = status == 0;
    if (r.boardRead) {
        std::istringstream lines(r.boardOut);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_match(line, m, std::regex(R"(ch (\d+) rms (\d+) peak (\d+))")))
                r.board.channels[std::stoi(m[1])] = {std::stol(m[2]), std::stol(m[3])};
        }
    }
    return r;
}

// ffmpeg's decode of a file as interleaved signed 32-bit words.
std::vector<uint8_t> ffmpegWords(const std::string &file)
{
    const std::string raw = file + ".ffmpeg.raw";
    EXPECT_EQ(commandStatus("ffmpeg -v error -y -i '" + file + "' -f s32le -c:a pcm_s32le '" + raw + "' 2>&1"), 0)
        << file;
    return readFileBytes(raw);
}

// Both readers read every channel of the file on its own meter, in file
// order, at the peak the file holds (checked in ffmpeg's decode too).
void expectEachChannelAtItsPeak(const std::string &file, unsigned channels, double peak, double tolerance)
{
    const BothReaders r = readByBoth(file, channels);
    ASSERT_TRUE(r.pluginRead) << r.pluginOut;
    ASSERT_TRUE(r.boardRead) << r.boardOut;
    const std::vector<double> ffmpeg = wordPeaks(ffmpegWords(file), channels);
    for (unsigned c = 0; c < 16; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c + 1));
        const double expected = c < channels ? channelPeak(peak, c) : 0.0;
        if (c < channels) {
            EXPECT_NEAR(ffmpeg[c], expected, tolerance) << "ffmpeg's decode";
            EXPECT_NEAR(r.pluginPeaks[c], expected, tolerance) << "the plug-in\n" << r.pluginOut;
        }
        EXPECT_NEAR(double(r.board.channels.at(int(c + 1)).second), expected * kFullScale, tolerance * kFullScale + 2)
            << "the board\n" << r.boardOut;
    }
}

} // namespace

// A sine of peak -20 dBFS (-26 on the second channel) in WAV files of every sample layout the fmt chunk
// can name (plain and extensible, 24 valid bits in 32-bit words among them,
// which FFmpeg's demuxer takes for another coding), checked with ffprobe:
// the plug-in (mfdump), the board's dump and the board's file input under
// the meter panel all read the sine's peak, never noise.
TEST(MeterDump, WavLayoutsReadTheSameByEveryReader)
{
    constexpr double kPeak = 0.1;
    constexpr long kPeakWord = 6554; // 0.1 of the 16-bit reading's full scale
    const struct Layout {
        const char *name;
        bool extensible;
        unsigned container, valid;
        bool isFloat;
    } layouts[] = {
        {"pcm16", false, 16, 16, false},
        {"pcm24", false, 24, 24, false},
        {"float32", false, 32, 32, true},
        {"ext16", true, 16, 16, false},
        {"ext24", true, 24, 24, false},
        {"ext20in24", true, 24, 20, false},
        {"ext24in32", true, 32, 24, false},
        {"ext32", true, 32, 32, false},
        {"extfloat32", true, 32, 32, true},
    };
    const std::string bin = std::string(VIREMO_BINARY_DIR) + "/bin/";
    for (const Layout &l : layouts) {
        SCOPED_TRACE(l.name);
        const std::string file = tempPath(std::string(l.name) + ".wav");
        WavShape shape;
        shape.extensible = l.extensible;
        shape.container = l.container;
        shape.valid = l.valid;
        shape.isFloat = l.isFloat;
        ASSERT_TRUE(writeFileBytes(file, sineWav(shape, kPeak)));
        std::string probe;
        commandStatus("ffprobe -v error -show_entries stream=sample_rate,channels -of csv=p=0 '" + file + "'", &probe);
        ASSERT_EQ(probe, "48000,2\n") << "ffprobe reads the file";
        {
            SCOPED_TRACE("the plug-in (mfdump)");
            const std::string raw = tempPath(std::string(l.name) + ".raw");
            std::string out;
            ASSERT_EQ(commandStatus(bin + "mfdump audio '" + file + "' '" + raw + "' 2>&1", &out), 0) << out;
            const std::vector<uint8_t> bytes = readFileBytes(raw);
            const size_t wordBytes = bytes.size() / (48000 * 2);
            ASSERT_TRUE(wordBytes == 2 || wordBytes == 4) << bytes.size();
            double largest = 0;
            for (size_t at = 0; at + wordBytes <= bytes.size(); at += wordBytes) {
                int32_t word = 0;
                std::memcpy(reinterpret_cast<uint8_t *>(&word) + 4 - wordBytes, &bytes[at], wordBytes);
                largest = std::max(largest, std::fabs(double(word) / 2147483648.0));
            }
            EXPECT_NEAR(largest, kPeak, 1e-4);
        }
        {
            SCOPED_TRACE("the board's dump");
            std::string out;
            ASSERT_EQ(commandStatus(bin + "scopedump --source 'file:" + file + "' --audio --seconds 1 2>&1", &out), 0)
                << out.substr(0, 400);
            std::smatch m;
            const std::string line = out.substr(out.rfind("{\"t\""));
            ASSERT_TRUE(std::regex_search(line, m, std::regex(R"("peak":\[(\d+),(\d+),)")));
            EXPECT_NEAR(std::stol(m[1]), kPeakWord, 2);
            EXPECT_NEAR(std::stol(m[2]), kPeakWord / 2, 2) << "the second channel at half the peak";
        }
        {
            SCOPED_TRACE("the board's file input under the meter panel");
            const Dump dump = meterdump("--seconds 1 '" + file + "'");
            EXPECT_NEAR(dump.channels.at(1).second, kPeakWord, 2);
            EXPECT_NEAR(dump.channels.at(2).second, kPeakWord / 2, 2);
        }
    }
}

// Channel masks, each file written with its exact mask and checked with
// ffprobe (which reads the mask's channel count where it agrees): whatever
// the mask names, even positions that no stereo mix has or a mask whose
// count differs from the channels, the board and the plug-in read every
// channel on its own meter in file order, at the -20, -26, -32 ... dBFS the
// file holds; nothing is mixed into another channel.
TEST(MeterDump, WavChannelMasksReadEachChannelOnItsOwnMeter)
{
    constexpr double kPeak = 0.1;
    const struct Case {
        const char *name;
        unsigned channels;
        uint32_t mask;
    } cases[] = {
        {"3.0", 3, 0x7},         {"quad", 4, 0x33},  {"side pair", 2, 0x600}, {"left and centre", 2, 0x5},
        {"5.1 side", 6, 0x60F},  {"no mask", 4, 0}, {"mask short of the channels", 3, 0x3},
        {"mask beyond the channels", 2, 0x3F}, {"16 channels", 16, 0xFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WavShape shape;
        shape.extensible = true;
        shape.channels = c.channels;
        shape.mask = c.mask;
        const std::string file = tempPath("mask" + std::to_string(c.mask) + "_" + std::to_string(c.channels) + ".wav");
        ASSERT_TRUE(writeFileBytes(file, sineWav(shape, kPeak)));
        std::string probe;
        commandStatus("ffprobe -v error -show_entries stream=channels -of csv=p=0 '" + file + "'", &probe);
        ASSERT_EQ(probe, std::to_string(c.channels) + "\n") << "ffprobe reads the file";
        expectEachChannelAtItsPeak(file, c.channels, kPeak, 1.0 / 32768 + 1e-5);
    }
}

// One rule for the layout a WAV file states, shared by both readers: each
// file is read alike by the board and the plug-in (every channel at the
// peak it holds, as ffmpeg decodes it), or refused by both for the same
// named reason.
TEST(MeterDump, WavFmtLayoutsReadAlikeOrRefusedAlikeByBothReaders)
{
    constexpr double kPeak = 0.1;
    auto shaped = [](auto change) {
        WavShape w;
        change(w);
        return w;
    };
    const struct Case {
        const char *name;
        WavShape shape;
        const char *refusal; // nullptr: read
    } cases[] = {
        {"fmt of 14 bytes", shaped([](WavShape &w) { w.fmtSize = 14; }),
         "its fmt chunk holds 14 bytes, too few to name the sample size"},
        {"block align 6 for 2x16", shaped([](WavShape &w) { w.blockAlign = 6; }),
         "its fmt chunk names frames of 6 bytes for 2 channels of 16 bits"},
        {"12 bits in 16", shaped([](WavShape &w) { w.valid = 12; }), nullptr},
        {"data before fmt", shaped([](WavShape &w) { w.dataFirst = true; }), nullptr},
        {"0 valid bits", shaped([](WavShape &w) { w.extensible = true; w.container = w.valid = 24; w.fmtValid = 0; }),
         nullptr},
        {"valid bits above the container", shaped([](WavShape &w) { w.extensible = true; w.fmtValid = 24; }),
         "its fmt chunk names 24 valid bits in 16-bit samples"},
        {"RF64", shaped([](WavShape &w) { w.rf64 = true; w.container = w.valid = 24; }), nullptr},
        {"64-bit float", shaped([](WavShape &w) { w.isFloat = true; w.container = w.valid = 64; }), nullptr},
        {"24-bit float", shaped([](WavShape &w) { w.isFloat = true; w.container = w.valid = 24; }),
         "its fmt chunk names 24-bit float samples; 32 and 64 bits are read"},
        {"33 channels", shaped([](WavShape &w) { w.channels = 33; w.extensible = true; w.mask = 0; }),
         "its fmt chunk names 33 channels; 1 to 32 are read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = tempPath(std::regex_replace(c.name, std::regex("[^a-z0-9]"), "_") + ".wav");
        ASSERT_TRUE(writeFileBytes(file, sineWav(c.shape, kPeak)));
        if (!c.refusal) {
            const double step = c.shape.isFloat ? 0 : std::ldexp(1.0, -int(c.shape.valid));
            expectEachChannelAtItsPeak(file, c.shape.channels, kPeak, step + 1.0 / 32768 + 1e-5);
            continue;
        }
        const BothReaders r = readByBoth(file, c.shape.channels);
        EXPECT_FALSE(r.pluginRead);
        EXPECT_NE(r.pluginOut.find(std::string(": ") + c.refusal), std::string::npos) << r.pluginOut;
        EXPECT_FALSE(r.boardRead);
        EXPECT_NE(r.boardOut.find(std::string("(") + c.refusal + ")"), std::string::npos) << r.boardOut;
    }
}

// A recording cut short (the first 1000 bytes of a 24-bit stereo file, as
// a crashed recorder leaves it) is read by both readers to its last whole
// frame: 159 frames of 6 bytes after the 44 bytes of header, as ffmpeg
// decodes it too.
TEST(MeterDump, WavCutShortIsReadToItsLastWholeFrame)
{
    WavShape w;
    w.container = w.valid = 24;
    w.keep = 1000;
    const std::string file = tempPath("cut.wav");
    ASSERT_TRUE(writeFileBytes(file, sineWav(w, 0.1)));
    constexpr size_t kWholeFrames = (1000 - 44) / 6;
    size_t ffmpegFrames = 0;
    const std::vector<double> ffmpeg = wordPeaks(ffmpegWords(file), 2, &ffmpegFrames);
    EXPECT_EQ(ffmpegFrames, kWholeFrames);
    const BothReaders r = readByBoth(file, 2);
    ASSERT_TRUE(r.pluginRead) << r.pluginOut;
    EXPECT_EQ(r.pluginFrames, kWholeFrames);
    ASSERT_TRUE(r.boardRead) << r.boardOut;
    for (unsigned c = 0; c < 2; ++c) {
        EXPECT_NEAR(r.pluginPeaks[c], ffmpeg[c], 1e-6) << c;
        EXPECT_NEAR(double(r.board.channels.at(int(c + 1)).second), ffmpeg[c] * kFullScale, 2) << c;
    }
}

// A float file whose first channel is all NaN and whose second holds a
// 0.5 sine with NaN samples among it, made by ffmpeg: every reader (the
// plug-in through mfdump, the board's dump, the board's file input under
// the meter panel) reads NaN as silence and names the file once in its log.
TEST(MeterDump, NanSamplesReadAsSilenceByEveryReader)
{
    const std::string file = tempPath("nan.wav");
    ffmpeg("-f lavfi -i 'aevalsrc=sqrt(-1)|0.5*sin(2*PI*1000*t)*if(lt(mod(n\\,480)\\,3)\\,sqrt(-1)\\,1):s=48000:d=2' "
           "-c:a pcm_f32le '" + file + "'");
    const std::string bin = std::string(VIREMO_BINARY_DIR) + "/bin/";
    const std::string logText = "samples that are not a number read as silence";
    auto lines = [&](const std::string &out) {
        size_t n = 0;
        for (size_t at = out.find(logText); at != std::string::npos; at = out.find(logText, at + 1))
            ++n;
        return n;
    };
    constexpr long kHalfScale = 32768; // the sine's peak word

    {
        SCOPED_TRACE("the plug-in (mfdump)");
        const std::string raw = tempPath("nan.raw");
        std::string out;
        ASSERT_EQ(commandStatus(bin + "mfdump audio '" + file + "' '" + raw + "' 2>&1", &out), 0) << out;
        EXPECT_EQ(lines(out), 1u) << out;
        const std::vector<uint8_t> bytes = readFileBytes(raw);
        ASSERT_EQ(bytes.size(), 96000u * 2 * 4);
        int64_t first = 0, second = 0;
        for (size_t i = 0; i < 96000; ++i) {
            int32_t a, b;
            std::memcpy(&a, &bytes[8 * i], 4);
            std::memcpy(&b, &bytes[8 * i + 4], 4);
            first = std::max<int64_t>(first, std::llabs(a));
            second = std::max<int64_t>(second, std::llabs(b));
        }
        EXPECT_EQ(first, 0);
        EXPECT_NEAR(double(second) / 32768.0, double(kHalfScale), 2.0) << "as a 16-bit reading";
    }
    {
        SCOPED_TRACE("the board's dump");
        std::string out;
        ASSERT_EQ(commandStatus(bin + "scopedump --source 'file:" + file + "' --audio --seconds 1 2>&1", &out), 0);
        EXPECT_EQ(lines(out), 1u) << out.substr(0, 400);
        const size_t last = out.rfind("{\"t\"");
        ASSERT_NE(last, std::string::npos);
        std::smatch m;
        const std::string line = out.substr(last);
        ASSERT_TRUE(std::regex_search(line, m, std::regex(R"("rms":\[(\d+),(\d+),.*"peak":\[(\d+),(\d+),)")));
        EXPECT_EQ(std::stol(m[1]), 0);
        EXPECT_EQ(std::stol(m[3]), 0);
        EXPECT_GT(std::stol(m[2]), 0);
        EXPECT_NEAR(std::stol(m[4]), kHalfScale, 2);
    }
    {
        SCOPED_TRACE("the board's file input under the meter panel");
        std::string out;
        ASSERT_EQ(commandStatus(bin + "meterdump --seconds 3 '" + file + "' 2>&1", &out), 0);
        EXPECT_EQ(lines(out), 1u) << "one line though the file plays on in a loop\n" << out;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(ch 1 rms (\d+) peak (\d+)\s+ch 2 rms (\d+) peak (\d+))")));
        EXPECT_EQ(std::stol(m[1]), 0);
        EXPECT_EQ(std::stol(m[2]), 0);
        EXPECT_GT(std::stol(m[3]), 0);
        EXPECT_NEAR(std::stol(m[4]), kHalfScale, 2);
    }
}

TEST(MeterDump, UsageErrorsAndUnplayableFiles)
{
    for (const char *arguments : {"", "--channels 9 x.wav", "--format 9=stereo1 x.wav", "--format 1=stereo1:loud x.wav",
                                  "--seconds 0 x.wav", "a.wav b.wav"}) {
        std::string out;
        EXPECT_EQ(commandStatus(std::string(VIREMO_BINARY_DIR) + "/bin/meterdump " + arguments + " 2>&1", &out), 2)
            << arguments;
        EXPECT_NE(out.find("usage: meterdump"), std::string::npos) << arguments;
    }
    const std::string text = tempPath("notes.txt");
    ASSERT_TRUE(writeFileBytes(text, {'h', 'i'}));
    EXPECT_EQ(commandStatus(std::string(VIREMO_BINARY_DIR) + "/bin/meterdump '" + text + "' 2>/dev/null"), 1);
}

} // namespace
