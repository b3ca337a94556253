// The simulator's script and its event detection: the script's steps and
// their timeline, frame measures, fault timers, and the lines detection
// writes for enabled kinds only, with the stored limits.
#include "events/detector.h"
#include "events/script.h"
#include "felmar_files.h"

#include <boardclient.h>
#include <drawflags.h>
#include <felmar.h>
#include <felmar_sim.h>
#include <mcvalues.h>
#include <mediacmd.h>
#include <pontel_sim.h>
#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <fstream>
#include <sstream>
#include <vector>

using namespace felmar;

namespace {

// Odd sizes, of more samples than the detector sums at a time, so that its
// loops end within a run and within a chunk.
constexpr int kOddW = 97, kOddH = 61;

FramePtr solid(uint16_t luma, uint16_t chroma = 512, int w = kOddW, int h = kOddH)
{
    auto f = std::make_shared<Frame>();
    f->allocate(w, h);
    std::fill(f->y.begin(), f->y.end(), luma);
    std::fill(f->cb.begin(), f->cb.end(), chroma);
    f->contentId = newContentId();
    return f;
}

FramePtr ramp(int offset)
{
    auto f = std::make_shared<Frame>();
    f->allocate(kOddW, kOddH);
    for (size_t i = 0; i < f->y.size(); ++i)
        f->y[i] = uint16_t(64 + (i * 7 + size_t(offset) * 131) % 876);
    f->contentId = newContentId();
    return f;
}

std::vector<std::string> eventLines()
{
    char path[KVOS_MAX_PATH];
    if (zivEventLogPath(path, sizeof path) != 0)
        return {};
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(line.find(',', line.find(',') + 1) + 1)); // without date and time
    return lines;
}

// Each test starts without today's event file.
void startEvents()
{
    zivTestReset();
    char path[KVOS_MAX_PATH];
    if (zivEventLogPath(path, sizeof path) == 0)
        std::remove(path);
}

void store(const char *kind, const char *name, const char *text)
{
    kvCFGValueString(KVCFG_SHARED, (std::string(HKX_EVENT_LIMITS_KEY) + kind).c_str(), name,
                     const_cast<char *>(text), nullptr, KVCFG_WRITE);
}

void enable(const char *kind)
{
    uint32_t on = 1;
    kvCFGValueDword(KVCFG_SHARED, (std::string(HKX_EVENT_LIMITS_KEY) + kind).c_str(), "Enabled", &on, KVCFG_WRITE);
}

} // namespace

TEST(SimulatorScript, StepsParseInTimeOrderAndBadOnesAreNamed)
{
    std::string errors;
    const auto steps = script::parse(" 2000:white; 0:black;1000:none;;500:bars100;x:black;9:purple;3000:silence;"
                                     "99999999999:black;4000:audio;4500:freeze",
                                     &errors);
    EXPECT_EQ(errors, "x:black, 9:purple, 99999999999:black");
    ASSERT_EQ(steps.size(), 7u);
    const struct {
        uint32_t ms;
        bool signal;
        script::Picture picture;
        bool silent;
    } cases[] = {
        {0, true, script::Picture::Black, false},    {499, true, script::Picture::Black, false},
        {500, true, script::Picture::Pattern, false}, {1000, false, script::Picture::Pattern, false},
        {2000, true, script::Picture::White, false},  {3000, true, script::Picture::White, true},
        {4000, true, script::Picture::White, false},  {5000, true, script::Picture::Freeze, false},
    };
    for (const auto &c : cases) {
        const script::Now now = script::at(steps, c.ms);
        EXPECT_EQ(now.signal, c.signal) << c.ms;
        EXPECT_EQ(now.picture, c.picture) << c.ms;
        EXPECT_EQ(now.silent, c.silent) << c.ms;
    }
    EXPECT_EQ(script::at(steps, 600).pattern, "bars100");
    EXPECT_TRUE(script::parse("", nullptr).empty());

    // A still file: its path after "=", kept by later steps; "still=" alone
    // names nothing and is refused.
    errors.clear();
    const auto still = script::parse("0:none;100:still=stills/a b.v210;200:black;300:still=", &errors);
    EXPECT_EQ(errors, "300:still=");
    EXPECT_EQ(script::at(still, 50).still, "");
    EXPECT_TRUE(script::at(still, 100).signal);
    EXPECT_EQ(script::at(still, 100).still, "stills/a b.v210");
    EXPECT_EQ(script::at(still, 250).still, "stills/a b.v210");
}

