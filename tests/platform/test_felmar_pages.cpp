// The board's text pages (status, IP timing, stream information, ANC
// monitor): what they say against what the board answers the program's
// views, and that their images carry that text.
#include "audio/audiofeed.h"
#include "engine/glyphs.h"
#include "engine/iptiming.h"
#include "engine/otherimages.h"
#include "engine/pages.h"
#include "input/testsignal.h"
#include "simstate.h"

#include "boardfixture.h"
#include "felmar_decoder.h"
#include "felmar_files.h"

#include <drawflags.h>
#include <felmar_sim.h>
#include <mcblock.h>
#include <mcvalues.h>
#include <pontel_sim.h>
#include <timecode.h>
#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace felmar;

namespace {

constexpr uint32_t kStartMs = 5000000;
constexpr uint32_t k1080i50 = 0x1380B219, k1080p50 = 0x2380B232;
constexpr int kW = 640, kH = 360;

bool hasLine(const PageLines &lines, const std::string &text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const PageLine &l) { return l.text == text; });
}

bool hasText(const PageLines &lines, const std::string &part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const PageLine &l) { return l.text.find(part) != std::string::npos; });
}

std::string dump(const PageLines &lines)
{
    std::string all;
    for (const PageLine &l : lines)
        all += l.text + "\n";
    return all;
}

class FelmarPages : public BoardChannelTest {
protected:
    FelmarPages() : BoardChannelTest(kStartMs) {}
    void SetUp() override
    {
        zivTestReset();
        BoardChannelTest::SetUp();
    }
    void afterClose() override { avSetActiveBoard(0); }
    void show(int32_t type, int w = kW, int h = kH)
    {
        MEDIACMD r = mediaCmdValue(MCMD_SET_VALUE, MCV_DRAW_RECORD, MCMD_MASK_FULL);
        r.index = 0;
        r.value = type;
        r.value2 = int32_t(DF_SENT);
        r.value3 = 50;
        r.extra3 = w << 16 | h;
        ASSERT_GT(avSetMode(&handle, &r), 0);
    }
    void run(uint32_t frames)
    {
        for (uint32_t k = 0; k < frames; ++k) {
            felmarSimAdvanceFrames(1);
            felmarSimSettle();
        }
    }
    Plane image()
    {
        FELMAR_SIM_PLANE info{};
        Plane p;
        const int64_t n = felmarSimPanelPlane(0, 0, &info, nullptr, 0);
        if (n <= 0)
            return p;
        p.resize(info.width, info.height, false);
        EXPECT_EQ(size_t(n), p.data.size());
        felmarSimPanelPlane(0, 0, &info, p.data.data(), p.data.size());
        return p;
    }
    // Bytes of panel 0's first plane that are not zero (a trace, whatever
    // the plane's sample size).
    size_t traced()
    {
        FELMAR_SIM_PLANE info{};
        const int64_t n = felmarSimPanelPlane(0, 0, &info, nullptr, 0);
        if (n <= 0)
            return 0;
        std::vector<uint8_t> data(static_cast<size_t>(n));
        felmarSimPanelPlane(0, 0, &info, data.data(), data.size());
        return size_t(std::count_if(data.begin(), data.end(), [](uint8_t b) { return b != 0; }));
    }
    // The board's answers as the pages take them for the current frame.
    BoardFacts facts()
    {
        State &s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        return *boardFacts(s, frameCount(s));
    }
    // The facts once the board shows a file's picture (its input opens the
    // file on its own thread); a ceiling of frames only catches a hang.
    BoardFacts fileFacts()
    {
        constexpr int kMostFrames = 5000;
        BoardFacts b = facts();
        for (int i = 0; i < kMostFrames && !b.picture; ++i) {
            run(1);
            b = facts();
        }
        EXPECT_TRUE(b.picture) << "no file picture shown";
        return b;
    }
    // An IP board with a receive video flow, two audio flows and an ANC flow.
    void setUpIp(uint32_t clockType)
    {
        ASSERT_EQ(avSetActiveBoard(1), 0);
        auto flow = [&](int32_t kind, int32_t number, const char *dst, const char *src, int32_t dport, int32_t sport) {
            MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_IP_FLOW, MCMD_MASK_IP_SET);
            cmd.value = kind;
            cmd.extra1 = number;
            cmd.value2 = dport;
            cmd.value3 = sport;
            cmd.extra3 = 0;
            cmd.index = 2 | 4 << 16; // two channels per flow, four in all
            size_t at = 0;
            for (const char *t : {dst, src, "192.168.10.2"}) {
                std::strcpy(cmd.text + at, t);
                at += std::strlen(t) + 1;
            }
            ASSERT_GE(avSetMode(&handle, &cmd), 0);
        };
        flow(0x1000, 0, "239.10.0.1", "192.168.10.50", 5004, 5005);
        flow(0x2000, 0, "239.10.1.1", "192.168.10.50", 5006, 5007);
        flow(0x2000, 1, "239.10.1.2", "192.168.10.50", 5008, 5009);
        flow(0x4000, 0, "239.10.2.1", "192.168.10.50", 5010, 5011);
        MEDIACMD clock = mediaCmdValue(MCMD_SET_VALUE, MCV_IP_CLOCK, MCMD_MASK_IP_SET);
        clock.value = int32_t(clockType);
        clock.value3 = 127;
        ASSERT_GE(avSetMode(&handle, &clock), 0);
    }

};

