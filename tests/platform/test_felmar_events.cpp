// The simulator's script and its event detection: the script's steps and
// their timeline, frame measures, fault timers, and the lines detection
// writes for enabled kinds only, with the stored limits.
#include "events/detector.h"
#include "events/script.h"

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

FramePtr solid(uint16_t luma, uint16_t chroma = 512, int w = 64, int h = 36)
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
    f->allocate(64, 36);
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

TEST(SimulatorEvents, AThinLineOnTheMeasuredGridBreaksASingleColour)
{
    // A flat grey field with one line of white, a row across the picture or
    // a column down it, where the measure looks.
    const struct {
        const char *name;
        bool row;
        int at;
    } lines[] = {{"top row", true, 0}, {"row 16", true, 16}, {"first column", false, 0}, {"column 60", false, 60}};
    for (const auto &line : lines) {
        auto f = std::make_shared<Frame>();
        f->allocate(64, 36);
        std::fill(f->y.begin(), f->y.end(), uint16_t(500));
        for (int i = 0; i < (line.row ? f->width : f->height); ++i)
            f->y[line.row ? size_t(line.at) * 64 + size_t(i) : size_t(i) * 64 + size_t(line.at)] = 940;
        const events::FrameStats s = events::measure(*f);
        EXPECT_EQ(s.yMin, 125) << line.name;
        EXPECT_EQ(s.yMax, 235) << line.name;
    }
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
