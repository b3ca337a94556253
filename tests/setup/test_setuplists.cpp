// The set-up window's lists, switch table, device walk and region clamps as
// pure functions of the board layer's answers.
#include "setuplists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace setuplists;

namespace {

// Copies the entry texts into std::string so that EXPECT_EQ compares characters and prints both
// lists on a failure; the entries hold C strings, which would be compared by address.
std::vector<std::string> texts(const List &l)
{
    std::vector<std::string> out;
    for (const Entry &e : l.entries)
        out.push_back(e.text);
    return out;
}

std::string currentText(const List &l)
{
    return l.current < 0 ? std::string("<none>") : std::string(l.entries[size_t(l.current)].text);
}

} // namespace

TEST(SetupLists, VideoInputsCarryTheirCodesAndPickTheBoardsInput)
{
    // The first three masks say what the board offers and current is the code it reports. count is
    // the full length of the list, including "No video Input" where that entry was added.
    struct Case {
        uint32_t inputMask, alphaMask, twelveGMask, current;
        const char *expectedCurrent;
        uint32_t chosen;
        size_t count;
    };
    // A code holds the input in its low 28 bits, the alpha source in the next three and the 12G
    // flag in the top bit. So 0x20000100 is input 0x100 with alpha source 2, and 0x91000000 is
    // input 0x1000000 with alpha source 1 and 12G set. The last row reports input 0x4000, which
    // its mask 0x100 does not offer, so the list falls back to the added entry.
    const Case cases[] = {
        // Input 0x100 with alpha source 2: the alpha entry of the primary link.
        {0x100, 0x6, 0, 0x20000100, "Serial Digital + Alpha (4:2:2:4)", 0x100, 3},
        {0x100, 0x6, 0, 0x10000100, "Serial Digital Single Link (4:2:2)", 0x100, 3},
        // The 2SI entry needs the 12G bit and the 12G mask.
        {0x1000000, 0, 0x1, 0x91000000, "SDI Quad Link 4k Y'CbCr 2SI", 0x1000000, 2},
        {0x2000000, 0, 0x1, 0xC2000000, "SDI Quad Link 4k RGB 2SI", 0x2000000, 2},
        // No entry carries all ones: "No video Input" is added and chosen.
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, "No video Input", 0x10000000, 31},
        {0x100, 0x1, 0, 0x10004000, "No video Input", 0x10000000, 2},
    };
    // The reported code is printed in hexadecimal on a failure, which is how the rows above are
    // written and found.
    for (const Case &c : cases) {
        const List l = videoInputs(c.inputMask, c.alphaMask, c.twelveGMask, c.current);
        EXPECT_EQ(currentText(l), c.expectedCurrent) << std::hex << c.current;
        EXPECT_EQ(l.chosen, c.chosen) << std::hex << c.current;
        EXPECT_EQ(l.entries.size(), c.count) << std::hex << c.current;
    }
}

TEST(SetupLists, SecondaryLinkAlphaEntriesCarryTheSecondaryBit)
{
    // Mask 0x4100 offers both 0x100 and 0x4000, and alpha mask 0x6 adds sources 2 and 4 to each,
    // which makes three entries per link. The current code 0 matches none of the six, so "No video
    // Input" follows as the seventh.
    const List l = videoInputs(0x4100, 0x6, 0, 0);
    const std::vector<std::string> expected{"Serial Digital Single Link (4:2:2)",
                                            "Serial Digital + Alpha (4:2:2:4)",
                                            "Serial Digital Dual Link (4:4:4:4)",
                                            "Secondary Serial Digital",
                                            "Secondary Serial Digital + Alpha",
                                            "Secondary Serial Digital Dual Link",
                                            "No video Input"};
    EXPECT_EQ(texts(l), expected);
    // The value is the alpha source shifted up by 28 bits and joined with the link's input: 2
    // gives 0x20004000 and 4 gives 0x40004000.
    EXPECT_EQ(l.entries[4].value, 0x20004000u);
    EXPECT_EQ(l.entries[5].value, 0x40004000u);
    EXPECT_EQ(l.entries[1].value, 0x20000100u);
    // Choosing a secondary alpha entry selects the secondary link.
    const InputParts p = splitInputCode(0x20004000);
    EXPECT_EQ(p.input, 0x4000u);
    EXPECT_EQ(p.alphaSource, 2u);
    EXPECT_EQ(p.twelveG, 0u);
}