// Pixels that are not the page's background.
size_t inked(const Plane &p)
{
    size_t n = 0;
    const uint32_t background = 0xFF000000u | pagecolour::kBackground;
    for (int i = 0; i < p.width * p.height; ++i)
        n += p.bgraData()[i] != background;
    return n;
}

// The page's title is written in its top-left corner: the glyphs of the
// first line appear there at some scale.
bool showsTitle(const Plane &p, const std::string &title)
{
    for (int scale = 1; scale <= 6; ++scale) {
        Plane ref;
        ref.resize(p.width, p.height, false);
        drawText(&ref, 6, 6, title, 0xFFFFFF, scale);
        bool same = true;
        for (int y = 6; y < 6 + kGlyphH * scale && same; ++y)
            for (int x = 6; x < 6 + textWidth(title, scale) && same; ++x) {
                const bool ink = ref.bgraData()[y * p.width + x] != 0;
                const bool shown = p.bgraData()[y * p.width + x] != (0xFF000000u | pagecolour::kBackground);
                same = ink == shown;
            }
        if (same)
            return true;
    }
    return false;
}

// The status page's values are the board's answers to the status view: the
// input's format text and code, its timecodes and payload ID.
TEST_F(FelmarPages, StatusPageSaysWhatTheBoardAnswersTheStatusView)
{
    felmarSimSetInputFormat(k1080i50);
    show(DT_STATUS);
    run(30);
    const BoardFacts b = facts();
    const PageLines lines = statusLines(b, testPackets(b.raster, 0, 0));
    SCOPED_TRACE(dump(lines));

    const MEDIACMD input = get(MCV_INPUT_SIGNAL, MCMD_VALID_VALUECMD | MCMD_VALID_TEXT);
    EXPECT_EQ(std::string(input.text), "1080i 50");
    EXPECT_TRUE(hasLine(lines, "FORMAT: 1080i 50 (0x1380B219)"));
    EXPECT_TRUE(hasLine(lines, "RATE: 25 FPS INTERLACED 1920x1080"));
    EXPECT_TRUE(hasLine(lines, "COLOUR: YCBCR 4:2:2, 10-BIT"));
    EXPECT_TRUE(hasLine(lines, "LINK: HD-SDI 1.5G, SDI 1"));
    EXPECT_TRUE(hasLine(lines, "REF: Locked to input"));
    EXPECT_TRUE(hasLine(lines, "AUDIO: GROUPS 1-4, 16 CH"));
    EXPECT_TRUE(hasLine(lines, "ANC: 3 PACKETS/FRAME"));
    EXPECT_TRUE(hasText(lines, "CAPTIONS: 708 CDP")) << "the test signal's caption packet";
    EXPECT_TRUE(hasLine(lines, "CRC Y: 0  CRC C: 0  EDH: 0"));

    // The payload ID's four bytes as the board answers them.
    const MEDIACMD vpid = get(MCV_VPID);
    ASSERT_NE(vpid.value, -1);
    const uint32_t v = uint32_t(vpid.value2);
    EXPECT_EQ(v, 0x85050001u) << "1080-line interlaced at 25 frames, 4:2:2 10-bit";
    EXPECT_TRUE(hasLine(lines, "VPID: 85 05 00 01"));

    // The timecode of the frame the board answers, one hour in at the start.
    const MEDIACMD ltc = get(MCV_LTC);
    char text[TC2_STRING_BUFFER_SIZE] = {};
    tc2String(uint32_t(ltc.value), uint32_t(ltc.value3) | 0x32100, text);
    // (The view writes a dot before the frames of an interlaced rate.)
    EXPECT_EQ(std::string(text), "01:00:01.05") << "30 frames at 25 after 01:00:00:00";
    EXPECT_TRUE(hasText(lines, std::string("LTC: ") + text + "  VITC: " + text));
}

// The status page reports the audio the input carries (a mono and a 5.1
// file, the test signal's 16 channels, a file without sound) and the
// caption packets of the frame, whatever the board's caption decoder says.
TEST_F(FelmarPages, StatusPageReportsWhatTheSignalCarries)
{
    const std::string home = std::getenv("HOME");
    const struct {
        const char *input, *make, *audio;
    } cases[] = {
        {"bars75", nullptr, "AUDIO: GROUPS 1-4, 16 CH"},
        {"mono.wav", "-f lavfi -i sine=frequency=1000:duration=2 -ac 1", "AUDIO: GROUP 1, 1 CH"},
        {"surround.wav", "-f lavfi -i sine=frequency=1000:duration=2 -ac 6", "AUDIO: GROUPS 1-2, 6 CH"},
        {"silent.mp4", "-f lavfi -i testsrc2=size=320x180:rate=25:duration=2 -an", "AUDIO: NONE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        std::string input = c.input;
        if (c.make) {
            const std::string path = home + "/" + c.input;
            ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y " + std::string(c.make) + " '" + path + "'").c_str()), 0);
            input = "file:" + path;
        }
        kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>(input.c_str()), nullptr,
                         KVCFG_WRITE);
        run(10);
        const PageLines lines = statusLines(facts(), {});
        EXPECT_TRUE(hasLine(lines, c.audio)) << dump(lines);
    }
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>("bars75"), nullptr, KVCFG_WRITE);

    const AncPacket cdp{0x61, 0x01, 9, {0x96, 0x69}}, cea608{0x61, 0x02, 9, {0x80, 0x80}}, afd{0x41, 0x05, 11, {8}};
    const struct {
        std::vector<AncPacket> anc;
        const char *captions;
    } packets[] = {
        {{afd}, "CAPTIONS: NONE"},
        {{afd, cdp}, "CAPTIONS: 708 CDP"},
        {{cea608}, "CAPTIONS: 608"},
        {{cdp, cea608}, "CAPTIONS: 708 CDP 608"},
    };
    const BoardFacts b = facts();
    for (const auto &p : packets)
        EXPECT_TRUE(hasText(statusLines(b, p.anc), p.captions)) << dump(statusLines(b, p.anc));
}

