// The board's audio measured through the audio dump, against ffmpeg on the
// same files, which ffmpeg makes now: loudness against its ebur128 filter
// (the same 100 ms instants), levels against astats.
#include "audiodump.h"
#include "outsidetools.h"

#include <zivereraz.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using advaudio_test::run;

namespace {

// Compares readings taken through runAudioDump with what ffmpeg reports for the same generated
// files. make() has ffmpeg write a file, dump() runs the board over it and parses the output into
// DumpLine records, and ebur128() or astats supplies the reference. Loudness is matched by time,
// levels by channel number. Further tests check the dump itself on a built-in source and on
// unusable or truncated files. Meter settings live in a shared store, so they are written or
// cleared before a dump that depends on them.
const char *const kOutsideMetersKey = "HKX\\Advanced\\AudioMeters";

// `tenths` is the time in steps of 100 ms, an integer so that it can be looked up in the reference
// map. The vectors are indexed by channel, and `loudness` by meter.
struct DumpLine {
    long tenths = 0;
    std::vector<long> rms, peak, loudness;
};

// Returns the integers of the array stored under a key, or an empty vector when the line lacks the
// key.
std::vector<long> numbersAfter(const std::string &line, const std::string &key)
{
    std::vector<long> values;
    size_t pos = line.find("\"" + key + "\":[");
    if (pos == std::string::npos)
        return values;
    // The 4 counts the quote before the key and the three characters after it, so the pointer
    // lands on the first number.
    const char *p = line.c_str() + pos + key.size() + 4;
    while (*p && *p != ']') {
        char *end = nullptr;
        values.push_back(std::strtol(p, &end, 10));
        p = *end == ',' ? end + 1 : end;
    }
    return values;
}

// Runs the dump of a source into memory and parses its lines.
std::vector<DumpLine> dump(const std::string &source, double seconds, int *status = nullptr)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    const int rc = runAudioDump(source.c_str(), seconds, out);
    // The memory stream's `text` and `size` are valid only once it is flushed or closed, so
    // closing comes before the copy, and the buffer is then the caller's to free.
    std::fclose(out);
    if (status)
        *status = rc;
    std::vector<DumpLine> lines;
    std::istringstream in(std::string(text, size));
    std::free(text);
    for (std::string line; std::getline(in, line);) {
        DumpLine d;
        double t = 0;
        if (std::sscanf(line.c_str(), "{\"t\":%lf", &t) != 1)
            continue;
        d.tenths = std::lround(t * 10);
        d.rms = numbersAfter(line, "rms");
        d.peak = numbersAfter(line, "peak");
        d.loudness = numbersAfter(line, "loudness");
        lines.push_back(d);
    }
    return lines;
}

// ffmpeg's momentary, short-term and integrated loudness at the end of
// every 100 ms, keyed by tenths of a second.
struct R128 {
    double m = 0, s = 0, i = 0;
};
std::map<long, R128> ebur128(const std::string &path)
{
    // Frames of 4800 samples at 48 kHz last 100 ms, so the filter's values come at the same step
    // as the dump's lines.
    const std::string text = run("ffmpeg -nostats -v error -i '" + path +
                                 "' -af 'asetnsamples=n=4800,ebur128=metadata=1,"
                                 "ametadata=mode=print:file=-' -f null - 2>/dev/null");
    std::map<long, R128> series;
    std::istringstream in(text);
    long key = -1;
    for (std::string line; std::getline(in, line);) {
        double v = 0;
        const size_t at = line.find("pts_time:");
        // The printed time is the start of a frame while the dump stamps the end, hence the added
        // one: pts_time 0.3 becomes key 4. The values on the following lines belong to that key
        // until the next time line.
        if (at != std::string::npos)
            key = std::lround(std::atof(line.c_str() + at + 9) * 10) + 1;
        else if (std::sscanf(line.c_str(), "lavfi.r128.M=%lf", &v) == 1)
            series[key].m = v;
        else if (std::sscanf(line.c_str(), "lavfi.r128.S=%lf", &v) == 1)
            series[key].s = v;
        else if (std::sscanf(line.c_str(), "lavfi.r128.I=%lf", &v) == 1)
            series[key].i = v;
    }
    return series;
}

void storeMeters(const char *format)
{
    // Old settings go first so that no further meter lingers. The order of the modes then fixes
    // loudness[0] to loudness[2] as momentary, short-term and integrated.
    kvCFGDeleteValue(KVCFG_SHARED, "HKX\\Advanced", "AudioMeters");
    const char *modes[] = {"momentary", "short-term", "integrated"};
    for (unsigned n = 1; n <= 3; ++n) {
        const std::string f = "LoudnessMeterFormat" + std::to_string(n), m = "LoudnessMeterMode" + std::to_string(n);
        kvCFGValueString(KVCFG_SHARED, kOutsideMetersKey, f.c_str(), const_cast<char *>(format), nullptr, KVCFG_WRITE);
        kvCFGValueString(KVCFG_SHARED, kOutsideMetersKey, m.c_str(), const_cast<char *>(modes[n - 1]), nullptr, KVCFG_WRITE);
    }
}

