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

// A full-scale 12 kHz square on both channels of a 16-bit file is louder
// than 0 LUFS: the panel's readings mark an over in every mode, never 0.00,
// a reading the sound does not have.
TEST(MeterDump, LoudnessAboveZeroReadsAsAnOver)
{
    const std::string file = tempPath("square.wav");
    ffmpeg("-f lavfi -i 'aevalsrc=if(lt(mod(n\\,4)\\,2)\\,1\\,-1)|if(lt(mod(n\\,4)\\,2)\\,1\\,-1):s=48000:d=4' "
           "-c:a pcm_s16le '" + file + "'");
    const Loudness reference = ebur128(file, "pan=stereo|c0=c0|c1=c1", 4);
    ASSERT_GT(reference.integrated, 5.0) << "the square is louder than 0 LUFS";
    const Dump dump = meterdump("--scale 256 --format 1=stereo1:momentary --format 2=stereo1:short-term "
                                "--format 3=stereo1:integrated --seconds 4 '" + file + "'");
    for (int m : {1, 2, 3})
        EXPECT_EQ(dump.loudness.at(m), kOver) << m;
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

// A stereo 48 kHz WAV file of one second of a 1 kHz sine of peak `peak`
// (of full scale), built byte by byte: the fmt chunk plain or extensible,
// `container` bits a sample holding `valid` bits at its top, integer or
// float.
std::vector<uint8_t> sineWav(bool extensible, unsigned container, unsigned valid, bool isFloat, double peak)
{
    constexpr unsigned kRate = 48000, kChannels = 2;
    const unsigned bytes = container / 8, align = kChannels * bytes;
    std::vector<uint8_t> data;
    for (unsigned n = 0; n < kRate; ++n) {
        const double x = peak * std::sin(2 * M_PI * 1000.0 * n / kRate);
        for (unsigned c = 0; c < kChannels; ++c) {
            if (isFloat) {
                const float f = float(x);
                uint32_t word;
                std::memcpy(&word, &f, 4);
                putLe(data, word, 4);
            } else {
                const int64_t v = std::llround(x * double(int64_t(1) << (valid - 1)));
                putLe(data, uint64_t(v) << (container - valid), bytes);
            }
        }
    }
    std::vector<uint8_t> fmt;
    putLe(fmt, extensible ? 0xFFFE : (isFloat ? 3 : 1), 2);
    putLe(fmt, kChannels, 2);
    putLe(fmt, kRate, 4);
    putLe(fmt, kRate * align, 4);
    putLe(fmt, align, 2);
    putLe(fmt, container, 2);
    if (extensible) {
        putLe(fmt, 22, 2);
        putLe(fmt, valid, 2);
        putLe(fmt, 3, 4); // front left, front right
        const uint8_t guid[16] = {uint8_t(isFloat ? 3 : 1), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), guid, guid + 16);
    }
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    putLe(file, 4 + 8 + fmt.size() + 8 + data.size(), 4);
    for (const char *tag : {"WAVE", "fmt "})
        file.insert(file.end(), tag, tag + 4);
    putLe(file, fmt.size(), 4);
    file.insert(file.end(), fmt.begin(), fmt.end());
    for (char c : std::string("data"))
        file.push_back(uint8_t(c));
    putLe(file, data.size(), 4);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

} // namespace

// A sine of peak -20 dBFS in WAV files of every sample layout the fmt chunk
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
        ASSERT_TRUE(writeFileBytes(file, sineWav(l.extensible, l.container, l.valid, l.isFloat, kPeak)));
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
            EXPECT_NEAR(std::stol(m[2]), kPeakWord, 2);
        }
        {
            SCOPED_TRACE("the board's file input under the meter panel");
            const Dump dump = meterdump("--seconds 1 '" + file + "'");
            for (int ch : {1, 2})
                EXPECT_NEAR(dump.channels.at(ch).second, kPeakWord, 2) << ch;
        }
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