// The image carries the page: its title in the corner and many lines of
// text, at every panel size; the placeholder before (a square and a bar)
// has neither.
TEST_F(FelmarPages, EveryPageDrawsItsTextAtEverySize)
{
    setUpIp(0x20000);
    struct Case {
        int32_t type;
        const char *title;
    };
    const Case cases[] = {{DT_STATUS, "STATUS"},
                          {DT_IP_TIMING, "IP TIMING - ST 2110-21 ARRIVAL"},
                          {DT_IP_TIMING_ALT, "IP TIMING ALT - INTERVALS, TROFFSET"},
                          {DT_STREAM_INFO, "STREAM INFO"},
                          {DT_ANC, "ANC MONITOR"}};
    const int sizes[][2] = {{427, 240}, {960, 540}, {1920, 1080}};
    for (const Case &c : cases)
        for (const auto &size : sizes) {
            SCOPED_TRACE(testing::Message() << c.title << " " << size[0] << "x" << size[1]);
            show(c.type, size[0], size[1]);
            run(2);
            const Plane p = image();
            ASSERT_EQ(p.width, size[0]);
            ASSERT_EQ(p.height, size[1]);
            EXPECT_TRUE(showsTitle(p, c.title));
            // More ink than a few words: several lines of text or graphs.
            EXPECT_GT(inked(p), size_t(p.width) * p.height / 100);
        }
}

// A line too long for a narrow panel breaks at its fields' separators,
// else at a space, else within a word; each continuation is indented and
// keeps the colour.
TEST(FelmarPageText, LongLinesBreakAtTheirFields)
{
    const struct {
        const char *text;
        int columns;
        std::vector<std::string> rows;
    } cases[] = {
        {"TRS 3.707 US  DROPS 0", 21, {"TRS 3.707 US  DROPS 0"}},
        {"PACKETS 4320/FRAME  258941 PKT/S  TRS 3.707 US", 34, {"PACKETS 4320/FRAME  258941 PKT/S", "  TRS 3.707 US"}},
        {"SIMULATED SENDER: MODEL FIGURES", 20, {"SIMULATED SENDER:", "  MODEL FIGURES"}},
        {"0123456789ABCDEF", 10, {"0123456789", "  ABCDEF"}},
    };
    for (const auto &c : cases) {
        const PageLines rows = wrapLines({{c.text, 0x123456}}, c.columns);
        std::vector<std::string> texts;
        for (const PageLine &row : rows) {
            texts.push_back(row.text);
            EXPECT_LE(row.text.size(), size_t(c.columns)) << c.text;
            EXPECT_EQ(row.rgb, 0x123456u);
        }
        EXPECT_EQ(texts, c.rows) << c.text;
    }
}

// A page writes a text as it is (a file's path as the file system has it):
// every printable character leaves ink, and no two of them the same, so
// that a lower-case letter never reads as its capital.
TEST(FelmarPageText, EveryPrintableCharacterHasItsOwnGlyph)
{
    std::map<std::vector<uint32_t>, char> seen;
    for (char c = '!'; c <= '~'; ++c) {
        Plane p;
        p.resize(kGlyphW, kGlyphH, false);
        drawText(&p, 0, 0, std::string(1, c), 0xFFFFFF);
        const std::vector<uint32_t> px(p.bgraData(), p.bgraData() + kGlyphW * kGlyphH);
        EXPECT_TRUE(std::any_of(px.begin(), px.end(), [](uint32_t v) { return v != 0; })) << c << " leaves no ink";
        const auto [at, added] = seen.emplace(px, c);
        EXPECT_TRUE(added) << c << " is written as " << at->second;
    }
}

// The A/V sync page sets its reading as large as the panel allows: its
// text is taller at one panel than at six, and at six still larger than
// the font itself.
TEST(FelmarAvSyncPage, TheReadingGrowsWithThePanel)
{
    const struct {
        int w, h, least;
    } cases[] = {{570, 540, 3 * kGlyphH}, {1711, 1080, 5 * kGlyphH}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        AvSyncReading reading;
        reading.options = avSyncOptions(0);
        reading.measured = true;
        reading.offsetMs = 20;
        PageFacts facts;
        facts.sync = reading;
        Plane p;
        const Layout l = layoutFor(DT_AV_SYNC, 0, c.w, c.h, 1920, 1080);
        p.resize(l.panelW, l.panelH, false);
        drawPage(l, facts, &p);
        // The tallest run of rows that hold the text's ink.
        int run = 0, tallest = 0;
        for (int y = 0; y < p.height; ++y) {
            bool ink = false;
            for (int x = 0; x < p.width && !ink; ++x)
                ink = (p.bgraData()[size_t(y) * p.width + x] & 0xFFFFFF) == 0xE0E0E0;
            run = ink ? run + 1 : 0;
            tallest = std::max(tallest, run);
        }
        EXPECT_GE(tallest, c.least);
    }
}

