// The board's audio side on its own: the test tone, the level window,
// routing, the loudness meters' set-up, and the answers the meter panel
// gets through avSetMode.
#include "boardfixture.h"
#include "boardaudio.h"
#include "meterformat.h"

#include <felmar_sim.h>
#include <pontel_sim.h>
#include <zivereraz.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace felmar::audio;

namespace {

// Checks the audio board's numbers against values worked out by hand. The first tests push samples
// straight into a BoardAudio and read levels, history, routing and loudness back from it. The
// FelmarAudio tests push through felmarSimPushAudio and ask through avSetMode, after storeMeter
// has written meter settings and applyLoudnessScale has made the board take them up. Level words
// count 65536 as full scale, and loudness words are hundredths of a unit below 0 LUFS.
constexpr double kFullScale = 2147483648.0;

// `seconds` of interleaved samples, each channel holding a constant level
// (-1..1) from `levels` (missing channels silent).
std::vector<int32_t> constant(const std::vector<double> &levels, unsigned channels, double seconds)
{
    const size_t frames = size_t(std::lround(seconds * kSampleRate));
    std::vector<int32_t> s(frames * channels, 0);
    // The upper clamp stops one step below full scale because 2147483648 does not fit int32_t,
    // while -1.0 maps exactly to the lowest value.
    for (size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels && c < levels.size(); ++c)
            s[i * channels + c] = int32_t(std::max(-kFullScale, std::min(kFullScale - 1, levels[c] * kFullScale)));
    return s;
}

// A 1 kHz sine of the given peak amplitude on the first `tonal` channels.
std::vector<int32_t> sine(double amplitude, unsigned tonal, unsigned channels, double seconds)
{
    const size_t frames = size_t(std::lround(seconds * kSampleRate));
    std::vector<int32_t> s(frames * channels, 0);
    const double pi = std::acos(-1.0);
    // Taking the index modulo 48 keeps the phase exact. Every call starts at phase zero, so blocks
    // join seamlessly only when they hold whole periods, as 0.1 s does with 4800 frames.
    for (size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < tonal; ++c)
            s[i * channels + c] = int32_t(std::lround(amplitude * (kFullScale - 1) * std::sin(2 * pi * (i % 48) / 48.0)));
    return s;
}

// Converts decibels to an amplitude ratio: -20 gives 0.1. Tests pass the result to sine() as a
// peak, so the RMS lies 3 dB lower.
double dbfs(double db)
{
    return std::pow(10.0, db / 20.0);
}

} // namespace

// The last argument of testTone is the index of the first frame and sets the phase, so the second
// piece, made after 1000 frames, starts at 96 + 1000 = 1096.
TEST(BoardAudioTone, IsAThousandHertzAtMinusTwentyDbfsRmsOnEveryChannel)
{
    std::vector<int32_t> whole(4800 * 3), parts(4800 * 3);
    testTone(whole.data(), 4800, 3, 96);
    testTone(parts.data(), 1000, 3, 96);
    testTone(parts.data() + 3000, 3800, 3, 1096);
    EXPECT_EQ(whole, parts) << "a tone made in pieces continues where it stopped";
    EXPECT_EQ(whole[0], 0);
    EXPECT_EQ(whole[3 * 48], 0) << "a period lasts 48 samples";
    EXPECT_EQ(whole[1], whole[0]) << "every channel carries it";

    BoardAudio board;
    std::vector<int32_t> tone(kSampleRate / 2 * kMaxChannels);
    testTone(tone.data(), kSampleRate / 2, kMaxChannels, 0);
    board.push(tone.data(), kSampleRate / 2, kMaxChannels);
    for (unsigned c = 0; c < kMaxChannels; ++c) {
        EXPECT_EQ(board.levels(c).rms, 6554) << c;  // 0.1 of full scale
        EXPECT_EQ(board.levels(c).peak, 9268) << c; // -17 dBFS
    }
}

