// The loudness meters' display and the audio wave of the board: loudness
// range and true peak against FFmpeg's ebur128 on files FFmpeg makes here,
// the display against the readings the meter panel gets for the same
// sound played as the board's file input, and the wave against its samples.
#include "audio/audiofeed.h"
#include "audio/loudnessmeter.h"
#include "audiodump.h"
#include "engine/audioimages.h"
#include "engine/otherimages.h"
#include "engine/structures.h"
#include "felmar_decoder.h"
#include "felmar_files.h"

#include <felmar_sim.h>
#include <mcblock.h>
#include <pontel_sim.h>
#include <zivereraz.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace felmar;
using namespace felmartest;

namespace {

const char *const kMetersKey = "HKX\\Advanced\\AudioMeters";
constexpr uint32_t k1080p5994 = 0x2380B23B;

class OnFreshBoard : public testing::Test {
protected:
    void SetUp() override { felmarSimReset(); }
    void TearDown() override
    {
        kvCFGDeleteValue(KVCFG_SHARED, "HKX\\Advanced", "AudioMeters");
        kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>("bars75"), nullptr, 1);
        felmarSimReset();
    }
};

void storeMeter(unsigned n, const char *format, const char *mode)
{
    const std::string f = "LoudnessMeterFormat" + std::to_string(n), m = "LoudnessMeterMode" + std::to_string(n);
    kvCFGValueString(KVCFG_SHARED, kMetersKey, f.c_str(), const_cast<char *>(format), nullptr, KVCFG_WRITE);
    kvCFGValueString(KVCFG_SHARED, kMetersKey, m.c_str(), const_cast<char *>(mode), nullptr, KVCFG_WRITE);
}

// FFmpeg makes a stereo file of `seconds` from an aevalsrc expression.
std::string makeStereo(const std::string &name, const std::string &expr, double seconds)
{
    const std::string path = testFolder() + "/" + name;
    std::string escaped; // commas inside a filter's option
    for (char ch : expr)
        escaped += ch == ',' ? std::string("\\,") : std::string(1, ch);
    EXPECT_TRUE(ffmpeg("-f lavfi -i \"aevalsrc=" + escaped + "|" + escaped + ":s=48000:d=" + std::to_string(seconds) +
                       "\" -c:a pcm_s24le \"" + path + "\""));
    return path;
}

// ebur128's figures at the end of a file: the metadata of its last 100 ms.
// `input` is ffmpeg's input arguments for a file of no container of its own.
std::map<std::string, double> ebur128(const std::string &path, const std::string &input = "")
{
    const std::string cmd = "ffmpeg -nostdin -nostats -v error " + input + " -i '" + path +
                            "' -af 'asetnsamples=n=4800,ebur128=metadata=1:peak=true,ametadata=mode=print:file=-' "
                            "-f null - 2>/dev/null";
    std::map<std::string, double> last;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return last;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        const char *eq = std::strchr(line, '=');
        if (std::strncmp(line, "lavfi.r128.", 11) == 0 && eq)
            last[std::string(line + 11, size_t(eq - (line + 11)))] = std::atof(eq + 1);
    }
    pclose(p);
    return last;
}

// The dump's last line: each meter's figure `key` (null: not a number).
double dumped(const std::string &line, const std::string &key, unsigned meter)
{
    size_t at = line.find("\"" + key + "\":[");
    if (at == std::string::npos)
        return NAN;
    at += key.size() + 4;
    for (unsigned m = 0; m < meter; ++m)
        at = line.find(',', at) + 1;
    if (line.compare(at, 4, "null") == 0)
        return NAN;
    return std::atof(line.c_str() + at);
}

// Plays `frames` frames of the input, letting the engine take each.
void play(uint32_t frames)
{
    for (uint32_t i = 0; i < frames; ++i) {
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
    }
}