TEST(SimulatorScript, FormatAndAncillaryAnswerArgumentsAreReadOrRefused)
{
    std::string errors;
    const auto steps = script::parse("100:format=0x1380B219;200:none;300:black;400:format=595636795;"
                                     "500:anc=/a,b/c.anc,0x20000,4096;600:anc=built;"
                                     "9:format=0x12345678;9:format=0x;9:format=1080i;9:format=0x1380B21900;"
                                     "9:anc=;9:anc=x.anc,1;9:anc=,1,2;9:anc=x.anc,1,zz;9:anc=x.anc,,2;"
                                     "9:anc=x.anc,1,4294967296",
                                     &errors);
    EXPECT_EQ(errors, "9:format=0x12345678, 9:format=0x, 9:format=1080i, 9:format=0x1380B21900, 9:anc=, "
                      "9:anc=x.anc,1, 9:anc=,1,2, 9:anc=x.anc,1,zz, 9:anc=x.anc,,2, 9:anc=x.anc,1,4294967296");
    ASSERT_EQ(steps.size(), 6u);
    const struct {
        uint32_t ms;
        bool signal;
        std::optional<uint32_t> format;
        const char *ancPath; // null: the built packets
    } cases[] = {
        {50, true, std::nullopt, nullptr},
        {100, true, 0x1380B219u, nullptr},
        {200, false, 0x1380B219u, nullptr}, // the format stays for when the signal comes back
        {300, true, 0x1380B219u, nullptr},
        {400, true, 0x2380B23Bu, nullptr},
        {500, true, 0x2380B23Bu, "/a,b/c.anc"},
        {600, true, 0x2380B23Bu, nullptr},
    };
    for (const auto &c : cases) {
        const script::Now now = script::at(steps, c.ms);
        EXPECT_EQ(now.signal, c.signal) << c.ms;
        EXPECT_EQ(now.format, c.format) << c.ms;
        EXPECT_EQ(now.anc.has_value(), c.ancPath != nullptr) << c.ms;
        if (now.anc && c.ancPath) {
            EXPECT_EQ(now.anc->path, c.ancPath) << c.ms;
        }
    }
    const script::Now anc = script::at(steps, 500);
    ASSERT_TRUE(anc.anc);
    EXPECT_EQ(anc.anc->flags, 0x20000u);
    EXPECT_EQ(anc.anc->format, 0x1000u);
}

TEST(SimulatorScript, TimelineCountsFromTheOpeningAndFollowsTheStore)
{
    zivTestReset();
    pontelSimSetTime(10000);
    script::Timeline timeline;
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Script", const_cast<char *>("100:none;300:moving"), nullptr,
                     KVCFG_WRITE);
    EXPECT_TRUE(timeline.now(10500).signal); // not opened: no script
    timeline.markOpened(10000);
    EXPECT_TRUE(timeline.now(10050).signal);
    EXPECT_FALSE(timeline.now(10150).signal);
    EXPECT_EQ(timeline.now(10250).picture, script::Picture::Input);
    EXPECT_EQ(timeline.now(10350).picture, script::Picture::Pattern);
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Script", const_cast<char *>("0:black"), nullptr, KVCFG_WRITE);
    EXPECT_EQ(timeline.now(10400).picture, script::Picture::Pattern); // read again only after 100 ms
    EXPECT_EQ(timeline.now(10460).picture, script::Picture::Black);
    zivTestReset();
}