TEST(BoardAudioLevels, CoverTheLast300Ms)
{
    struct Piece {
        double level, seconds;
    };
    struct Case {
        const char *what;
        std::vector<Piece> pieces;
        uint16_t rms, peak;
    };
    const Case cases[] = {
        {"steady half scale", {{0.5, 0.5}}, 32768, 32768},
        {"negative full scale", {{-1.0, 0.5}}, 65535, 65535},
        {"a burst 300 ms ago is gone", {{0.5, 0.1}, {0.0, 0.3}}, 0, 0},
        {"a burst 200 ms ago fills a third", {{0.5, 0.1}, {0.0, 0.2}}, 18919, 32768},
        {"half a window arrived", {{0.5, 0.15}}, 23170, 32768},
        {"a tiny level rounds to zero", {{1.0 / 200000, 0.5}}, 0, 0},
    };
    for (const Case &c : cases) {
        BoardAudio board;
        for (const Piece &p : c.pieces) {
            const std::vector<int32_t> s = constant({p.level}, 1, p.seconds);
            board.push(s.data(), s.size(), 1);
        }
        EXPECT_EQ(board.levels(0).rms, c.rms) << c.what;
        EXPECT_EQ(board.levels(0).peak, c.peak) << c.what;
        EXPECT_EQ(board.levels(1).rms, 0) << c.what;
    }
}

TEST(BoardAudioLevels, MoreThanSixteenChannelsKeepTheFirstSixteen)
{
    std::vector<double> levels;
    for (unsigned c = 0; c < 18; ++c)
        levels.push_back((c + 1) / 32.0);
    const std::vector<int32_t> s = constant(levels, 18, 0.4);
    BoardAudio board;
    board.push(s.data(), s.size() / 18, 18);
    for (unsigned c = 0; c < kMaxChannels; ++c)
        EXPECT_EQ(board.levels(c).rms, (c + 1) * 2048) << c;
    EXPECT_EQ(board.levels(16).rms, 0) << "the board carries 16";
}

TEST(BoardAudioRing, RecentSamplesAreOldestFirstWithZerosBeforeTheStart)
{
    BoardAudio board;
    std::vector<int32_t> ramp(100);
    // Shifting by 24 makes each step 2^24 / 2^31, or 1/128 of full scale, and 99 steps still fit a
    // signed word.
    for (int i = 0; i < 100; ++i)
        ramp[size_t(i)] = int32_t(i) << 24;
    board.push(ramp.data(), 100, 1);
    // The fill value 7 shows that recent() writes the padding itself. Only 100 samples exist, so
    // out[50] is sample 0 and out[149] is sample 99.
    std::vector<float> out(150, 7.0f);
    board.recent(0, out.data(), out.size());
    EXPECT_EQ(out[49], 0.0f);
    EXPECT_EQ(out[50], 0.0f);
    EXPECT_FLOAT_EQ(out[51], 1.0f / 128);
    EXPECT_FLOAT_EQ(out[149], 99.0f / 128);
    board.recent(kMaxChannels, out.data(), out.size());
    EXPECT_EQ(out[149], 0.0f) << "a channel the board lacks is silent";

    board.reset();
    board.recent(0, out.data(), out.size());
    EXPECT_EQ(out[149], 0.0f) << "a reset drops the history";
}

// Bit n of a mask selects source channel n, and levels are measured after the sum: 0x5 gives 0.5 +
// 0.125 = 0.625, or 40960. Each case needs a new board, since a route stays set.
TEST(BoardAudioRouting, EachOutputSumsTheSourcesOfItsMask)
{
    struct Case {
        unsigned output;
        uint32_t sources;
        uint16_t rms; // of output 1 or the routed output
    };
    // Sources: 0.5, 0.25, 0.125 on channels 0..2.
    const Case cases[] = {
        {1, 0x5, 40960},  // 0.5 + 0.125
        {1, 0x0, 0},      // no source: silent
        {3, 0x1, 32768},  // a copy of channel 0 on channel 3
        {1, 0x10000, 0},  // a source the board does not carry
        {1, 0x3, 49152},  // 0.5 + 0.25
    };
    for (const Case &c : cases) {
        BoardAudio board;
        ASSERT_TRUE(board.routing().set(c.output, c.sources));
        const std::vector<int32_t> s = constant({0.5, 0.25, 0.125}, 3, 0.4);
        board.push(s.data(), s.size() / 3, 3);
        EXPECT_EQ(board.levels(c.output).rms, c.rms) << c.output << " " << c.sources;
        EXPECT_EQ(board.levels(0).rms, 32768) << "other outputs keep their source";
    }
    BoardAudio board;
    EXPECT_FALSE(board.routing().set(32, 1));
    // Untouched outputs carry their own bit alone, so output 31 holds 1 << 31, and the refused set
    // for output 32 must not disturb that.
    EXPECT_EQ(board.routing().sources(31), 0x80000000u);
}