std::string make(const std::string &name, const std::string &inputs, const std::string &graph)
{
    const std::string path = tempPath(name);
    int status = -1;
    run("ffmpeg -v error -y " + inputs + " -filter_complex \"" + graph +
            "\" -ar 48000 -c:a pcm_s24le '" + path + "' 2>&1",
        &status);
    EXPECT_EQ(status, 0) << "ffmpeg could not make " << name;
    return path;
}

// A fixed seed repeats the same noise on every run, and different seeds give the channels
// different noise. The trailing space lets callers join several inputs.
std::string noise(unsigned seed, double amplitude, double seconds)
{
    std::ostringstream s;
    s << "-f lavfi -i anoisesrc=color=pink:sample_rate=48000:seed=" << seed << ":amplitude=" << amplitude
      << ":duration=" << seconds << " ";
    return s.str();
}

// Loud for 4 s, 20 dB down (under the relative gate) for 4 s, silent for
// 1 s (under the absolute gate), then 6 dB down to the end.
const char *const kEnvelope =
    "volume='if(lt(t,4),1,if(lt(t,8),0.1,if(lt(t,9),0,0.5)))':eval=frame";

// The dump's three meters (momentary, short-term, integrated) against
// ffmpeg at every instant both measure.
void compareLoudness(const std::string &path, const char *format)
{
    storeMeters(format);
    const std::vector<DumpLine> lines = dump("file:" + path, 0);
    const std::map<long, R128> ref = ebur128(path);
    ASSERT_GT(lines.size(), 100u);
    ASSERT_GT(ref.size(), 100u);
    size_t compared = 0, silent = 0;
    double largest[3] = {0, 0, 0}; // momentary, short-term, integrated
    for (const DumpLine &d : lines) {
        const auto it = ref.find(d.tenths);
        ASSERT_NE(it, ref.end()) << d.tenths;
        const R128 &r = it->second;
        auto check = [&](long word, double lufs, double tolerance, int which, const char *what) {
            // The absolute gate is at -70 LUFS. Below -70.5 the board must report no loudness and
            // above -69.5 it must report a number; the band between is left out because a tiny
            // difference could tip a reading to either side.
            if (lufs < -70.5) {
                EXPECT_EQ(word, 0xFFFF) << what << " at " << d.tenths / 10.0;
                ++silent;
            } else if (lufs > -69.5) {
                ASSERT_NE(word, 0xFFFF) << what << " at " << d.tenths / 10.0;
                EXPECT_NEAR(-word / 100.0, lufs, tolerance) << what << " at " << d.tenths / 10.0;
                largest[which] = std::max(largest[which], std::fabs(-word / 100.0 - lufs));
                ++compared;
            }
        };
        // Momentary and integrated need a full 400 ms block and short-term a full 3 s window, so
        // earlier instants are not compared.
        if (d.tenths >= 4) {
            check(d.loudness[0], r.m, 0.3, 0, "momentary");
            check(d.loudness[2], r.i, 0.1, 2, "integrated");
        }
        if (d.tenths >= 30)
            check(d.loudness[1], r.s, 0.3, 1, "short-term");
    }
    testing::Test::RecordProperty("largest_momentary_lu", std::to_string(largest[0]));
    testing::Test::RecordProperty("largest_short_term_lu", std::to_string(largest[1]));
    testing::Test::RecordProperty("largest_integrated_lu", std::to_string(largest[2]));
    // Guards against a run that skipped nearly everything: 14 s offers 137 instants each for
    // momentary and integrated and 111 for short-term, 385 in all with the silent ones.
    EXPECT_GT(compared, 300u);
    EXPECT_GT(silent, 5u) << "the silent second reads as no loudness";
}

} // namespace

TEST(BoardAudioAgainstFfmpeg, StereoLoudnessMatchesEbur128)
{
    const std::string path = make("stereo.wav", noise(11, 0.3, 14) + noise(12, 0.2, 14),
                                  std::string("[0][1]amerge=inputs=2,") + kEnvelope);
    compareLoudness(path, "stereo1");
}

TEST(BoardAudioAgainstFfmpeg, SurroundLoudnessMatchesEbur128)
{
    // L R C Lfe Ls Rs, each its own level; a loud LFE that must not count.
    std::string inputs;
    const double amplitude[] = {0.2, 0.25, 0.15, 0.6, 0.3, 0.1};
    for (unsigned c = 0; c < 6; ++c)
        inputs += noise(21 + c, amplitude[c], 14);
    const std::string path = make("surround.wav", inputs,
                                  std::string("[0][1][2][3][4][5]join=inputs=6:channel_layout=5.1,") + kEnvelope);
    // The layout must really be 5.1, since ffmpeg's filter takes its channel weights from it and
    // the 5.1-smpte format drops channel 3 as the LFE.
    ASSERT_EQ(run("ffprobe -v error -show_entries stream=channel_layout -of csv=p=0 '" + path + "'"), "5.1\n");
    compareLoudness(path, "5.1-smpte");
}