// Following a scripted format change, the program closes and reopens the
// main channel; the timeline keeps counting from the first opening, so the
// change happens once instead of each reopen replaying it.
TEST(SimulatorScript, ReopeningTheMainChannelKeepsTheTimeline)
{
    zivTestReset();
    felmarSimReset();
    pontelSimSetTime(20000);
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Script", const_cast<char *>("1000:format=0x22109032"),
                     nullptr, KVCFG_WRITE);
    uint64_t main = avOpen(1, 0xFF, 0, nullptr, 0, 0, 0);
    ASSERT_NE(main, 0u);
    EXPECT_FALSE(script::timeline().now(20500).format);
    EXPECT_TRUE(script::timeline().now(21100).format);
    pontelSimSetTime(21200);
    ASSERT_EQ(avClose(&main), 0);
    main = avOpen(1, 0xFF, 0, nullptr, 0, 0, 0);
    ASSERT_NE(main, 0u);
    EXPECT_TRUE(script::timeline().now(21300).format) << "the reopen started the script again";
    EXPECT_TRUE(script::timeline().now(25000).format);
    avClose(&main);
    // The simulator's reset starts a new timeline at the next opening.
    felmarSimReset();
    pontelSimSetTime(30000);
    main = avOpen(1, 0xFF, 0, nullptr, 0, 0, 0);
    EXPECT_FALSE(script::timeline().now(30500).format);
    avClose(&main);
    felmarSimReset();
    pontelSimUseSystemClock();
    zivTestReset();
}