// Leaving out the LFE is why 5.1 jumps from channel 2 to 4, while 5.1-protools, with its LFE last,
// does not. The 1.41 weights belong to surround channels, so 5.1-dts has them on 2 and 3 and its
// centre on 4. Unknown text gives a meter with no inputs.
TEST(MeterSetup, FormatsNameTheirChannelsWithoutTheLfe)
{
    struct Case {
        const char *format;
        std::vector<unsigned> channels;
        std::vector<double> weights;
    };
    const Case cases[] = {
        {"stereo1", {0, 1}, {1, 1}},
        {"stereo2", {2, 3}, {1, 1}},
        {"5.1", {0, 1, 2, 4, 5}, {1, 1, 1, 1.41, 1.41}},
        {"5.1-smpte", {0, 1, 2, 4, 5}, {1, 1, 1, 1.41, 1.41}},
        {"5.1-protools", {0, 1, 2, 3, 4}, {1, 1, 1, 1.41, 1.41}},
        {"5.1-aac", {0, 1, 2, 3, 4}, {1, 1, 1, 1.41, 1.41}},
        {"5.1-dts", {0, 1, 2, 3, 4}, {1, 1, 1.41, 1.41, 1}},
        {"7.1", {0, 1, 2, 4, 5, 6, 7}, {1, 1, 1, 1.41, 1.41, 1, 1}},
        {"7.1-smpte", {0, 1, 2, 4, 5, 6, 7}, {1, 1, 1, 1.41, 1.41, 1, 1}},
        {"7.1-protools", {0, 1, 2, 3, 4, 5, 6}, {1, 1, 1, 1.41, 1.41, 1, 1}},
        {"7.1-ext", {0, 1, 2, 4, 5, 6, 7}, {1, 1, 1, 1, 1, 1.41, 1.41}},
        {"7.1-dolby", {0, 1, 2, 3, 4, 6, 7}, {1, 1, 1, 1.41, 1.41, 1, 1}},
        {"none", {}, {}},
        {"5.1-SMPTE", {}, {}}, // texts match exactly
        {"", {}, {}},
    };
    for (const Case &c : cases) {
        const MeterSetup s = meterSetup(c.format, "momentary");
        ASSERT_EQ(s.inputs, c.channels.size()) << c.format;
        for (size_t i = 0; i < s.inputs; ++i) {
            EXPECT_EQ(s.channel[i], c.channels[i]) << c.format << " " << i;
            EXPECT_DOUBLE_EQ(s.weight[i], c.weights[i]) << c.format << " " << i;
        }
    }
    EXPECT_EQ(meterSetup("stereo1", "short-term").mode, LoudnessMode::ShortTerm);
    EXPECT_EQ(meterSetup("stereo1", "integrated").mode, LoudnessMode::Integrated);
    EXPECT_EQ(meterSetup("stereo1", "Integrated").mode, LoudnessMode::Momentary);
    EXPECT_EQ(meterSetup("stereo1", nullptr).mode, LoudnessMode::Momentary);
}