std::string lastDumpLine(const std::string &path)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    EXPECT_EQ(runAudioDump(("file:" + path).c_str(), 0, out), 0);
    std::fclose(out);
    const std::string all(text, size);
    std::free(text);
    const size_t at = all.rfind("{\"t\"");
    return at == std::string::npos ? std::string() : all.substr(at);
}

} // namespace

// A tone 10 LU down after 5 s (a range of 10 LU), two tones rising in level
// (a wider range), a 12 kHz tone whose samples miss its crests by 3 dB (the
// true peak lies between them) and a near-full-scale 997 Hz tone.
TEST(LoudnessFigures, RangeAndTruePeakAgreeWithEbur128WithinATenthOfALu)
{
    storeMeter(1, "stereo1", "integrated");
    const struct {
        const char *name, *expr;
        double seconds;
    } cases[] = {
        {"step.wav", "0.2*sin(2*PI*1000*t)*if(lt(t,5),1,0.316228)", 10},
        {"ramp.wav", "0.05*pow(10,t/8)*(sin(2*PI*440*t)+0.5*sin(2*PI*3100*t+1))", 12},
        {"crest.wav", "0.5*sin(2*PI*12000*t+PI/4)*min(1,t*10)", 4},
        {"loud.wav", "0.95*sin(2*PI*997*t+0.3)", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = makeStereo(c.name, c.expr, c.seconds);
        const std::map<std::string, double> ref = ebur128(path);
        ASSERT_TRUE(ref.count("LRA") && ref.count("true_peaks_ch0") && ref.count("I")) << "no ebur128 figures";
        const std::string line = lastDumpLine(path);
        ASSERT_FALSE(line.empty());
        const double truePeakRef = 20 * std::log10(std::max(ref.at("true_peaks_ch0"), ref.at("true_peaks_ch1")));
        EXPECT_NEAR(dumped(line, "range", 0), ref.at("LRA"), 0.1);
        EXPECT_NEAR(dumped(line, "true_peak", 0), truePeakRef, 0.1);
        // The meter's reading (integrated, the panel's bar) with them.
        EXPECT_NEAR(-dumped(line, "loudness", 0) / 100.0, ref.at("I"), 0.1);
        // Meters without a format have none of the figures.
        EXPECT_TRUE(std::isnan(dumped(line, "range", 1)));
        EXPECT_TRUE(std::isnan(dumped(line, "true_peak", 1)));
    }
}

// A full-scale 12 kHz square on both channels is louder than 0 LUFS: the
// board measures it as it is, as ebur128 does, and its reading word marks
// an over instead of the 0.00 that no figure of the sound has.
TEST(LoudnessFigures, LoudnessAboveZeroIsMeasuredAsItIsAndReadsAsAnOver)
{
    storeMeter(1, "stereo1", "momentary");
    storeMeter(2, "stereo1", "integrated");
    const std::string path = makeStereo("square.wav", "if(lt(mod(n,4),2),1,-1)", 4);
    const std::map<std::string, double> ref = ebur128(path);
    ASSERT_TRUE(ref.count("M") && ref.count("I")) << "no ebur128 figures";
    ASSERT_GT(ref.at("I"), 5.0) << "the square is louder than 0 LUFS";
    const std::string line = lastDumpLine(path);
    EXPECT_NEAR(dumped(line, "momentary", 0), ref.at("M"), 0.1);
    EXPECT_NEAR(dumped(line, "integrated", 1), ref.at("I"), 0.1);
    for (unsigned m : {0u, 1u})
        EXPECT_EQ(dumped(line, "loudness", m), double(audio::kLoudnessOver)) << m;
}

// The true peak the board reads of what it plays, against ebur128 on the
// same samples: the built-in tone measured anew after an input switch,
// which finds the tone wherever its phase is then (at 59.94 frames a frame
// holds 800.8 samples, so a frame's sound starts anywhere in the 1 kHz
// wave), and 16- and 24-bit files of a 1 kHz sine played as the file
// input. A sine's true peak lies within 0.03 dB of its sample peak.
TEST_F(OnFreshBoard, TruePeakOfThePlayedSoundAgreesWithEbur128)
{
    // Half a second or more: the start and several 100 ms steps.
    constexpr uint32_t kPlayedFrames = 15;
    pontelSimSetTime(1000);
    storeMeter(1, "stereo1", "integrated");
    auto reference = [](const std::string &path, const std::string &input) {
        const std::map<std::string, double> ref = ebur128(path, input);
        EXPECT_TRUE(ref.count("true_peaks_ch0")) << "no ebur128 figures for " << path;
        return ref.count("true_peaks_ch0") ? 20 * std::log10(ref.at("true_peaks_ch0")) : NAN;
    };
    // The ramp for `before` frames, then `input`: the switch restarts the
    // measurement. A file's decoder (the media module's test copy) has the
    // sound of each frame after the one that opens the file handed on
    // before the frame is played: the board waits a frame's real time for
    // it, which a loaded machine can leave short, and its gaps would leave
    // the meter too little sound to read.
    auto boardTruePeak = [](const std::string &input, uint32_t before, const HeldDecoder *decoder = nullptr) {
        auto select = [](const std::string &name) {
            kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>(name.c_str()), nullptr, 1);
        };
        select("ramp");
        felmarSimReset();
        felmarSimSetInputFormat(k1080p5994);
        uint64_t handle = avOpen(1, 0xFFFF, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
        EXPECT_NE(handle, 0u);
        play(before);
        select(input);
        for (uint32_t frame = 0; frame < kPlayedFrames; ++frame) {
            // 800.8 samples a frame at 59.94 frames a second.
            if (decoder && frame > 0) {
                EXPECT_TRUE(decoder->waitFor(0, (uint64_t(frame + 1) * 48048 + 59) / 60));
            }
            play(1);
        }
        const double tp = audio::loudnessFigures().meters[0].truePeak;
        avClose(&handle);
        return tp;
    };
    // The tone's own samples from its start, as raw 32-bit words.
    const std::string tone = testFolder() + "/tone.s32";
    {
        std::vector<int32_t> samples(4 * 48000 * 2);
        audio::testTone(samples.data(), samples.size() / 2, 2, 0);
        FILE *f = std::fopen(tone.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(samples.data(), sizeof(int32_t), samples.size(), f);
        std::fclose(f);
    }
    const double toneRef = reference(tone, "-f s32le -ar 48000 -ac 2");
    for (const uint32_t before : {7u, 13u, 22u}) {
        SCOPED_TRACE("tone after " + std::to_string(before) + " frames");
        EXPECT_NEAR(boardTruePeak("bars75", before), toneRef, 0.1);
    }
    const struct {
        const char *name, *picture, *codec;
    } files[] = {
        {"sine16.wav", "", "pcm_s16le"},
        {"sine24.wav", "", "pcm_s24le"},
        {"clip24.mov", "-f lavfi -i testsrc2=size=320x180:rate=25:duration=6 ", "pcm_s24le"},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = testFolder() + "/" + file.name;
        ASSERT_TRUE(ffmpeg(std::string(file.picture) +
                           "-f lavfi -i \"sine=frequency=1000:sample_rate=48000:duration=6\" -ac 2 -c:a " +
                           file.codec + " \"" + path + "\""));
        const double ref = reference(path, "");
        const HeldDecoder decoder;
        EXPECT_NEAR(boardTruePeak("file:" + path, 7, &decoder), ref, 0.1);
    }
}

// The sound played as the board's file input: the display's bar of each
// meter's mode ends where the reading the meter panel asks for puts it, the
// other two bars of the meter are dimmer, and each set-up meter prints its
// five figures; meters without a format stay black.
TEST_F(OnFreshBoard, LoudnessDisplayShowsTheReadingsTheMeterPanelGets)
{
    const std::string path =
        makeStereo("programme.wav", "0.3*sin(2*PI*1000*t)*if(lt(t,2),1,0.3)+0.1*sin(2*PI*12000*t+PI/4)", 8);
    storeMeter(1, "stereo1", "momentary");
    storeMeter(2, "stereo1", "short-term");
    storeMeter(3, "stereo1", "integrated");
    const std::string input = "file:" + path;
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>(input.c_str()), nullptr, 1);
    felmarSimReset();
    pontelSimSetTime(1000);
    uint64_t handle = avOpen(1, 0xFFFF, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
    ASSERT_NE(handle, 0u);
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide axis" : "narrow axis");
        // The loudness scale as the main window sets it; integration starts
        // anew with it.
        MEDIACMD scale = mediaCmdSet(MCV_AUDIO_SCALE, 1, MCMD_MASK_VALUES);
        scale.value2 = 3;
        scale.value3 = wide ? 1 : 0;
        avSetMode(&handle, &scale);
        play(200);
        for (const auto &[W, H] : {std::pair{640, 360}, std::pair{427, 240}, std::pair{960, 540}}) {
            const Layout l = layoutFor(DT_LOUDNESS_METERS, 0, W, H, 1920, 1080);
            Plane p;
            drawAudioMeters(l, &p);
            ASSERT_EQ(p.width, W);
            const MeterGeometry g = meterGeometry(l);
            EXPECT_DOUBLE_EQ(g.topDb, wide ? -5 : -14);
            EXPECT_DOUBLE_EQ(g.spanDb, wide ? 54 : 27);
            auto at = [&](int x, int y) { return p.bgraData()[size_t(y) * size_t(W) + size_t(x)] & 0xFFFFFF; };
            for (int m = 0; m < 8; ++m) {
                MEDIACMD q = mediaCmdGet(MCV_AUDIO_LEVELS, MCMD_VALID_VALUECMD | MCMD_VALID_EXTRA1 | MCMD_VALID_INDEX |
                                                               MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3);
                q.extra1 = m;
                q.extra3 = 3;
                q.index = 0;
                q.value = q.value2 = q.value3 = 0;
                ASSERT_GT(avSetMode(&handle, &q), 0);
                const int reading = q.value & 0xFFFF;
                const MeterBar &bar = g.bars[size_t(m)];
                const int width = bar.x1 - bar.x0, gap = width >= 12 ? 2 : 0, w = (width - 2 * gap) / 3;
                // Lit pixels of the meter's column: bars and figures.
                size_t lit = 0;
                for (int y = 0; y < H; ++y)
                    for (int x = bar.x0; x < bar.x1; ++x)
                        lit += at(x, y) != 0;
                if (m >= 3) {
                    EXPECT_EQ(reading, 0xFFFF) << "meter " << m + 1;
                    EXPECT_EQ(lit, 0u) << "meter " << m + 1;
                    continue;
                }
                ASSERT_NE(reading, 0xFFFF) << "meter " << m + 1;
                const int top = g.y(-reading / 100.0);
                for (int k = 0; k < 3; ++k) {
                    const int x = bar.x0 + k * (w + gap) + w / 2;
                    int first = -1;
                    for (int y = 0; y < int(g.B) && first < 0; ++y)
                        if (at(x, y))
                            first = y;
                    if (k == m) {
                        EXPECT_NEAR(first, top, 1) << "meter " << m + 1 << " reads " << reading;
                        EXPECT_GT(at(x, int(g.B) - 1) & 0xFF00, 0xC000u) << "the mode's bar is bright";
                    } else {
                        ASSERT_GE(first, 0) << "meter " << m + 1 << " bar " << k;
                        EXPECT_LT(at(x, int(g.B) - 1) & 0xFF00, 0x8000u) << "the other bars are dimmed";
                    }
                }
                // Five rows of figures below the bars.
                size_t text = 0;
                for (int y = int(g.B) + 16; y < H; ++y)
                    for (int x = bar.x0; x < bar.x1; ++x)
                        text += at(x, y) != 0;
                EXPECT_GT(text, 5 * 20u) << "meter " << m + 1;
            }
            // The structure's scale: the target and both ends of the axis, and
            // the meters' numbers under the bars.
            const std::vector<uint8_t> s = buildStructure(l, 0);
            const DecodedStructure d = decodeStructure(DT_LOUDNESS_METERS, 0, s.data(), s.size());
            std::vector<std::string> texts;
            for (const StructureLabel &label : d.labels)
                texts.push_back(label.text);
            for (const char *needed : {"-23", wide ? "-5" : "-14", wide ? "-59" : "-41", "1", "8"})
                EXPECT_NE(std::find(texts.begin(), texts.end(), needed), texts.end()) << needed << " at " << W << "x" << H;
        }
    }
    avClose(&handle);
}

// The program names its loudness scale in MCV_AUDIO_SCALE's extra2: the
// display's title, target mark and yellow line follow it, and a block
// without a scale type keeps the units the last one named.
TEST_F(OnFreshBoard, LoudnessDisplayNamesTheScaleTheProgramSet)
{
    uint64_t handle = avOpen(1, 0xFFFF, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
    ASSERT_NE(handle, 0u);
    const struct {
        int32_t scaleType, value3;
        double target;
        std::vector<std::string> needed, absent;
    } cases[] = {
        {-1, 0, -23, {"LUFS -23", "EBU 9", "-23"}, {"LKFS -24", "-24"}},
        {512, 0, -24, {"LKFS -24", "US 9", "-24", "-15", "-39"}, {"LUFS -23", "EBU 9", "-23"}},
        {-1, 0, -24, {"LKFS -24", "US 9"}, {"LUFS -23"}},
        {256, 0, -23, {"LUFS -23", "EBU 9", "-23", "-14", "-41"}, {"LKFS -24", "US 9", "-24"}},
        {513, 1, -24, {"LKFS -24", "-24"}, {"US 9", "EBU 9", "LUFS -23"}},
        {257, 1, -23, {"LUFS -23", "-23"}, {"EBU 9", "LKFS -24"}},
        // A level scale (loudness off, value 0): named over the last
        // loudness axis, which the bars keep.
        {0, 1, -23, {"dBFS RMS", "-23", "-5", "-59"}, {"LUFS -23", "EBU 9", "LKFS -24"}},
        {0x100000, 0, -23, {"dBu BBC PPM", "-23"}, {"dBFS RMS", "LUFS -23", "EBU 9"}},
        {256, 0, -23, {"LUFS -23", "EBU 9"}, {"dBu BBC PPM", "dBFS RMS"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("scale type " + std::to_string(c.scaleType) + ", value3 " + std::to_string(c.value3));
        const bool level = c.scaleType >= 0 && !audio::loudnessUnitsOf(c.scaleType);
        MEDIACMD scale = mediaCmdSet(MCV_AUDIO_SCALE, level ? 0 : 1, MCMD_MASK_VALUES);
        scale.extra1 = 0;
        scale.value2 = 3;
        scale.value3 = c.value3;
        scale.extra2 = c.scaleType;
        avSetMode(&handle, &scale);
        for (const auto &[W, H] : {std::pair{427, 240}, std::pair{960, 540}}) {
            const Layout l = layoutFor(DT_LOUDNESS_METERS, 0, W, H, 1920, 1080);
            const MeterGeometry g = meterGeometry(l);
            EXPECT_DOUBLE_EQ(g.cautionDb, c.target);
            const std::vector<uint8_t> s = buildStructure(l, 0);
            const DecodedStructure d = decodeStructure(DT_LOUDNESS_METERS, 0, s.data(), s.size());
            std::vector<std::string> texts;
            for (const StructureLabel &label : d.labels) {
                texts.push_back(label.text);
                if (label.text.find('-') != 0 && !std::isdigit(static_cast<unsigned char>(label.text[0]))) {
                    EXPECT_GE(label.box[1], 0) << label.text;
                    EXPECT_LE(label.box[3], int(g.T)) << label.text << " stays above the bars";
                }
            }
            for (const std::string &t : c.needed)
                EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t << " at " << W << "x" << H;
            for (const std::string &t : c.absent)
                EXPECT_EQ(std::find(texts.begin(), texts.end(), t), texts.end()) << t << " at " << W << "x" << H;
        }
    }
    avClose(&handle);
}

// Without a set-up meter the display says so in type that grows with the
// panel: whole within the bar area, above the middle third (the program's
// notice), and where the panel leaves room, between the scale's top line
// and the next mark so that no line of the scale runs through it.
TEST_F(OnFreshBoard, LoudnessDisplayWithoutAMeterSaysSo)
{
    const struct {
        int w, h;
        int minGlyphH; // the type's height at least
        bool clearOfMarks;
    } cases[] = {
        {160, 120, 7, false}, {263, 390, 7, true},  {427, 240, 7, true},
        {570, 540, 21, true}, {855, 540, 21, true}, {1711, 1080, 35, true},
    };
    int previous = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const Layout l = layoutFor(DT_LOUDNESS_METERS, 0, c.w, c.h, 1920, 1080);
        const MeterGeometry g = meterGeometry(l);
        Plane p;
        drawAudioMeters(l, &p);
        ASSERT_EQ(p.width, c.w);
        ASSERT_EQ(p.height, c.h);
        int left = c.w, right = -1, top = c.h, bottom = -1;
        std::vector<bool> litRow(size_t(c.h), false);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if ((p.bgraData()[size_t(y) * size_t(c.w) + size_t(x)] & 0xFFFFFF) == 0xFFFFFF) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    litRow[size_t(y)] = true;
                }
        ASSERT_GE(right, 0) << "a notice, not a black panel";
        // The first line's rows: its capitals are the type's full height.
        int glyphH = 0;
        while (top + glyphH < c.h && litRow[size_t(top + glyphH)])
            ++glyphH;
        EXPECT_GE(glyphH, c.minGlyphH);
        EXPECT_GE(glyphH, previous) << "smaller type than on a smaller panel";
        previous = glyphH;
        // Whole: a cut notice would end at the panel's or the bar area's edge.
        EXPECT_GT(left, int(g.L));
        EXPECT_LT(right, int(g.R) - 1);
        EXPECT_GT(top, int(g.T));
        EXPECT_LT(bottom, c.h / 3);
        if (!c.clearOfMarks)
            continue;
        for (const MeterMark &m : meterMarks(g))
            EXPECT_FALSE(g.y(m.db) >= top && g.y(m.db) <= bottom) << "the " << m.text << " line runs through it";
    }
}

// A sine on each channel of the pair: each channel's trace runs through its
// own band without a gap from column to column and passes through the
// sample each column starts with; type 0x20000 draws the same display.
TEST_F(OnFreshBoard, AudioWaveIsAContinuousTracePerChannel)
{
    constexpr size_t kFrames = 4800;
    std::vector<int32_t> s(kFrames * 2);
    const double pi = std::acos(-1.0);
    for (size_t i = 0; i < kFrames; ++i) {
        s[2 * i] = int32_t(0.8 * 2147483647.0 * std::sin(2 * pi * 1000 * double(i) / 48000));
        s[2 * i + 1] = int32_t(0.4 * 2147483647.0 * std::sin(2 * pi * 250 * double(i) / 48000 + 1));
    }
    felmarSimPushAudio(s.data(), kFrames, 2);
    float left[2048], right[2048];
    audio::recentPair(left, right, 2048);
    for (const auto &[W, H] : {std::pair{640, 300}, std::pair{3000, 400}, std::pair{300, 160}}) {
        const Layout l = layoutFor(DT_AUDIO_WAVE, 0, W + 16, H + 28, 1920, 1080);
        Plane wave, other;
        drawAudioScope(l, &wave);
        drawAudioScope(layoutFor(DT_AUDIO_SCOPE_2, 0, W + 16, H + 28, 1920, 1080), &other);
        ASSERT_EQ(wave.width, W);
        ASSERT_EQ(wave.height, H);
        EXPECT_TRUE(wave.data == other.data) << "type 0x20000 is the audio wave";
        const float *channel[2] = {left, right};
        for (int c = 0; c < 2; ++c) {
            const int band0 = c * H / 2, band1 = (c + 1) * H / 2;
            const double centre = c * H / 2.0 + H / 4.0, half = H / 4.0 - 1;
            int lastLo = -1, lastHi = -1;
            for (int x = 0; x < W; ++x) {
                int lo = -1, hi = -1;
                for (int y = band0; y < band1; ++y)
                    if (wave.bgraData()[size_t(y) * size_t(W) + size_t(x)] & 0xFFFFFF) {
                        lo = lo < 0 ? y : lo;
                        hi = y;
                    }
                ASSERT_GE(lo, 0) << "channel " << c << " column " << x << " at " << W << "x" << H;
                const size_t n = size_t(x) * 2048 / size_t(W);
                const int y = int(std::lround(centre - channel[c][n] * half));
                EXPECT_TRUE(y >= lo && y <= hi) << "channel " << c << " column " << x << ": " << y << " not in " << lo
                                                << ".." << hi;
                if (x > 0) {
                    EXPECT_TRUE(lo <= lastHi + 1 && hi >= lastLo - 1) << "gap at column " << x;
                }
                lastLo = lo;
                lastHi = hi;
            }
        }
        const std::vector<uint8_t> st = buildStructure(l, 0);
        const DecodedStructure d = decodeStructure(DT_AUDIO_WAVE, 0, st.data(), st.size());
        ASSERT_EQ(d.labels.size(), 2u);
        EXPECT_EQ(d.labels[0].text, "L");
        EXPECT_EQ(d.labels[1].text, "R");
    }
}

// The spectrum's labels at the option panel's first-start options (1024
// points, linear amplitude and frequency, resolution shown) and the others:
// the bin width is shown and no label box lies over another.
TEST(SpectrumLabels, NoLabelOverAnother)
{
    const uint32_t words[] = {0x13011000, 0x0, 0x24012000, 0x14211000, 0x21012000, 0x11011000};
    const char *resolution[] = {"46.88Hz", "46.88Hz", "23.44Hz", "23.44Hz", "187.5Hz", "187.5Hz"};
    for (size_t i = 0; i < std::size(words); ++i) {
        const uint32_t flags = words[i] | 0x10000;
        for (const auto &[W, H] : {std::pair{640, 360}, std::pair{427, 240}, std::pair{320, 200}, std::pair{1280, 720}}) {
            const Layout l = layoutFor(DT_AUDIO_SPECTRUM, flags, W, H, 1920, 1080);
            const std::vector<uint8_t> st = buildStructure(l, 0);
            const DecodedStructure d = decodeStructure(DT_AUDIO_SPECTRUM, flags, st.data(), st.size());
            bool shown = false;
            for (size_t a = 0; a < d.labels.size(); ++a) {
                shown |= d.labels[a].text == resolution[i];
                const int *p = d.labels[a].box;
                for (size_t b = a + 1; b < d.labels.size(); ++b) {
                    const int *q = d.labels[b].box;
                    EXPECT_FALSE(p[0] < q[2] && q[0] < p[2] && p[1] < q[3] && q[1] < p[3])
                        << d.labels[a].text << " over " << d.labels[b].text << " at " << W << "x" << H << " flags "
                        << std::hex << flags;
                }
            }
            EXPECT_TRUE(shown) << resolution[i] << " at " << W << "x" << H;
        }
    }
}