TEST(BoardAudioAgainstFfmpeg, LevelsOfSixteenChannelsMatchAstats)
{
    // A tone of its own frequency and level on each channel; every fourth
    // channel silent.
    std::string inputs;
    std::ostringstream graph;
    for (unsigned c = 0; c < 16; ++c) {
        std::ostringstream in;
        in << "-f lavfi -i sine=frequency=" << 211 + 137 * c << ":sample_rate=48000:duration=2,volume="
           << (c % 4 == 3 ? 0.0 : 1.9 / (c + 1)) << " ";
        inputs += in.str();
        graph << "[" << c << "]";
    }
    graph << "amerge=inputs=16";
    const std::string path = make("levels.wav", inputs, graph.str());

    const std::vector<DumpLine> lines = dump(path, 0);
    ASSERT_EQ(lines.size(), 20u);
    // The tones are steady, so the final 300 ms window can stand against astats' figures for the
    // whole file.
    const DumpLine &last = lines.back();
    const std::string stats = run("ffmpeg -nostats -i '" + path +
                                  "' -af astats=measure_overall=none -f null - 2>&1");
    std::istringstream in(stats);
    int channel = 0;
    double value = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("] ");
        const std::string text = at == std::string::npos ? line : line.substr(at + 2);
        // Level lines do not name their channel, so the number from the last heading is kept for
        // them. Turning off the overall section keeps its figures from being taken for channel 16.
        if (std::sscanf(text.c_str(), "Channel: %d", &channel) == 1)
            continue;
        const bool peak = std::sscanf(text.c_str(), "Peak level dB: %lf", &value) == 1;
        const bool rms = !peak && std::sscanf(text.c_str(), "RMS level dB: %lf", &value) == 1;
        if (!peak && !rms)
            continue;
        ASSERT_GE(channel, 1);
        ASSERT_LE(channel, 16);
        const long word = (peak ? last.peak : last.rms)[size_t(channel - 1)];
        if ((channel - 1) % 4 == 3) {
            EXPECT_EQ(word, 0) << "silent channel " << channel;
            continue;
        }
        EXPECT_NEAR(20 * std::log10(word / 65536.0), value, 0.1)
            << (peak ? "peak" : "rms") << " of channel " << channel;
    }
    EXPECT_EQ(channel, 16);
}

TEST(AudioDump, TestSignalsCarryTheToneOnSixteenChannels)
{
    kvCFGDeleteValue(KVCFG_SHARED, "HKX\\Advanced", "AudioMeters");
    int status = -1;
    const std::vector<DumpLine> lines = dump("moving", 1.0, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), 10u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].tenths, long(i + 1));
        ASSERT_EQ(lines[i].rms.size(), 16u);
        ASSERT_EQ(lines[i].peak.size(), 16u);
        ASSERT_EQ(lines[i].loudness.size(), 8u);
        EXPECT_EQ(lines[i].loudness, std::vector<long>(8, 0xFFFF)) << "no meter set up";
    }
    // Levels are checked on the last line, when the 300 ms window has long been full: 0.1 and
    // 0.1414 of 65536 round to 6554 and 9268.
    EXPECT_EQ(lines.back().rms, std::vector<long>(16, 6554));
    EXPECT_EQ(lines.back().peak, std::vector<long>(16, 9268));
}

TEST(AudioDump, BadAndDamagedFiles)
{
    const std::string notMedia = tempPath("notmedia.wav");
    writeFileBytes(notMedia, std::vector<uint8_t>(1000, 0x5A));
    int status = 0;
    EXPECT_TRUE(dump(notMedia, 0, &status).empty());
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(dump("file:", 0, &status).empty());
    EXPECT_EQ(status, 1);

    // A file cut off mid-stream measures up to its last whole sample.
    const std::string whole = make("whole.wav", noise(5, 0.3, 2), "[0]anull");
    std::vector<uint8_t> bytes = readFileBytes(whole);
    bytes.resize(bytes.size() * 55 / 100); // 1.1 s and a piece of a sample
    const std::string cut = tempPath("cut.wav");
    writeFileBytes(cut, bytes);
    const std::vector<DumpLine> lines = dump(cut, 0, &status);
    EXPECT_EQ(status, 0);
    // The header takes a share of the kept bytes, so slightly less than 1.1 s of sound is left and
    // the eleventh step of 100 ms is not completed.
    EXPECT_EQ(lines.size(), 10u);
}