// A sine peaking at -23 dBFS has an RMS 3 dB lower, and summing the energy of two such channels
// brings the 3 dB back, hence -23 LUFS.
TEST(LoudnessMeter, GatesIntegrationAbsolutelyAndRelatively)
{
    // A 1 kHz sine at -23 dBFS on both channels of a stereo pair reads
    // -23 LUFS; 10 s of it, then 10 s 30 dB quieter (under the relative
    // gate; counted, it would pull the result to about -26) and 10 s of
    // silence (under the absolute one) leave it there, but for the blocks
    // that straddle the step down.
    BoardAudio board;
    // Value initialisation leaves the remaining meters without a format, which the last check on
    // meter 2 relies on.
    std::array<MeterSetup, kLoudnessMeters> setups{};
    setups[0] = meterSetup("stereo1", "integrated");
    setups[1] = meterSetup("stereo1", "momentary");
    board.configure(setups);
    const std::vector<int32_t> loud = sine(dbfs(-23), 2, 2, 10), quiet = sine(dbfs(-53), 2, 2, 10),
                               silence = constant({}, 2, 10);
    board.push(loud.data(), loud.size() / 2, 2);
    EXPECT_NEAR(board.meter(0).integrated(), -23.0, 0.015);
    EXPECT_NEAR(board.meter(1).momentary(), -23.0, 0.015);
    board.push(quiet.data(), quiet.size() / 2, 2);
    EXPECT_NEAR(board.meter(1).momentary(), -53.0, 0.015);
    board.push(silence.data(), silence.size() / 2, 2);
    // The tolerance is wider here because overlapping 400 ms blocks across the step mix loud and
    // quiet sound and can still pass the gate.
    EXPECT_NEAR(board.meter(0).integrated(), -23.0, 0.1);
    // A reading is the loudness times -100, so -23 LUFS is 2300 and a tolerance of 10 is 0.1 LU.
    EXPECT_NEAR(board.meter(0).reading(), 2300, 10);
    EXPECT_EQ(board.meter(1).reading(), kNoLoudness) << "silence is under the gate";
    EXPECT_EQ(board.meter(2).reading(), kNoLoudness) << "a meter without format";
}

// ---------------------------------------------------------------------------
// The answers, through the library's entry points.

namespace {

constexpr uint32_t kStartMs = 1000000;
const char *const kMetersKey = "HKX\\Advanced\\AudioMeters";

// Stored names count meters from 1 but loudness() counts from 0, so storeMeter(1, ...) sets up
// what loudness(0) reads.
void storeMeter(unsigned n, const char *format, const char *mode)
{
    const std::string f = "LoudnessMeterFormat" + std::to_string(n), m = "LoudnessMeterMode" + std::to_string(n);
    kvCFGValueString(KVCFG_SHARED, kMetersKey, f.c_str(), const_cast<char *>(format), nullptr, KVCFG_WRITE);
    kvCFGValueString(KVCFG_SHARED, kMetersKey, m.c_str(), const_cast<char *>(mode), nullptr, KVCFG_WRITE);
}

class FelmarAudio : public BoardChannelTest {
protected:
    FelmarAudio() : BoardChannelTest(kStartMs, 0x7, false) {}
    // Runs before the channel is opened, so meters stored by an earlier test do not carry over.
    void beforeOpen() override { kvCFGDeleteValue(KVCFG_SHARED, "HKX\\Advanced", "AudioMeters"); }