// The words of lines, each as often as it occurs.
std::multiset<std::string> wordsOf(const std::vector<std::string> &texts)
{
    std::multiset<std::string> words;
    for (const std::string &text : texts) {
        std::istringstream in(text);
        for (std::string w; in >> w;)
            words.insert(w);
    }
    return words;
}

// What a page wrote: each text within the image, clear of the others and
// drawn there in its colour; with `allLines`, every word of the page's
// lines among them (none cut or left out). Returns the texts.
std::vector<std::string> expectWrittenWhole(const Plane &p, const PlacedTexts &texts, const PageLines &lines,
                                            bool allLines)
{
    std::vector<std::string> written;
    for (size_t i = 0; i < texts.size(); ++i) {
        const PlacedText &t = texts[i];
        written.push_back(t.text);
        const int right = t.x + textWidth(t.text, t.scale), bottom = t.y + kGlyphH * t.scale;
        if (!(t.x >= 0 && t.y >= 0 && right <= p.width && bottom <= p.height)) {
            ADD_FAILURE() << "\"" << t.text << "\" at " << t.x << "," << t.y << " to " << right << "," << bottom;
            continue;
        }
        for (size_t k = 0; k < i; ++k) {
            const PlacedText &o = texts[k];
            const bool apart = right <= o.x || o.x + textWidth(o.text, o.scale) <= t.x || bottom <= o.y ||
                               o.y + kGlyphH * o.scale <= t.y;
            EXPECT_TRUE(apart) << "\"" << t.text << "\" over \"" << o.text << "\"";
        }
        Plane glyphs;
        glyphs.resize(right - t.x, bottom - t.y, false);
        drawText(&glyphs, 0, 0, t.text, 0xFFFFFF, t.scale);
        size_t ink = 0, shown = 0;
        for (int y = 0; y < glyphs.height; ++y)
            for (int x = 0; x < glyphs.width; ++x)
                if (glyphs.bgraData()[y * glyphs.width + x] != 0) {
                    ++ink;
                    shown += p.bgraData()[(t.y + y) * p.width + t.x + x] == (0xFF000000u | t.rgb);
                }
        EXPECT_EQ(shown, ink) << "\"" << t.text << "\" is not in the image";
    }
    if (allLines) {
        std::vector<std::string> lineTexts;
        for (const PageLine &l : lines)
            lineTexts.push_back(l.text);
        const std::multiset<std::string> have = wordsOf(written);
        for (const std::string &word : wordsOf(lineTexts))
            EXPECT_GE(have.count(word), 1u) << "\"" << word << "\" is missing or cut";
    }
    return written;
}

// The panel sizes the window gives: one, two, four and six panels in a
// 1920 x 1080 window, in the default and in the smallest window, and with
// the side bar hidden; and 320 x 240.
const int kWindowPanelSizes[][2] = {{570, 540}, {855, 540}, {855, 1080}, {1711, 1080}, {357, 425}, {535, 425},
                                    {535, 850}, {1071, 850}, {263, 390}, {395, 390}, {395, 780}, {791, 780},
                                    {634, 540}, {951, 1080}, {1903, 1080}, {320, 240}};

// Every text of both IP timing pages is written whole, within the panel and
// clear of the others, at the panel sizes the window gives; lines too long
// for a narrow panel break instead of running past its edge, and the image
// carries each text where the page placed it. A format whose TRS lies
// beyond the interval range (NTSC) keeps its mark inside. At the smallest
// size the board draws (a panel before its layout) and at any other size
// the lines that fit are whole.
TEST_F(FelmarPages, IpPagesWriteEveryTextWholeWithinThePanel)
{
    setUpIp(0x20000);
    struct Size {
        int w, h;
        bool allLines;
    };
    std::vector<Size> sizes;
    for (const auto &s : kWindowPanelSizes)
        sizes.push_back({s[0], s[1], true});
    std::vector<Size> sweep = sizes;
    for (int w = 160; w <= 1920; w += 80)
        for (const int h : {120, 160, 200, 300, 460, 700, 1080})
            sweep.push_back({w, h, false});
    constexpr uint32_t kNtsc = 0x1120421D;
    constexpr uint32_t kFrame = 100;
    for (uint32_t format : {k1080p50, k1080i50, kNtsc}) {
        // The IP set-up's format: the flow's raster.
        kvCFGValueDword(KVCFG_SHARED, "HKX\\Internal0\\IpConfig", "SignalFormat", &format, KVCFG_WRITE);
        run(1);
        const BoardFacts b = facts();
        ASSERT_EQ(b.ipFormat, format);
        for (const bool alt : {false, true}) {
            const PageLines lines = ipTimingLines(b, kFrame, alt);
            ASSERT_GT(lines.size(), 4u) << dump(lines);
            for (const Size &size : format == k1080p50 ? sweep : sizes) {
                SCOPED_TRACE(testing::Message() << std::hex << format << std::dec << (alt ? " alt " : " ") << size.w
                                                << "x" << size.h);
                Plane p;
                const PlacedTexts texts = drawIpTimingPage(
                    layoutFor(alt ? DT_IP_TIMING_ALT : DT_IP_TIMING, 0, size.w, size.h, 1920, 1080), b, kFrame, alt, &p);
                ASSERT_EQ(p.width, size.w);
                const std::vector<std::string> written = expectWrittenWhole(p, texts, lines, size.allLines);
                // The graphs' labels: the interval axis's end and the TRS
                // mark, or the buffer graphs' titles.
                const auto labelled = [&](const std::string &label) {
                    return std::any_of(written.begin(), written.end(), [&](const std::string &t) {
                        return t == label || t.rfind(label + ",", 0) == 0;
                    });
                };
                if (size.allLines) {
                    EXPECT_TRUE(labelled(alt ? ">20" : "CINST"));
                    EXPECT_TRUE(labelled(alt ? "TRS" : "VRX"));
                }
            }
        }
    }
}