TEST(SetupLists, InputCodeSplitsIntoInputAlphaAnd12G)
{
    // The top digit 0xC is 8 + 4: the 8 is the 12G flag and the 4 is the alpha source. The
    // remaining bits, 0x2000000, are the input.
    const InputParts p = splitInputCode(0xC2000000);
    EXPECT_EQ(p.input, 0x2000000u);
    EXPECT_EQ(p.alphaSource, 4u);
    EXPECT_EQ(p.twelveG, 1u);
}

TEST(SetupLists, VideoFormatsListFamiliesInMaskOrderAndPickTheFirstDuplicate)
{
    const List all = videoFormats(0xFFFFFFFF, 0x2380B23C);
    // The size is asserted, not just expected, because the fixed indexes below would read past the
    // end of a shorter list.
    ASSERT_EQ(all.entries.size(), 85u);
    EXPECT_EQ(currentText(all), "1080P 60fps (1920)");
    EXPECT_EQ(currentText(videoFormats(0xFFFFFFFF, 0x2380B230)), "1080P 48fps (1920)");
    EXPECT_EQ(all.entries[0].value, 0x1120421Du);
    EXPECT_EQ(all.entries[1].value, 0x11A04219u);
    // The 720 family follows the whole 1080 group.
    EXPECT_STREQ(all.entries[29].text, "720P 50fps (1280)");
    EXPECT_EQ(all.entries[29].value, 0x22109032u);
    EXPECT_EQ(all.entries.back().value, 0x2650B83Cu);
    // Unknown format: the first entry stays current.
    EXPECT_EQ(currentText(videoFormats(0xFFFFFFFF, 0x12345678)), "NTSC CCIR-601");
    // An unknown format selects index 0 only if there is an entry to select. With an empty mask
    // the list is empty and current must be -1, which callers have to test before indexing.
    EXPECT_EQ(videoFormats(0x10, 0x12345678).current, 0);
    EXPECT_EQ(videoFormats(0, 0).current, -1);
}

TEST(SetupLists, TwelveGTypes)
{
    EXPECT_EQ(texts(twelveGTypes(0, 0)), std::vector<std::string>{"Square division (SQD)"});
    EXPECT_EQ(currentText(twelveGTypes(1, 1)), "Two sample interleave (2SI)");
    // An answer of all ones has bit 0 set, yet it must not be taken for the 2SI value 1; it
    // selects SQD, the entry that is listed even for a zero mask.
    EXPECT_EQ(currentText(twelveGTypes(0xFFFFFFFF, 0xFFFFFFFF)), "Square division (SQD)");
}

TEST(SetupLists, ColourFormatOfTheAnswer)
{
    struct Case {
        uint32_t compression, extra1, bitDepth, expected;
    };
    // Compression 0x1000000 is shared by two formats and the bit depth tells them apart: depth 10
    // becomes the list code 0x2000, depth 8 keeps 0x1000000. For 0x80000000 and for all ones the
    // code is taken from extra1 instead. The other rows pass through unchanged.
    const Case cases[] = {
        {0x1000000, 0, 10, 0x2000}, {0x1000000, 0, 8, 0x1000000}, {0x40000, 0, 0, 0x40000},
        {0x2000, 0, 0, 0x2000},     {0x80000000, 0x800000, 0, 0x800000},
        {0xFFFFFFFF, 0x7FFFFFFF, 0, 0x7FFFFFFF},
    };
    for (const Case &c : cases)
        EXPECT_EQ(currentColourFormat(c.compression, c.extra1, c.bitDepth), c.expected) << std::hex << c.compression;
    // This tells a caller whether the depth matters at all: it does for the shared code 0x1000000,
    // and does not for 0x2000, which already names one format.
    EXPECT_TRUE(colourFormatNeedsBitDepth(0x1000000));
    EXPECT_FALSE(colourFormatNeedsBitDepth(0x2000));

    const List l = colourFormats(0xFFFFFFFF, 0x7FFFFFFF);
    EXPECT_EQ(l.entries.size(), 6u);
    // The code 0x7FFFFFFF, which the all-ones answer above yields, is shown as 8 bit YCbCr, so a
    // board that gives no usable answer still has a current entry.
    EXPECT_EQ(currentText(l), "YCbCr 4:2:2 8 Bit");
    EXPECT_EQ(currentText(colourFormats(0xFFFFFFFF, 0x40000)), "RGB 4:4:4 12 Bit");
}

