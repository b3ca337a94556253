// The ancillary-name table: lookups, the list walk and the payload decodes,
// with packets laid out as the registry's documents give them.
#include "veredO436RE.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Named {
    int did, sdid;
    const char *name;
};

TEST(Vered, NamesRegisteredPairsAndRefusesOthers)
{
    const Named cases[] = {
        {0x61, 0x01, "CEA-708 CDP"}, {0x61, 0x02, "CEA-608 Data"},
        {0x41, 0x05, "AFD and Bar Data"}, {0x60, 0x60, "Ancillary Time Code"},
        {0x41, 0x01, "Payload Identifier"}, {0x41, 0x07, "SCTE 104 Messages"},
        {0x43, 0x02, "OP-47 Subtitling Distribution"}, {0x43, 0x05, "RDD18 Metadata"},
    };
    for (const Named &c : cases) {
        const char *format = nullptr, *name = nullptr;
        ASSERT_EQ(kvS436CCDIDSDIDToString(c.did, c.sdid, &format, &name), 0) << c.name;
        EXPECT_STREQ(name, c.name);
        ASSERT_NE(format, nullptr);
        EXPECT_NE(std::string(format), "");
    }
    // Both texts start as "kept" so that a refused pair can be seen to leave the outputs alone.
    // 0x16101 splits into DID 0x161 and SDID 0x01: the lookup takes the DID with its bits above
    // the byte, so this must not match 0x61.
    const char *format = "kept", *name = "kept";
    for (int pair : {0x0000, 0x6103, 0x0161, 0x16101, 0x8001})
        EXPECT_EQ(kvS436CCDIDSDIDToString(uint16_t(pair >> 8), uint8_t(pair), &format, &name), -1)
            << std::hex << pair;
    EXPECT_STREQ(format, "kept");
    EXPECT_STREQ(name, "kept");
    // Null outputs are accepted, which turns the call into a plain test for registration; the list
    // walk below uses it that way.
    EXPECT_EQ(kvS436CCDIDSDIDToString(0x61, 0x01, nullptr, nullptr), 0);
}

TEST(Vered, ListWalksEveryPairInOrderAndEndsWithMinusOne)
{
    EXPECT_EQ(kvS436CCDIDSDIDGetList(-1), -1);
    std::vector<int> ids;
    // An index within the table gives the pair packed as DID * 256 + SDID. The first index past it
    // gives -1, the only thing that ends this loop.
    for (int i = 0; kvS436CCDIDSDIDGetList(i) != -1; ++i)
        ids.push_back(kvS436CCDIDSDIDGetList(i));
    ASSERT_GT(ids.size(), 20u);
    // Strictly rising values also rule out duplicates. Splitting a value again, 0x6101 into 0x61
    // and 0x01, ties the list to the lookup: what one lists, the other must find.
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(ids[i - 1], ids[i]);
        }
        EXPECT_EQ(kvS436CCDIDSDIDToString(uint16_t(ids[i] >> 8), uint8_t(ids[i]), nullptr, nullptr), 0);
    }
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0x6101), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0x4105), ids.end());
}

// DID, SDID, DC and user data words; parity bits above the byte are ignored.
std::vector<uint16_t> packet(int did, int sdid, std::vector<uint16_t> udw)
{
    // The count goes in as the third word, so user data starts at index 3; the cut cases below are
    // written as 3 + n for that reason.
    std::vector<uint16_t> w{uint16_t(did), uint16_t(sdid), uint16_t(udw.size())};
    w.insert(w.end(), udw.begin(), udw.end());
    return w;
}

// Result and text are checked apart: a damaged payload under a registered pair still gives 0 and
// says so in the text, while an unregistered pair gives -1 and fills the text all the same.
struct InfoCase {
    const char *what;
    std::vector<uint16_t> words;
    int passed;           // words handed over; -1 = all
    int result;
    const char *info;
};