// The other text pages too write every line whole at the window's panel
// sizes, broken where a panel is too narrow.
TEST_F(FelmarPages, TextPagesWriteEveryLineWholeWithinThePanel)
{
    setUpIp(0x20000);
    run(2);
    const BoardFacts b = facts();
    const std::vector<AncPacket> anc = testPackets(b.raster, 0, 0);
    const struct {
        const char *name;
        PageLines lines;
    } pages[] = {{"status", statusLines(b, anc)}, {"stream", streamLines(b, 0)}, {"anc", ancLines(anc)}};
    for (const auto &page : pages)
        for (const auto &size : kWindowPanelSizes) {
            SCOPED_TRACE(testing::Message() << page.name << " " << size[0] << "x" << size[1]);
            Plane p;
            startPage(&p, size[0], size[1]);
            expectWrittenWhole(p, drawTextPage(&p, page.lines), page.lines, true);
        }
}

// Without a signal the status page says so in red and counts the time
// since the signal went, on the board's clock.
TEST_F(FelmarPages, StatusPageCountsTheTimeWithoutASignal)
{
    show(DT_STATUS);
    run(5);
    pontelSimSetTime(kStartMs + 10000);
    felmarSimSettle();
    felmarSimSetInputFormat(FELMAR_SIM_NO_SIGNAL);
    felmarSimSettle();
    pontelSimSetTime(kStartMs + 10000 + 83400);
    felmarSimSettle();
    const PageLines lines = statusLines(facts(), {});
    SCOPED_TRACE(dump(lines));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1].text, "NO SIGNAL");
    EXPECT_EQ(lines[1].rgb, pagecolour::kBad);
    EXPECT_EQ(lines[2].text, "LOST 00:01:23.4 AGO");

    // The panel's image follows the clock, though the picture is frozen black.
    const Plane before = image();
    pontelSimSetTime(kStartMs + 10000 + 95000);
    felmarSimSettle();
    const Plane after = image();
    EXPECT_NE(before.data, after.data);
    size_t red = 0;
    for (int i = 0; i < after.width * after.height; ++i)
        red += after.bgraData()[i] == (0xFF000000u | pagecolour::kBad);
    EXPECT_GT(red, 100u) << "NO SIGNAL in red";
}

// A file as the board's input: the status page gives its size and shape,
// how it was put on the raster, the conversion it took, the colour the
// board shows in (the set-up's Primaries and Transfer) and the tags that
// name another; made by ffmpeg, read through the board's own file input.
TEST_F(FelmarPages, StatusPageDescribesAFilesPicture)
{
    const std::string dir = felmartest::testFolder();
    const struct {
        const char *name, *make; // the file and ffmpeg's options after the source
        std::vector<std::string> shown, absent;
    } files[] = {
        {"sd.mkv", "-vf setsar=16/15 -pix_fmt yuv422p -c:v utvideo -colorspace bt470bg -color_primaries bt470bg",
         {"FILE PICTURE: 720x576 SAR 16:15", "SCALED TO 1440x1080 IN BLACK BARS", "BT.601 FILE ON A BT.709 RASTER",
          "PRIMARIES: BT.709  TRANSFER: SDR", "FILE TAGGED BT.601, SHOWN AS BT.709"},
         {"FULL-RANGE", "TAGGED SDR"}},
        {"pq.mkv", "-pix_fmt yuv422p10le -c:v ffv1 -colorspace bt2020nc -color_primaries bt2020 -color_trc smpte2084",
         {"FILE PICTURE: 1920x1080", "PRIMARIES: BT.709  TRANSFER: SDR", "FILE TAGGED BT.2020, SHOWN AS BT.709",
          "FILE TAGGED PQ, SHOWN AS SDR"},
         {"SCALED", "PLACED", "RASTER"}},
        {"near.mkv", "-pix_fmt yuv422p -c:v ffv1 -colorspace bt709 -color_range pc",
         {"FILE PICTURE: 1918x1078", "PLACED 1:1 IN A BLACK BORDER", "FULL-RANGE FILE ON A STUDIO RASTER"},
         {"SCALED", "FILE ON A BT"}},
    };
    const char *sizes[] = {"720x576", "1920x1080", "1918x1078"};
    for (size_t i = 0; i < std::size(files); ++i) {
        const auto &f = files[i];
        SCOPED_TRACE(f.name);
        const std::string file = dir + "/" + f.name;
        ASSERT_TRUE(felmartest::ffmpeg("-f lavfi -i testsrc2=s=" + std::string(sizes[i]) + ":r=25 -frames:v 2 " + f.make +
                                       " \"" + file + "\""));
        const std::string input = "file:" + file;
        kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>(input.c_str()), nullptr,
                         KVCFG_WRITE);
        avClose(&handle);
        felmarSimReset();
        handle = avOpen(1, 0xFFFF, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
        ASSERT_NE(handle, 0u);
        const PageLines lines = statusLines(fileFacts(), {});
        for (const std::string &text : f.shown)
            EXPECT_TRUE(hasLine(lines, text)) << text << " in\n" << dump(lines);
        for (const std::string &text : f.absent)
            EXPECT_FALSE(hasText(lines, text)) << text << " in\n" << dump(lines);
    }
    // The colour in use is what the board is set to: set to BT.2020 and PQ,
    // the PQ file's tags agree with it.
    MEDIACMD colour = mediaCmdValue(MCMD_SET_VALUE, MCV_COLOR_SPACE, MCMD_MASK_FULL);
    colour.value = 16;
    colour.value2 = 1;
    ASSERT_GE(avSetMode(&handle, &colour), 0);
    const std::string pq = "file:" + dir + "/pq.mkv";
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>(pq.c_str()), nullptr, KVCFG_WRITE);
    avClose(&handle);
    felmarSimReset();
    handle = avOpen(1, 0xFFFF, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
    ASSERT_NE(handle, 0u);
    ASSERT_GE(avSetMode(&handle, &colour), 0);
    const PageLines lines = statusLines(fileFacts(), {});
    EXPECT_TRUE(hasLine(lines, "PRIMARIES: BT.2020  TRANSFER: PQ")) << dump(lines);
    EXPECT_FALSE(hasText(lines, "FILE TAGGED")) << dump(lines);
}