    void push(const std::vector<int32_t> &s, unsigned channels)
    {
        felmarSimPushAudio(s.data(), s.size() / channels, channels);
    }
    // Asks for the pair of channels whose bits are set in the mask. The answer has RMS in value2
    // and peak in value3, each with the first channel in its low half.
    MEDIACMD levels(uint32_t channelMask, int64_t *result = nullptr)
    {
        MEDIACMD cmd = mediaCmdValue(MCMD_GET_VALUE, MCV_AUDIO_LEVELS, (MCMD_VALID_VALUECMD | MCMD_VALID_INDEX));
        cmd.extra2 = 0;
        cmd.extra3 = int32_t(channelMask);
        cmd.index = 0;
        const int64_t r = avSetMode(&handle, &cmd);
        if (result)
            *result = r;
        return cmd;
    }
    // Takes a zero-based meter and returns the answer word, which tells the cases apart: a
    // loudness, 0xFFFF for none, or -1 for a meter number out of range.
    int32_t loudness(int32_t meter)
    {
        MEDIACMD cmd = mediaCmdValue(MCMD_GET_VALUE, MCV_AUDIO_LEVELS, 0x10530);
        cmd.extra1 = meter;
        cmd.extra3 = 3;
        cmd.index = cmd.value = cmd.value2 = cmd.value3 = 0;
        avSetMode(&handle, &cmd);
        return cmd.value;
    }
    int64_t setWords(uint32_t valueId, int32_t value, int32_t extra3 = -1)
    {
        MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, valueId, 0x12140);
        cmd.value = value;
        cmd.extra3 = extra3;
        return avSetMode(&handle, &cmd);
    }
    // The meter panel's scale set for a loudness scale.
    void applyLoudnessScale()
    {
        // This set makes the board read the stored meters and restart integration, so it must
        // follow storeMeter() and come before the sound to be measured.
        MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_AUDIO_SCALE, MCMD_MASK_VALUES | MCMD_VALID_EXTRA1);
        cmd.extra1 = 0;
        cmd.value = 1;
        cmd.value2 = 1;
        cmd.value3 = 0;
        ASSERT_GE(avSetMode(&handle, &cmd), 0);
    }

};

} // namespace

TEST_F(FelmarAudio, LevelsPackAPairFirstChannelLow)
{
    push(constant({0.5, 0.25, 0.125, 0.5}, 4, 0.5), 4);
    int64_t result = 0;
    MEDIACMD pair0 = levels(0x3, &result);
    EXPECT_EQ(result, MEDIACMD_BYTES);
    EXPECT_EQ(pair0.value, 0);
    EXPECT_EQ(uint32_t(pair0.value2), 16384u << 16 | 32768u);
    EXPECT_EQ(uint32_t(pair0.value3), 16384u << 16 | 32768u);
    // Channel 3 is outside the channel's audio mask 0x7: it reads 0.
    MEDIACMD pair1 = levels(0xC);
    EXPECT_EQ(uint32_t(pair1.value2), 8192u);
    EXPECT_EQ(levels(0, &result).value, -1);
    EXPECT_EQ(result, -1);

    MEDIACMD set = mediaCmdValue(MCMD_SET_VALUE, MCV_AUDIO_LEVELS, MCMD_MASK_VALUE);
    EXPECT_EQ(avSetMode(&handle, &set), -1) << "levels are read, never set";
}