TEST(Vered, InfoDecodesTheKnownPayloadsWithinTheWordsGiven)
{
    // CDP: 0x9669, length, 29.97 fps (code 4), time code and cc_data flags,
    // counter, time-code section, cc_data with 20 constructs.
    const std::vector<uint16_t> cdp = packet(0x61, 0x01,
        {0x96, 0x69, 0x49, 0x4F, 0xC3, 0x00, 0x01, 0x71, 0x10, 0x00, 0x00, 0x00, 0x72, 0xF4,
         0xFC, 0x80, 0x80});
    // ATC 10:20:30:12, drop frame: units and tens in bits 4-7 of the even words.
    const std::vector<uint16_t> atc = packet(0x60, 0x60,
        {0x20, 0, 0x51, 0, 0x00, 0, 0x30, 0, 0x00, 0, 0x20, 0, 0x00, 0, 0x10, 0});
    // In the CDP, 0xF4 & 0x1F gives the 20 constructs; the cut at 13 keeps the section id 0x72 but
    // loses that count. The AFD code sits in bits 3-6 and the frame shape in bit 2: 0x44 gives
    // 1000 and 16:9, 0x10 gives 0010 and 4:3. In the time code, the 5 of 0x51 is tens 1 plus the
    // drop-frame flag 4, hence ";12".
    const InfoCase cases[] = {
        {"cdp", cdp, -1, 0, "CDP 29.97 fps, cc_count 20"},
        {"cdp cut before cc_data", cdp, 3 + 13, 0, "CDP 29.97 fps, cc_data section missing"},
        {"cdp cut in the header", cdp, 3 + 4, 0, "No caption distribution packet header"},
        {"afd 1000 16:9 with parity bits", packet(0x41, 0x05, {0x244, 0x200, 0x200, 0x200}), -1, 0,
         "AFD 1000 (8), 16:9 frame"},
        {"afd 0010 4:3", packet(0x41, 0x05, {0x10}), -1, 0, "AFD 0010 (2), 4:3 frame"},
        {"afd with DC 0", packet(0x41, 0x05, {}), -1, 0, "No AFD word"},
        {"atc", atc, -1, 0, "ATC 10:20:30;12"},
        {"atc short", atc, 3 + 15, 0, "Time code incomplete: 15 of 16 words"},
        {"vpid", packet(0x41, 0x01, {0x89, 0xCA, 0x00, 0x01}), -1, 0, "VPID 89 CA 00 01"},
        {"other", packet(0x41, 0x07, {1, 2, 3}), -1, 0, "SCTE 104 Messages, 3 user data words"},
        {"dc beyond the words", packet(0x41, 0x07, {1, 2, 3}), 4, 0,
         "SCTE 104 Messages, 1 user data words"},
        {"unknown", packet(0x7A, 0x11, {1}), -1, -1, "Unregistered DID/SDID 7A/11"},
        {"no words", {}, 0, 0, "No caption distribution packet header"},
    };
    for (const InfoCase &c : cases) {
        char format[256], info[256];
        // A case without words has no ids to read, so it borrows the CDP pair and expects that
        // decoder's answer for a missing header.
        const uint16_t did = c.words.empty() ? 0x61 : c.words[0];
        const uint8_t sdid = c.words.empty() ? 0x01 : uint8_t(c.words[1]);
        const int n = c.passed < 0 ? int(c.words.size()) : c.passed;
        // The words go in a buffer of exactly n words so that a read past it
        // shows under the sanitizers and valgrind.
        std::vector<uint16_t> exact(c.words.begin(), c.words.begin() + n);
        EXPECT_EQ(kvS436CCDIDSDIDGetInfoW(did, sdid, exact.empty() ? nullptr : exact.data(), n,
                                          format, info, 255), c.result) << c.what;
        EXPECT_STREQ(info, c.info) << c.what;
        EXPECT_NE(std::string(format), "") << c.what;
    }
}

TEST(Vered, InfoCutsTextsToTheBufferSize)
{
    const std::vector<uint16_t> w = packet(0x41, 0x07, {1, 2, 3});
    char format[8], info[8];
    // Six words are three of header and three of user data. A size of 8 counts the terminator, so
    // seven characters remain of each text.
    EXPECT_EQ(kvS436CCDIDSDIDGetInfoW(0x41, 0x07, w.data(), 6, format, info, 8), 0);
    EXPECT_STREQ(info, "SCTE 10");
    EXPECT_EQ(std::string(format).size(), 7u);
    // A null text or a size of 0 gives -2, which keeps bad arguments apart from the -1 of an
    // unregistered pair.
    EXPECT_EQ(kvS436CCDIDSDIDGetInfoW(0x41, 0x07, w.data(), 6, format, nullptr, 8), -2);
    EXPECT_EQ(kvS436CCDIDSDIDGetInfoW(0x41, 0x07, w.data(), 6, format, info, 0), -2);
}

} // namespace