// The gaps a media file's lagging decoder leaves in its sound are counted on
// the status page, one for each frame whose sound did not come; none, no
// line. The board plays the file while its decoder is held back.
TEST_F(FelmarPages, StatusPageCountsTheSoundGapsOfAFileInput)
{
    const std::string dir = felmartest::testFolder();
    const std::string file = dir + "/tone.nut";
    ASSERT_TRUE(felmartest::ffmpeg("-f lavfi -i testsrc=s=320x180:r=25:d=10 -f lavfi -i sine=f=1000:r=48000:d=10 "
                                   "-c:v mpeg4 -q:v 4 -c:a pcm_s16le \"" + file + "\""));
    felmartest::HeldDecoder decoder;
    decoder.stallBefore(25);
    const std::string input = "file:" + file;
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>(input.c_str()), nullptr, 1);
    auto gaps = [&]() -> long long {
        const PageLines lines = statusLines(facts(), {});
        long long count = 0;
        for (const PageLine &l : lines)
            if (std::sscanf(l.text.c_str(), "SOUND GAPS: %lld, FILE DECODES LATE", &count) == 1)
                return count;
        return 0;
    };
    // The board at 59.94 frames a second, each frame's sound decoded before
    // the frame, until the decoder stands at its stop.
    run(1); // opens the file
    for (uint32_t frames = 1; !decoder.stalled() && frames < 600; ++frames) {
        ASSERT_TRUE(decoder.waitFor(0, uint64_t(frames + 2) * 48000 * 1001 / 60000));
        run(1);
        ASSERT_EQ(gaps(), 0) << "no line while the decoder keeps up, frame " << frames;
    }
    ASSERT_TRUE(decoder.stalled());
    // The sound the decoder handed on before its stop runs out within a
    // second; from then on every frame is one gap.
    long long before = 0;
    for (int k = 0; k < 60 && !before; ++k) {
        run(1);
        before = gaps();
    }
    ASSERT_GT(before, 0) << dump(statusLines(facts(), {}));
    run(10);
    EXPECT_EQ(gaps(), before + 10);
    EXPECT_TRUE(hasLine(statusLines(facts(), {}), "SOUND GAPS: " + std::to_string(before + 10) + ", FILE DECODES LATE"));
}