TEST(SetupLists, ColourChoiceSendsBitDepthAndCompression)
{
    struct Case {
        uint32_t code, depth, compression;
    };
    // This is the way back from list code to board values. Code 0x2000 is sent as depth 10 with
    // compression 0x1000000, the same pair that currentColourFormat turns into 0x2000, so a choice
    // reads back as itself. The unknown code 0x7 falls back to 8 bit YCbCr.
    const Case cases[] = {
        {0x20, 24, 0x20},          {0x4000, 24, 0x4000},         {0x2000, 10, 0x1000000},
        {0x40000, 36, 0x40000},    {0x4000000, 36, 0x4000000},   {0x100000, 32, 0x100000},
        {0x200000, 32, 0x200000},  {0x400000, 32, 0x400000},     {0x800000, 32, 0x800000},
        {0x40000000, 30, 0x40000000}, {0x80000000, 8, 0x80000000}, {0x1000000, 8, 0x1000000},
        {0x7, 8, 0x1000000},
    };
    for (const Case &c : cases) {
        const ColourChoice choice = colourChoice(c.code);
        EXPECT_EQ(choice.bitDepth, c.depth) << std::hex << c.code;
        EXPECT_EQ(choice.compression, c.compression) << std::hex << c.code;
    }
}

TEST(SetupLists, FixedListsChooseByValueOrNone)
{
    struct Case {
        List list;
        const char *expected;
    };
    // The lists differ in what an unknown value does. Primaries, transfers, scan types and audio
    // scales select nothing, while captions fall back to "Disable" and outputs to "Composite". A
    // change to one fallback should not be carried over to the others.
    const Case cases[] = {
        {primaries(16), "BT 2020 - SMPTE Range"},
        {primaries(0x40000008), "Rec 709 - Full RGB"},
        {primaries(0xFFFFFFFF), "<none>"},
        {transfers(0x4000), "HLG"},
        {transfers(0xFFFFFFFF), "<none>"},
        {scanTypes(512, 0x300), "Segmented (PsF)"},
        {scanTypes(0xFFFFFFFF, 0xFFFFFFFF), "<none>"},
        {captions(0x2000), "OP-47"},
        {captions(0x1004), "Service2 (708)"},
        {captions(77), "Disable"},
        {audioScales(256), "LUFS -23 EBU 9"},
        {audioScales(257), "<none>"},
        {outputs(256), "SDI Output Only"},
        {outputs(2), "Composite"},
        {outputs(64), "Component YUV SMPTE"},
        {outputs(0xFFFFFFFF), "Composite"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(currentText(c.list), c.expected) << c.expected;
    EXPECT_EQ(scanTypes(0, 0x100).entries.size(), 2u);
    // The current output also decides which entries exist: 256 leaves the SDI entry alone in the
    // list, while 2 brings up the group of five analogue outputs.
    EXPECT_EQ(outputs(256).entries.size(), 1u);
    EXPECT_EQ(outputs(2).entries.size(), 5u);
    EXPECT_EQ(primaries(0).entries.size(), 9u);
}

TEST(SetupLists, ConversionsAndPictureModes)
{
    // All ones stands for a board without an answer. It must not be read as a mask with every
    // conversion on offer, so a single placeholder entry is expected.
    EXPECT_EQ(texts(conversions(0xFFFFFFFF, 0xFFFFFFFF)), std::vector<std::string>{"No Monitor Setup"});
    const List c = conversions(8, 0x7F);
    EXPECT_EQ(c.entries.size(), 7u);
    EXPECT_EQ(currentText(c), "to HD 1080");
    // The value 3 is not a single bit of the mask 0x7F, and it is shown as "Direct" rather than
    // leaving the list without a current entry.
    EXPECT_EQ(currentText(conversions(3, 0x7F)), "Direct");

    struct Case {
        uint32_t conversion, source, mode, mask;
        const char *expected;
        uint32_t chosen;
        size_t count;
    };
    // With a conversion that has modes, the length follows the mask: 0xF gives four entries, 0x1F
    // five and 0x6 two. For conversion 64 the mode is unknown, so an entry is shown as current
    // while chosen keeps the raw 0xFFFFFFFF. Conversion 2 with an empty mask ends like an unknown
    // conversion: one placeholder entry and chosen 1.
    const Case cases[] = {
        {1, 0, 5, 0xFF, "No Conversion", 0, 1},
        {2, 311, 4, 0xF, "Down Convert Anamorphic", 4, 4},
        {8, 310, 8, 0x1F, "Up Convert Letterbox", 8, 5},
        {64, 310, 0xFFFFFFFF, 0x6, "Up Convert Pillarbox", 0xFFFFFFFF, 2},
        {3, 0, 0, 0, "No Up/Down Converter", 1, 1},
        {0xFFFFFFFF, 0, 0, 0, "No Up/Down Converter", 1, 1},
        {2, 311, 1, 0, "No Up/Down Converter", 1, 1},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(pictureModeSource(k.conversion), k.source) << k.conversion;
        const List l = pictureModes(k.conversion, k.mode, k.mask);
        EXPECT_EQ(currentText(l), k.expected) << k.conversion;
        EXPECT_EQ(l.chosen, k.chosen) << k.conversion;
        EXPECT_EQ(l.entries.size(), k.count) << k.conversion;
    }
}

TEST(SetupLists, AudioInputs)
{
    // Mask 0x1401 has the bits 0x1000, 0x400 and 0x1, giving three inputs, and "No Audio Input"
    // closes the list. The current value 1024 is 0x400.
    const List l = audioInputs(1024, 0x1401);
    const std::vector<std::string> expected{"Unbalanced -10db (RCA)", "Embedded SDI or HDMI", "Embedded HDMI",
                                            "No Audio Input"};
    EXPECT_EQ(texts(l), expected);
    EXPECT_EQ(currentText(l), "Embedded SDI or HDMI");
    // The entries keep the list's own order, not that of the bits: "Embedded HDMI" (0x1000) stands
    // before "Silence" (0x40).
    const List silence = audioInputs(64, 0x1040);
    EXPECT_EQ(texts(silence), (std::vector<std::string>{"Embedded HDMI", "Silence", "No Audio Input"}));
    const List none = audioInputs(0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(texts(none), std::vector<std::string>{"No Audio Input"});
    EXPECT_EQ(none.chosen, 0u);
    // Input 2 is not in mask 0x1, so nothing is selected. This differs from the all-ones answer,
    // which selects "No Audio Input".
    EXPECT_EQ(audioInputs(2, 0x1).current, -1);
}

TEST(SetupLists, DeviceNamesStayInsideTheBlock)
{
    // The literal is six bytes long, as the compiler adds a zero after the C. That makes sizeof
    // packed a fully terminated block, and 5 the same block with its last terminator cut off.
    const char packed[] = "A\0B\0C";
    struct Case {
        const char *text;
        size_t bytes;
        int32_t first, last;
        std::vector<std::string> names;
        std::vector<uint32_t> numbers;
    };
    // Names are read from the start of the block whatever first is; first only sets the number of
    // the first name, and last is exclusive. Range 2 to 4 therefore gives "A" as 2 and "B" as 3. A
    // range longer than the block stops with the names, and a reversed range, a negative first or
    // an empty block gives no devices.
    const Case cases[] = {
        {packed, sizeof packed, 2, 4, {"A", "B"}, {2, 3}},
        {packed, sizeof packed, 0, 10, {"A", "B", "C"}, {0, 1, 2}},
        // An unterminated last name ends at the block's end.
        {packed, 5, 0, 3, {"A", "B", "C"}, {0, 1, 2}},
        {packed, 3, 0, 3, {"A", "B"}, {0, 1}},
        {packed, sizeof packed, 5, 4, {}, {}},
        {packed, sizeof packed, -3, 4, {}, {}},
        {packed, 0, 0, 4, {}, {}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> names;
        std::vector<uint32_t> numbers;
        for (const Device &d : deviceNames(c.text, c.bytes, c.first, c.last)) {
            // The name is built from pointer and length because it points at text that may have no
            // zero byte behind it.
            names.emplace_back(d.name, d.length);
            numbers.push_back(d.number);
        }
        EXPECT_EQ(names, c.names) << c.bytes << " " << c.first << "-" << c.last;
        EXPECT_EQ(numbers, c.numbers);
    }
    // A whole block with no zero byte reads as one name of its full size.
    std::vector<char> full(4112, 'x');
    const auto one = deviceNames(full.data(), full.size(), 0, 100);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].length, 4112u);
}

TEST(SetupLists, DefaultDevices)
{
    const List l = defaultDevices(6);
    ASSERT_EQ(l.entries.size(), 10u);
    EXPECT_STREQ(l.entries[6].text, "Seventh Device/Screen");
    EXPECT_EQ(l.entries[6].value, 6u);
    EXPECT_EQ(l.entries[9].value, 9u);
    EXPECT_EQ(l.current, 6);
    // Device numbers outside 0 to 9 select the first entry instead of indexing past the ten that
    // exist.
    EXPECT_EQ(defaultDevices(-1).current, 0);
    EXPECT_EQ(defaultDevices(42).current, 0);
}

TEST(SetupLists, BackEndSwitchesPerBoardType)
{
    // Builds the expected flags: every switch 1 except switch 14 and the ones listed. A zero marks
    // the back end left enabled for that board type, and 14 is cleared for all but the boards set
    // out separately below.
    auto ones = [](std::initializer_list<size_t> zeros) {
        BackEndSwitches f;
        f.fill(1);
        f[14] = 0;
        for (size_t i : zeros)
            f[i] = 0;
        return f;
    };
    // Board 3 is the one row in which switch 14 stays at 1 along with all the others.
    BackEndSwitches three;
    three.fill(1);
    struct Case {
        uint32_t board;
        BackEndSwitches flags;
    };
    // Board type and switch index do not run in step: board 10 clears switch 10, but 11 clears 9
    // and 12 clears 11. Types without a switch of their own, such as 8, 25 or an unknown number,
    // clear only 14. Board 0 expects every flag at zero.
    const Case cases[] = {
        {0, BackEndSwitches{}},
        {1, ones({8})},
        {2, ones({0})},
        {3, three},
        {4, ones({3})},
        {5, ones({4})},
        {6, ones({5})},
        {7, ones({6})},
        {8, ones({})},
        {10, ones({10})},
        {11, ones({9})},
        {12, ones({11})},
        {13, ones({})},
        {17, ones({})},
        {18, ones({13})},
        {19, ones({15})},
        {20, ones({16})},
        {21, ones({17})},
        {22, ones({18})},
        {23, ones({19})},
        {24, ones({20})},
        {25, ones({})},
        {30, ones({})},
        {0xFFFFFFFF, ones({})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(backEndSwitches(c.board), c.flags) << c.board;
}

TEST(SetupLists, RegionClamps)
{
    struct Case {
        Region typed;
        int32_t width, lines, minOffset;
        Region expected;
    };
    // The fields are x1, y1, x2, y2. X is limited to the width and has no lower bound, so -5
    // stays. Y runs from minOffset to lines + minOffset, here 20 to 1080 + 20 = 1100. The corners
    // are not put in order: the first row keeps x1 1920 beyond x2 1500.
    const Case cases[] = {
        {{2000, 5, 1500, 1200}, 1920, 1080, 20, {1920, 20, 1500, 1100}},
        {{0, 20, 1919, 1099}, 1920, 1080, 20, {0, 20, 1919, 1099}},
        {{-5, 2000, 9999, 0}, 1920, 1080, 20, {-5, 1100, 1920, 20}},
        // No answer from the board: no bound from it.
        {{2000, 5, 3000, 1200}, -1, -1, 20, {2000, 20, 3000, 1200}},
    };
    for (const Case &c : cases) {
        const Region r = clampRegion(c.typed, c.width, c.lines, c.minOffset);
        EXPECT_EQ(r.x1, c.expected.x1);
        EXPECT_EQ(r.y1, c.expected.y1);
        EXPECT_EQ(r.x2, c.expected.x2);
        EXPECT_EQ(r.y2, c.expected.y2);
    }
}

TEST(SetupLists, DayNumber)
{
    EXPECT_EQ(dayNumber(0), 0u);
    EXPECT_EQ(dayNumber(86399), 0u);
    EXPECT_EQ(dayNumber(86400), 1u);
    // Whole days are counted and the rest is dropped: 1700000000 / 86400 is 19675 with 80000
    // seconds left over.
    EXPECT_EQ(dayNumber(1700000000), 19675u);
    // The result is unsigned, so a time before the epoch has to become day 0 and not wrap to a
    // huge day.
    EXPECT_EQ(dayNumber(-5), 0u);
}