TEST(SimulatorEvents, FrameMeasuresAndFaultTimers)
{
    const events::FrameStats black = events::measure(*solid(64));
    EXPECT_EQ(black.yMin, 16);
    EXPECT_EQ(black.yMax, 16);
    EXPECT_EQ(black.cMax, 128);
    const FramePtr a = ramp(0);
    EXPECT_DOUBLE_EQ(events::difference(*a, *a).mean, 0);
    EXPECT_EQ(events::difference(*a, *a).psnr, 144);
    EXPECT_GT(events::difference(*a, *ramp(1)).mean, 0.01);
    EXPECT_LT(events::difference(*a, *ramp(1)).psnr, 38);
    const int32_t samples[] = {0, -(1 << 30), 1 << 20};
    EXPECT_EQ(events::audioPeak16(samples, 3), 1 << 14);

    events::FaultTimer timer;
    const bool conditions[] = {true, true, false, true, true, true, false, false};
    const int expected[] = {0, 0, 0, 0, 0, 1, 0, -1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(timer.update(conditions[i], 3, 2), expected[i]) << i;
    // A reading standing for several frame periods (the engine skipped
    // frames) counts them all.
    events::FaultTimer skipping;
    EXPECT_EQ(skipping.update(true, 3, 2, 2), 0);
    EXPECT_EQ(skipping.update(true, 3, 2, 2), 1);
    EXPECT_EQ(skipping.update(false, 3, 2, 5), -1);
}

TEST(SimulatorEvents, KeptSamplesCompareAsTheFramesWould)
{
    // The detector keeps the previous picture's samples, not the picture:
    // each comparison must equal the two frames' own difference.
    const FramePtr frames[] = {ramp(0), ramp(0), ramp(1), solid(64), solid(940), ramp(5)};
    events::LumaSamples kept;
    const events::Difference first = kept.replace(*frames[0]);
    EXPECT_EQ(first.mean, 1);
    EXPECT_EQ(first.psnr, 0);
    for (size_t i = 1; i < std::size(frames); ++i) {
        const events::Difference expected = events::difference(*frames[i], *frames[i - 1]);
        const events::Difference got = kept.replace(*frames[i]);
        EXPECT_DOUBLE_EQ(got.mean, expected.mean) << i;
        EXPECT_DOUBLE_EQ(got.psnr, expected.psnr) << i;
    }
    // Another picture size compares as wholly different.
    const events::Difference resized = kept.replace(*solid(64, 512, 32, 18));
    EXPECT_EQ(resized.mean, 1);
    EXPECT_EQ(resized.psnr, 0);
}

TEST(SimulatorEvents, AThinLineAnywhereBreaksASingleColour)
{
    // A flat grey field with one line of white, a row across the picture or
    // a column down it, at the picture's edges too, and its last sample
    // alone (the last samples of luma and chroma lie beyond the detector's
    // whole chunks).
    constexpr int kR = kOddW - 1, kB = kOddH - 1;
    const struct {
        const char *name;
        int x0, y0, x1, y1;
    } lines[] = {{"top row", 0, 0, kR, 0},         {"row 16", 0, 16, kR, 16},     {"last row", 0, kB, kR, kB},
                 {"first column", 0, 0, 0, kB},    {"column 61", 61, 0, 61, kB}, {"last column", kR, 0, kR, kB},
                 {"last sample", kR, kB, kR, kB}};
    for (const auto &line : lines) {
        auto f = std::make_shared<Frame>();
        f->allocate(kOddW, kOddH);
        std::fill(f->y.begin(), f->y.end(), uint16_t(500));
        for (int r = line.y0; r <= line.y1; ++r)
            for (int x = line.x0; x <= line.x1; ++x) {
                f->y[size_t(r) * kOddW + size_t(x)] = 940;
                f->cr[size_t(r) * size_t(f->chromaWidth()) + size_t(std::min(x / 2, f->chromaWidth() - 1))] = 960;
            }
        const events::FrameStats s = events::measure(*f);
        EXPECT_EQ(s.yMin, 125) << line.name;
        EXPECT_EQ(s.yMax, 235) << line.name;
        EXPECT_EQ(s.cMax, 240) << line.name;
        // The kept samples' extremes are the same.
        events::FrameStats kept;
        events::LumaSamples().replace(*f, &kept);
        EXPECT_EQ(kept.yMin, 125) << line.name;
        EXPECT_EQ(kept.yMax, 235) << line.name;
    }
}

// A thin detail across or down a 1080-line picture at four phases of lines
// or columns: each kind's verdict is the same at every phase (and differs
// from that of the picture without it), as it would not be if the detector
// looked at a sampling of the lines or columns.
TEST(SimulatorEvents, AThinDetailChangesTheVerdictAlikeAtEveryPhase)
{
    constexpr int kW = 1920, kH = 1080;
    const struct {
        const char *name;
        const char *kind;
        const char *fault; // the line's kind and title
        bool detailFaults; // the detail starts the fault, or keeps it away
        uint16_t ground, luma, cb; // 10-bit codes of the picture and the detail
        bool column; // one column down the picture, else two lines across it
        bool ticker; // the detail comes and goes from frame to frame
    } cases[] = {
        {"caption on black", "SingleColor", "SingleColor,Black frames", false, 64, 940, 512, false, false},
        {"column on black", "SingleColor", "SingleColor,Black frames", false, 64, 940, 512, true, false},
        {"chroma stripe on grey", "SingleColor", "SingleColor,Single colour frames", false, 500, 500, 800, false,
         false},
        {"chroma column on grey", "SingleColor", "SingleColor,Single colour frames", false, 500, 500, 800, true,
         false},
        {"illegal stripe", "YComponent", "YComponent,Luma above limit", true, 512, 1020, 512, false, false},
        {"illegal column", "YComponent", "YComponent,Luma above limit", true, 512, 1020, 512, true, false},
        {"ticker on a still picture", "StillFrames", "StillFrames,Still frames", false, 64, 940, 512, false, true},
        {"ticking column", "StillFrames", "StillFrames,Still frames", false, 64, 940, 512, true, true},
    };
    const int rowPhases[] = {96, 98, 101, 103}, columnPhases[] = {1000, 1001, 1002, 1003};
    for (const auto &c : cases) {
        // Phase -1: the picture without the detail.
        for (int phase = -1; phase < 4; ++phase) {
            const int at = phase < 0 ? -1 : c.column ? columnPhases[phase] : rowPhases[phase];
            startEvents();
            enable(c.kind);
            store("StillFrames", "Limit", "0.1"); // two frames at 25 frames per second
            events::Detector detector;
            for (int i = 0; i < 4; ++i) {
                auto f = std::make_shared<Frame>();
                f->allocate(kW, kH);
                std::fill(f->y.begin(), f->y.end(), c.ground);
                if (at >= 0 && (!c.ticker || i % 2 == 0)) {
                    for (int r = c.column ? 0 : at; r < (c.column ? kH : at + 2); ++r)
                        for (int x = c.column ? at : 0; x < (c.column ? at + 1 : kW); ++x) {
                            f->y[size_t(r) * kW + size_t(x)] = c.luma;
                            f->cb[size_t(r) * kW / 2 + size_t(x / 2)] = c.cb;
                        }
                }
                f->contentId = newContentId();
                detector.frame(f, 5000, 25);
            }
            bool faulted = false;
            for (const std::string &line : eventLines())
                faulted |= line.find(std::string(",1,") + c.fault + ",") != std::string::npos;
            EXPECT_EQ(faulted, phase < 0 ? !c.detailFaults : c.detailFaults)
                << c.name << (phase < 0 ? std::string(" left out") : " at " + std::to_string(at));
        }
    }
    zivTestReset();
}

// The same through the board's file input: clips made by FFmpeg, black with
// a two-line white caption across the picture from half a second on, at
// four line phases. Black frames end when the caption comes, at every
// phase; the black clip without it stays black.
TEST(SimulatorEvents, ACaptionInAPlayedFileEndsBlackFramesAtEveryLinePhase)
{
    constexpr uint32_t k1080p5994 = 0x2380B23B;
    constexpr int kMostFrames = 150; // two and a half seconds of the looping two-second clip
    // The clips in one FFmpeg run: five frames a second of a lossless codec
    // that decodes fast; line -1 has no caption.
    const int lines[] = {-1, 96, 98, 101, 103};
    const std::string folder = felmartest::testFolder();
    auto clip = [&](int line) { return folder + "/caption" + std::to_string(line) + ".mkv"; };
    std::string graph = "[0]split=" + std::to_string(std::size(lines)), maps;
    for (const int line : lines) {
        const std::string name = "c" + std::to_string(line + 1);
        graph += "[" + name + "]";
        maps += " -map \"[" + name + "o]\" -c:v utvideo \"" + clip(line) + "\"";
    }
    for (const int line : lines)
        graph += ";[c" + std::to_string(line + 1) + "]" +
                 (line < 0 ? std::string("null")
                           : "drawbox=x=0:y=" + std::to_string(line) +
                                 ":w=iw:h=2:color=white:t=fill:enable='gte(t,0.5)'") +
                 ",format=yuv422p[c" + std::to_string(line + 1) + "o]";
    ASSERT_TRUE(felmartest::ffmpeg("-f lavfi -i color=c=black:s=1920x1080:r=5:d=2 -filter_complex \"" + graph +
                                   "\"" + maps));
    // Plays the clip until a line with `title` is written; false when none
    // is within kMostFrames.
    auto playUntil = [](const std::string &path, const std::string &title) {
        startEvents();
        enable("SingleColor");
        const std::string input = "file:" + path;
        kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>(input.c_str()), nullptr,
                         KVCFG_WRITE);
        felmarSimReset();
        felmarSimSetInputFormat(k1080p5994);
        uint64_t handle = avOpen(1, 0xFFFF, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
        EXPECT_NE(handle, 0u);
        bool seen = false;
        for (int i = 0; i < kMostFrames && !seen; ++i) {
            felmarSimAdvanceFrames(1);
            felmarSimSettle();
            for (const std::string &line : eventLines())
                seen |= line.find(",SingleColor," + title + ",") != std::string::npos;
        }
        avClose(&handle);
        felmarSimReset();
        return seen;
    };
    // One clock for every run: the board's clock never goes back.
    pontelSimSetTime(1000);
    // The clip without a caption first: black, and never otherwise.
    EXPECT_TRUE(playUntil(clip(-1), "Black frames"));
    EXPECT_FALSE(playUntil(clip(-1), "Black frames ended"));
    for (const int line : {96, 98, 101, 103})
        EXPECT_TRUE(playUntil(clip(line), "Black frames ended")) << "caption at lines " << line << "-" << line + 1;
    pontelSimUseSystemClock();
    zivTestReset();
}

TEST(SimulatorEvents, EnabledKindsWriteStartAndEndLinesWithTheStoredLimits)
{
    startEvents();
    enable("SingleColor");
    enable("Silence");
    store("SingleColor", "BlackFrameDur", "2");
    store("Silence", "Limit", "1000");
    store("Silence", "FrameDur", "1");
    // StillFrames and YComponent stay disabled: a frozen picture and a
    // luma of 16 write nothing.
    events::Detector detector;
    const FramePtr dark = solid(64);
    for (int i = 0; i < 4; ++i)
        detector.frame(dark, 5000, 50);
    detector.frame(ramp(0), 999, 50);
    detector.frame(ramp(1), 5000, 50);
    const std::vector<std::string> lines = eventLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "115,1,SingleColor,Black frames,Y max 16; limit 20,");
    EXPECT_EQ(lines[2].rfind("115,5,SingleColor,Black frames ended,Y max ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "111,1,Silence,Audio silence,peak 999; limit 1000,");
    EXPECT_EQ(lines[4], "111,5,Silence,Audio silence ended,peak 5000; limit 1000,");

    // New limits count from the next frame after they are asked for: the
    // dark picture is no longer black, but a single colour.
    store("SingleColor", "BlackFrameYMax", "10");
    detector.requestLimits();
    for (int i = 0; i < 4; ++i)
        detector.frame(dark, 5000, 50);
    ASSERT_EQ(eventLines().size(), 6u);
    EXPECT_EQ(eventLines()[5], "115,1,SingleColor,Single colour frames,Y range 0; C range 0; limit 15,");
    zivTestReset();
}

TEST(SimulatorEvents, AStillPictureIsAFaultAfterLimitSeconds)
{
    startEvents();
    enable("StillFrames");
    store("StillFrames", "Limit", "2");
    events::Detector detector;
    const FramePtr held = ramp(3);
    for (int i = 0; i < 5; ++i)
        detector.frame(ramp(i), 5000, 25); // moving
    for (int i = 0; i < 50; ++i) // the first is a change, then 49 still frames
        detector.frame(held, 5000, 25);
    EXPECT_EQ(eventLines().size(), 0u);
    detector.frame(held, 5000, 25); // two seconds at 25 frames per second
    detector.frame(ramp(7), 5000, 25);
    detector.frame(ramp(8), 5000, 25); // FrameDur 2 moving frames end it
    const std::vector<std::string> lines = eventLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("104,1,StillFrames,Still frames,difference 0.0000", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("104,5,StillFrames,Still frames ended", 0), 0u) << lines[2];
    zivTestReset();
}

// When the input goes, its sound goes with it: the board's audio meters fall
// to their floor within half a second of the loss instead of showing the
// last level until something else changes, and come back with the input.
TEST(SimulatorEvents, AudioMetersFallToTheirFloorWhenTheInputGoes)
{
    zivTestReset();
    felmarSimReset();
    pontelSimSetTime(40000);
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Script", const_cast<char *>("1000:none;3000:bars75"), nullptr,
                     KVCFG_WRITE);
    uint64_t main = avOpen(1, 0xFF, 0, nullptr, 0, 0, 0);
    ASSERT_NE(main, 0u);
    board::PanelRecord meters;
    meters.type = DT_AUDIO_METERS;
    meters.intensity = 50;
    meters.size = board::packPair(320, 360);
    MEDIACMD record = board::panelRecordBlock(meters);
    ASSERT_GT(avSetMode(&main, &record), 0);

    // Lit meter pixels of panel 0 after `frames` more frames, asked for on
    // every frame as a shown panel is.
    auto litAfter = [](uint32_t frames) {
        std::vector<uint8_t> data;
        for (uint32_t f = 0; f < frames; ++f) {
            felmarSimAdvanceFrames(1);
            felmarSimSettle();
            FELMAR_SIM_PLANE info{};
            data.resize(size_t(std::max<int64_t>(0, felmarSimPanelPlane(0, 0, &info, nullptr, 0))));
            felmarSimPanelPlane(0, 0, &info, data.data(), data.size());
        }
        size_t lit = 0;
        for (size_t i = 0; i + 3 < data.size(); i += 4)
            lit += std::max({data[i], data[i + 1], data[i + 2]}) > 100;
        return lit;
    };
    const size_t live = litAfter(40); // the tone at -20 dBFS, 0.67 s
    ASSERT_GT(live, 1000u) << "no meter bars to begin with";
    const size_t lost = litAfter(60); // 0.67 s after the loss
    EXPECT_LT(lost, live / 10) << "the meters kept the level of the lost input";
    EXPECT_GT(litAfter(150), live / 2) << "the meters did not come back with the input";

    avClose(&main);
    felmarSimReset();
    pontelSimUseSystemClock();
    zivTestReset();
}