// A file input that cannot be played (text named .mp4, a picture larger
// than the board takes) leaves no pattern in its place: the board answers
// no input signal, its scopes trace nothing, its sound is silence, and the
// status page names the file and the reason, until another input is chosen.
TEST_F(FelmarPages, AFileInputThatCannotPlayIsNoSignalWithItsReason)
{
    const std::string dir = felmartest::testFolder();
    const std::string text = dir + "/notes.mp4", huge = dir + "/huge.png";
    FILE *f = std::fopen(text.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("not a movie\n", f);
    std::fclose(f);
    ASSERT_TRUE(felmartest::blackPng(huge, 16384, 16000));
    ASSERT_EQ(felmartest::probedSize(huge), "16384x16000");
    show(DT_WAVE);
    const struct {
        std::string path;
        const char *reason;
    } files[] = {{text, "format"}, {huge, "16384x16000 pixels, more than 8192x8192"}};
    for (const auto &file : files) {
        SCOPED_TRACE(file.path);
        run(2);
        ASSERT_GT(traced(), 100u) << "the bars trace";
        const std::string input = "file:" + file.path;
        kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>(input.c_str()), nullptr, 1);
        run(3);
        MEDIACMD format = mediaCmdValue(MCMD_GET_VALUE, MCV_INPUT_SIGNAL, MCMD_MASK_VALUE);
        ASSERT_GT(avSetMode(&handle, &format), 0);
        EXPECT_EQ(format.value, -1);
        EXPECT_EQ(traced(), 0u) << "no trace of a pattern nobody chose";
        run(30);
        EXPECT_EQ(audio::readings().rms[0], 0) << "no tone";
        const PageLines lines = statusLines(facts(), {});
        SCOPED_TRACE(dump(lines));
        EXPECT_TRUE(hasLine(lines, "NO SIGNAL"));
        EXPECT_TRUE(hasLine(lines, "INPUT NOT PLAYABLE"));
        std::string said = dump(lines); // the reason wraps over lines
        std::replace(said.begin(), said.end(), '\n', ' ');
        EXPECT_NE(said.find(file.reason), std::string::npos) << "the reason";
        EXPECT_TRUE(hasLine(lines, input));

        kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>("bars75"), nullptr, 1);
        run(3);
        format = mediaCmdValue(MCMD_GET_VALUE, MCV_INPUT_SIGNAL, MCMD_MASK_VALUE);
        ASSERT_GT(avSetMode(&handle, &format), 0);
        EXPECT_NE(format.value, -1);
        EXPECT_FALSE(hasText(statusLines(facts(), {}), "NOT PLAYABLE"));
    }
}

// One row per packet type with its registered name, line, count and
// checksum; unknown types say so.
TEST(FelmarAncPage, NamesEachPacketTypeFromTheRegistry)
{
    VIDSIGNALRASTER r{};
    ASSERT_EQ(vidSignalFormatRaster(0x2380B232, &r), 0);
    std::vector<AncPacket> packets = testPackets(r, 10, 90000);
    packets.push_back(packets[1]); // a second AFD packet on the same line
    packets.push_back({0x51, 0x51, 12, {1, 2, 3}});
    const PageLines lines = ancLines(packets);
    SCOPED_TRACE(dump(lines));
    ASSERT_EQ(lines.size(), 7u) << "title, heading, four types, total";
    EXPECT_TRUE(hasText(lines, " 41  05  AFD and Bar Data"));
    EXPECT_TRUE(hasText(lines, " 61  01  CEA-708 CDP"));
    EXPECT_TRUE(hasText(lines, " 60  60  Ancillary Time Code"));
    EXPECT_TRUE(hasText(lines, " 51  51  UNREGISTERED"));
    for (const PageLine &l : lines)
        if (l.text.find("AFD and Bar Data") != std::string::npos) {
            EXPECT_NE(l.text.find(std::to_string(packets[1].line) + "      2 "), std::string::npos) << "two per frame";
        }
    // The checksum word of the unknown packet: nine-bit sum of its words
    // with their parity bits, bit 9 the inverse of bit 8.
    // 0x51 (odd parity: 0x251) twice, DC 3 (0x203), 1 (0x101), 2 (0x102), 3 (0x203).
    const uint32_t sum = (0x251 + 0x251 + 0x203 + 0x101 + 0x102 + 0x203) & 0x1FF;
    const uint32_t word = sum | ((~sum >> 8) & 1) << 9;
    EXPECT_TRUE(hasText(lines, formatText("%03X OK", word)));
    EXPECT_TRUE(hasLine(ancLines({}), "NO ANCILLARY PACKETS"));
}

// While the script answers the ancillary data with a file's words, the
// pages say so instead of listing packets the board no longer answers.
TEST_F(FelmarPages, AncFromAFileIsNamedNotListed)
{
    const std::string words = std::string(std::getenv("HOME")) + "/captions.anc";
    const std::string script = "100:anc=" + words + ",0x20000,0";
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Script", const_cast<char *>(script.c_str()), nullptr,
                     KVCFG_WRITE);
    run(1);
    const std::vector<AncPacket> built = {{0x61, 0x01, 9, {1, 2}}};
    EXPECT_TRUE(hasText(ancLines(built, facts().ancFile), "CEA-708 CDP"));
    pontelSimSetTime(kStartMs + 200);
    run(1);
    const BoardFacts b = facts();
    const PageLines lines = ancLines(built, b.ancFile);
    SCOPED_TRACE(dump(lines));
    EXPECT_TRUE(hasLine(lines, "ANCILLARY DATA FROM A FILE:"));
    EXPECT_TRUE(hasText(lines, "captions.anc"));
    EXPECT_FALSE(hasText(lines, "CEA-708"));
    EXPECT_TRUE(hasLine(statusLines(b, built), "ANC: WORDS FROM A FILE"));
}