TEST_F(FelmarAudio, RoutingMasksApplyBeforeTheLevels)
{
    EXPECT_EQ(setWords(MCV_AUDIO_ROUTE, 0x5, 1), MEDIACMD_BYTES);
    EXPECT_EQ(setWords(MCV_AUDIO_ROUTE, 0, 2), MEDIACMD_BYTES);
    EXPECT_EQ(setWords(MCV_AUDIO_ROUTE, 1, 32), -1) << "32 outputs, 0 to 31";
    push(constant({0.5, 0.25, 0.125}, 3, 0.5), 3);
    EXPECT_EQ(uint32_t(levels(0x3).value2), 40960u << 16 | 32768u);
    EXPECT_EQ(uint32_t(levels(0x4).value2), 0u);

    MEDIACMD get = mediaCmdValue(MCMD_GET_VALUE, MCV_AUDIO_ROUTE, MCMD_VALID_VALUECMD);
    get.extra3 = 1;
    avSetMode(&handle, &get);
    EXPECT_EQ(get.value, 0x5);

    felmarSimReset();
    // The helpers use the fixture's handle, so it must be replaced with one opened after the
    // reset.
    handle = avOpen(1, 0x7, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
    push(constant({0.5, 0.25, 0.125}, 3, 0.5), 3);
    EXPECT_EQ(uint32_t(levels(0x3).value2), 16384u << 16 | 32768u) << "a reset restores the identity";
}

TEST_F(FelmarAudio, LoudnessReadsNoneUntilThereIsAMeasurement)
{
    storeMeter(1, "stereo1", "momentary");
    storeMeter(2, "none", "momentary");
    storeMeter(3, "stereo2", "short-term");
    storeMeter(4, "stereo1", "integrated");
    applyLoudnessScale();
    // Each push adds 100 ms, so three fall short of one loudness block and the fourth completes
    // it. Only the first two of four channels carry sound.
    const std::vector<int32_t> tone = sine(dbfs(-23), 2, 4, 0.1);
    for (int i = 0; i < 3; ++i)
        push(tone, 4);
    EXPECT_EQ(loudness(0), 0xFFFF) << "no 400 ms block yet";
    push(tone, 4);
    EXPECT_NEAR(loudness(0), 2300, 2);
    EXPECT_EQ(loudness(1), 0xFFFF) << "format none";
    EXPECT_EQ(loudness(2), 0xFFFF) << "channels 3 and 4 are silent";
    EXPECT_NEAR(loudness(3), 2300, 2);
    EXPECT_EQ(loudness(7), 0xFFFF) << "a meter never set up";
    EXPECT_EQ(loudness(8), -1) << "there are eight meters";
    EXPECT_EQ(loudness(-1), -1);
}

TEST_F(FelmarAudio, ScaleSetRereadsTheMetersAndRestartsIntegration)
{
    storeMeter(1, "stereo1", "integrated");
    applyLoudnessScale();
    push(sine(dbfs(-23), 2, 4, 2), 4);
    EXPECT_NEAR(loudness(0), 2300, 2);
    // Two seconds at -23 and one at -13 average in energy to about -17 LUFS, inside the wide
    // bounds; the quieter part stays above the relative gate.
    push(sine(dbfs(-13), 2, 4, 1), 4);
    const int32_t mixed = loudness(0);
    EXPECT_GT(mixed, 1400);
    EXPECT_LT(mixed, 2200);

    // A changed store alone changes nothing; the scale set applies it.
    storeMeter(1, "stereo2", "integrated");
    // All four channels sound now, so a meter that had already restarted on the second pair would
    // read about 1300. With its old history it reads near 1560.
    push(sine(dbfs(-13), 4, 4, 1), 4);
    EXPECT_GT(loudness(0), 1400);
    applyLoudnessScale();
    push(sine(dbfs(-13), 4, 4, 1), 4);
    EXPECT_NEAR(loudness(0), 1300, 2) << "only what came after the restart";
}

TEST_F(FelmarAudio, HoldKeepsTheReadingsAndPausesIntegration)
{
    storeMeter(1, "stereo1", "momentary");
    storeMeter(2, "stereo1", "integrated");
    applyLoudnessScale();
    push(sine(dbfs(-23), 2, 2, 1), 2);
    MEDIACMD hold = mediaCmdValue(MCMD_SET_VALUE, MCV_LOUDNESS_HOLD, 0);
    hold.value = 1;
    EXPECT_EQ(avSetMode(&handle, &hold), MEDIACMD_BYTES);
    MEDIACMD held = mediaCmdValue(MCMD_GET_VALUE, MCV_LOUDNESS_HOLD, MCMD_VALID_VALUECMD);
    avSetMode(&handle, &held);
    EXPECT_EQ(held.value, 1);

    const int32_t momentary = loudness(0), integrated = loudness(1);
    EXPECT_NEAR(momentary, 2300, 2);
    // Two seconds are enough to replace the momentary window and pull integration up, so unchanged
    // readings show that both are held.
    push(sine(dbfs(-13), 2, 2, 2), 2);
    EXPECT_EQ(loudness(0), momentary);
    EXPECT_EQ(loudness(1), integrated);
    const double rms = dbfs(-13) / std::sqrt(2.0) * 65536;
    EXPECT_NEAR(uint32_t(levels(0x3).value2) & 0xFFFF, rms, 1.0) << "levels are not held";

    hold.value = 0;
    avSetMode(&handle, &hold);
    push(sine(dbfs(-13), 2, 2, 0.5), 2);
    EXPECT_NEAR(loudness(0), 1300, 2);
    // Counted: 1 s at -23 and 0.5 s at -13 (about -16.2); with the held
    // 2 s it would be about -13.9.
    EXPECT_GT(loudness(1), 1550);
}