// The flow model: a 1080p50 flow's packet count and rate from the format,
// the narrow sender's bounds and the peaks its line bursts make, TRoffset
// and RTP timestamps that follow the frame, the same figures for the same
// frame.
TEST(FelmarIpTiming, FollowsTheFlowsFormat)
{
    VIDSIGNALRASTER r{};
    ASSERT_EQ(vidSignalFormatRaster(k1080p50, &r), 0);
    const IpTiming t = ipTimingOf(r, 100);
    EXPECT_EQ(t.packetsPerLine, 4) << "4800 bytes a line in 1200-byte payloads";
    EXPECT_EQ(t.packets, 4320);
    EXPECT_DOUBLE_EQ(t.packetRate, 216000);
    EXPECT_EQ(t.cMax, 5);
    EXPECT_EQ(t.vrxFull, 8);
    EXPECT_EQ(t.cinstPeak, 4) << "a line's four packets at once";
    EXPECT_EQ(t.vrxPeak, 3);
    EXPECT_NEAR(t.trOffsetDefault * 1e6, 20000.0 * 43 / 1125, 0.01);
    EXPECT_GE(t.pathDelay, 32e-6);
    EXPECT_LE(t.pathDelay, 48e-6);
    EXPECT_EQ(t.drops, 0u);
    const IpTiming again = ipTimingOf(r, 100);
    EXPECT_EQ(again.cinst, t.cinst);
    EXPECT_EQ(again.rtpTimestamp, t.rtpTimestamp);
    EXPECT_EQ(uint32_t(ipTimingOf(r, 101).rtpTimestamp - t.rtpTimestamp), 1800u) << "90 kHz at 50 frames";
    EXPECT_NE(ipTimingOf(r, 175).trOffset, t.trOffset) << "the path delay wanders";

    // 59.94 frames: 1501.5 ticks a frame, so steps of 1501 and 1502.
    ASSERT_EQ(vidSignalFormatRaster(0x2380B23B, &r), 0);
    const uint32_t a = ipTimingOf(r, 1).rtpTimestamp, b = ipTimingOf(r, 2).rtpTimestamp, c = ipTimingOf(r, 3).rtpTimestamp;
    EXPECT_EQ(uint32_t(c - a), 3003u);
    EXPECT_TRUE(uint32_t(b - a) == 1501u || uint32_t(b - a) == 1502u);
}

// The IP pages read the flows of the IP set-up; without an IP board they say
// there is no IP input.
TEST_F(FelmarPages, IpPagesShowTheFlowsOfTheSetUp)
{
    felmarSimSetInputFormat(k1080p50);
    run(1);
    for (bool alt : {false, true})
        EXPECT_TRUE(hasLine(ipTimingLines(facts(), 0, alt), "NO IP INPUT"));
    EXPECT_TRUE(hasLine(streamLines(facts(), 0), "NO IP INPUT"));

    setUpIp(0x20000);
    run(1);
    const BoardFacts b = facts();
    const PageLines stream = streamLines(b, 0);
    SCOPED_TRACE(dump(stream));
    EXPECT_TRUE(hasLine(stream, "VIDEO  SRC 192.168.10.50:5005  DST 239.10.0.1:5004"));
    EXPECT_TRUE(hasLine(stream, "AUDIO 1  SRC 192.168.10.50:5007  DST 239.10.1.1:5006"));
    EXPECT_TRUE(hasLine(stream, "AUDIO 2  SRC 192.168.10.50:5009  DST 239.10.1.2:5008"));
    EXPECT_TRUE(hasLine(stream, "ANC  SRC 192.168.10.50:5011  DST 239.10.2.1:5010"));
    EXPECT_TRUE(hasText(stream, "PT 100  RAW 1080p 50"));
    EXPECT_TRUE(hasText(stream, "PT 96  L24/48000/2"));
    EXPECT_TRUE(hasLine(stream, "  216000 PKT/S  LOST 0  OUT OF ORDER 0"));
    EXPECT_TRUE(hasLine(stream, "CLOCK H/W SMPTE 2059/PTP  DOMAIN 127"));
    EXPECT_TRUE(hasText(stream, "LOCKED"));

    const PageLines timing = ipTimingLines(b, 0, false);
    SCOPED_TRACE(dump(timing));
    EXPECT_TRUE(hasLine(timing, "CINST PEAK 4  CMAX 5  PASS"));
    EXPECT_TRUE(hasLine(timing, "VRX PEAK 3  VRXFULL 8  PASS"));
    EXPECT_TRUE(hasText(timing, "PACKETS 4320/FRAME  216000 PKT/S"));
    EXPECT_FALSE(hasText(ipTimingLines(b, 0, true), "CINST")) << "the other view";

    // Under each title, on the panel, that the figures are the model's.
    const std::string simulated = "SIMULATED SENDER: MODEL FIGURES, NOT MEASURED";
    for (const PageLines &page : {stream, timing, ipTimingLines(b, 0, true)}) {
        ASSERT_GE(page.size(), 2u);
        EXPECT_EQ(page[1].text, simulated) << page[0].text;
    }
    for (const int32_t type : {DT_STREAM_INFO, DT_IP_TIMING, DT_IP_TIMING_ALT})
        for (const auto &[w, h] : {std::pair{427, 240}, std::pair{960, 540}}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " at " << w << "x" << h);
            show(type, w, h);
            run(1);
            const Plane p = image();
            // The notice's glyphs in its own colour, nothing else on these
            // pages being drawn in it while the flows run.
            size_t notice = 0;
            for (int i = 0; i < p.width * p.height; ++i)
                notice += p.bgraData()[i] == (0xFF000000u | pagecolour::kWarn);
            EXPECT_GT(notice, simulated.size() * 6) << "the notice on the panel";
        }

    // Signal lost: the pages say so.
    felmarSimSetInputFormat(FELMAR_SIM_NO_SIGNAL);
    run(1);
    EXPECT_TRUE(hasLine(ipTimingLines(facts(), 1, false), "NO SIGNAL ON THE VIDEO FLOW"));
}

} // namespace
