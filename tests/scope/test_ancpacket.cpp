// The ancillary-packet reader and the packet table: layouts, checksums,
// the bounds of untrusted words and the activity of rows.
#include "ancbuild.h"
#include "ancpacket.h"
#include "anctable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ancbuild;

namespace {

// Parses from a heap buffer of exactly the words given, so that a read past
// them trips the sanitizers and valgrind.
AncParseResult parse(const Words &w, uint32_t flags, uint32_t format = 1, long count = -1)
{
    // The + !w.size() makes the array one word long when w is empty, so there is an allocation to
    // hold; the parser then gets a null pointer instead of that spare word.
    std::unique_ptr<uint16_t[]> exact(new uint16_t[w.size() + !w.size()]);
    std::copy(w.begin(), w.end(), exact.get());
    // The true buffer size and the claimed word count go in separately. A negative count claims
    // exactly the words given; a test passes its own number to make the two disagree.
    return ancParse(w.empty() ? nullptr : exact.get(), w.size(),
                    count < 0 ? uint32_t(w.size()) : uint32_t(count), flags, format);
}

// Joins the trace lines without a separator, because each message in the expected texts brings its
// own leading line break.
std::string traces(const AncParseResult &r)
{
    std::string all;
    for (const std::string &t : r.trace)
        all += t;
    return all;
}

TEST(AncParse, ChecksumSumsAllButTheLastWord)
{
    const uint16_t w[] = {0x10, 0x20, 0xF0, 0x77};
    // With no words or just one there is nothing before the last word, so the sum is 0. With all
    // four, 0x10 + 0x20 + 0xF0 = 0x120 leaves 0x20, and 0x77 stays out of it.
    EXPECT_EQ(ancChecksum(w, 0), 0);
    EXPECT_EQ(ancChecksum(w, 1), 0);
    EXPECT_EQ(ancChecksum(w, 2), 0x10);
    EXPECT_EQ(ancChecksum(w, 4), (0x10 + 0x20 + 0xF0) % 256);
}

TEST(AncParse, CaptionPacketsReadOkOrErrorByTheirChecksum)
{
    for (bool good : {true, false}) {
        // Only the checksum inside the caption data differs between the two turns. Name, info,
        // line and data count must read the same both times, so a bad checksum marks the packet
        // but does not drop it.
        const AncParseResult r = parse(raw(0x61, 0x01, cdp(2, good)), kAncFlagRaw);
        ASSERT_EQ(r.packets.size(), 1u);
        const AncPacket &p = r.packets[0];
        EXPECT_EQ(p.status, good ? "Ok" : "Error");
        EXPECT_EQ(p.statusOk, good);
        EXPECT_EQ(p.name, "CEA-708 CDP");
        EXPECT_EQ(p.info, "CDP 29.97 fps, cc_count 2");
        EXPECT_EQ(p.line, 9);
        EXPECT_EQ(p.field, 1);
        EXPECT_EQ(p.sampleText(), "");
        EXPECT_EQ(p.typeText(), "2");
        EXPECT_EQ(p.dataCount, int(cdp(2).size()));
    }
    // The Part's own example: user data summing to 0x5C, then 0xA4.
    Words udw{0x5C, 0, 0, 0, 0xA4};
    // 0x5C + 0xA4 = 0x100, which is 0 modulo 256, so the last word is the right checksum and both
    // halves of the column read a4.
    const AncParseResult r = parse(raw(0x61, 0x01, udw), kAncFlagRaw);
    ASSERT_EQ(r.packets.size(), 1u);
    EXPECT_EQ(r.packets[0].status, "Ok");
    EXPECT_EQ(r.packets[0].checksumText(), "a4/a4");
}

TEST(AncParse, TypeNameAndStatusOfOtherPackets)
{
    struct Case { int did, sdid; const char *type, *name, *status; };
    const Case cases[] = {
        {0x80, 0x01, "2", "Not SMPTE 436", "Unknown"},
        {0x81, 0x01, "1", "Not SMPTE 436", "Unknown"},
        {0x41, 0x05, "2", "AFD and Bar Data", "SMPTE ST 2016-3"},
    };
    for (const Case &c : cases) {
        // Every case carries the same AFD words, so the DID and SDID alone decide the outcome.
        // DIDs 0x80 and 0x81 pin the edge between the types: the first still reads as type 2, the
        // second as type 1.
        const AncParseResult r = parse(raw(c.did, c.sdid, afd(8)), kAncFlagRaw);
        ASSERT_EQ(r.packets.size(), 1u) << c.did;
        EXPECT_EQ(r.packets[0].typeText(), c.type);
        EXPECT_EQ(r.packets[0].name, c.name);
        EXPECT_EQ(r.packets[0].format, c.did == 0x41 ? "SMPTE ST 2016-3" : "Not SMPTE 436");
        EXPECT_EQ(r.packets[0].status, c.status);
    }
}

// A packet that carries its ST 291 checksum word is checked by it: a wrong
// word makes any packet read "Error"; the checksum column shows the check
// that applies (the caption packet's own, else ST 291, else none).
TEST(AncParse, St291ChecksumWordIsCheckedAndShown)
{
    const Words afdWords = afd(8);
    const uint16_t good = st291(0x41, 0x05, afdWords);
    const Words captionWords = cdp(2);
    const uint16_t captionGood = st291(0x61, 0x01, captionWords);
    struct Case {
        const char *name;
        int did, sdid;
        Words udw;
        int checksum; // -1: none carried
        const char *status;
        std::string column;
    };
    // Lower-case hex without leading zeros, the form the checksum column uses.
    auto hex = [](int v) { char t[8]; snprintf(t, sizeof t, "%x", v); return std::string(t); };
    // The column reads computed/carried, so a flipped bit in the AFD word shows up only in the
    // second half. In the last case the column shows two equal values although the status is
    // "Error": it shows the caption's own checksum, while the word that fails is the ST 291 one.
    const Case cases[] = {
        {"afd without checksum word", 0x41, 0x05, afdWords, -1, "SMPTE ST 2016-3", "-"},
        {"afd with good word", 0x41, 0x05, afdWords, good, "SMPTE ST 2016-3", hex(good) + "/" + hex(good)},
        {"afd with wrong word", 0x41, 0x05, afdWords, good ^ 0x10, "Error", hex(good) + "/" + hex(good ^ 0x10)},
        {"caption with good word", 0x61, 0x01, captionWords, captionGood, "Ok",
         hex(captionWords.back()) + "/" + hex(captionWords.back())},
        {"caption with wrong word", 0x61, 0x01, captionWords, captionGood ^ 1, "Error",
         hex(captionWords.back()) + "/" + hex(captionWords.back())},
    };
    for (const Case &c : cases) {
        // Both layouts must give the same verdict. The structured builder takes the checksum
        // through the record, where -1 leaves it out; in the raw layout it is one more word pushed
        // behind the user data.
        for (bool structuredLayout : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (structuredLayout ? " (ST 436)" : " (raw)"));
            Words w;
            if (structuredLayout) {
                Record r{10, c.did, c.sdid, c.udw};
                r.checksum = c.checksum;
                w = structured({r});
            } else {
                w = raw(c.did, c.sdid, c.udw);
                if (c.checksum >= 0)
                    w.push_back(uint16_t(c.checksum));
            }
            const AncParseResult r = parse(w, structuredLayout ? kAncFlagStructured : kAncFlagRaw);
            ASSERT_EQ(r.packets.size(), 1u);
            EXPECT_EQ(r.packets[0].status, c.status);
            // Only "Error" clears statusOk; a status that merely names a standard still counts as
            // ok.
            EXPECT_EQ(r.packets[0].statusOk, std::string(c.status) != "Error");
            EXPECT_EQ(r.packets[0].checksumText(), c.column);
        }
    }
}

TEST(AncParse, StructuredRecordsGiveLineFieldSampleAndPadding)
{
    // The two numbers after the user data are the field and the sample, as the checks on the
    // second record show with 2 and 5.
    const Words w = structured({{9, 0x61, 0x01, cdp(3), 1, 4},
                                {12, 0x41, 0x05, afd(10), 2, 5},
                                {300, 0x60, 0x60, Words(16, 0), 1, 4, true}});
    const AncParseResult r = parse(w, kAncFlagStructured);
    ASSERT_EQ(r.packets.size(), 3u) << traces(r);
    EXPECT_EQ(r.packets[0].line, 9);
    EXPECT_EQ(r.packets[0].status, "Ok");
    EXPECT_EQ(r.packets[1].line, 12);
    EXPECT_EQ(r.packets[1].field, 2);
    EXPECT_EQ(r.packets[1].sampleText(), "5");
    EXPECT_EQ(r.packets[1].info, "AFD 1010 (10), 16:9 frame");
    // Line 0 means a padding word and a one-word line number.
    EXPECT_EQ(r.packets[2].line, 300 & 0xFFFF);
    EXPECT_EQ(r.packets[2].did, 0x60);
    // stalePass tells AncTable::update whether this result may age the rows it does not contain.
    EXPECT_TRUE(r.stalePass);
    // The copy starts at the record and holds its DID at word 16.
    EXPECT_EQ(r.packets[1].payload[16], 0x41);
}

TEST(AncParse, ShiftedFormatsReadTheSameRows)
{
    const Words w = structured({{9, 0x61, 0x01, cdp(3)}, {10, 0x41, 0x05, afd(8)}});
    // Each format is paired with the left shift its words carry, which the reader has to undo:
    // 0x61 arrives as 0x184 under 0x1000 and as 0x6100 under 0x2000. A shift by 8 keeps words up
    // to 0xFF whole in 16 bits. The caption's "Ok" also proves that its checksum is taken after
    // shifting back.
    for (auto [format, shift] : {std::pair{0x1000u, 2}, std::pair{0x2000u, 8}}) {
        Words up(w);
        for (uint16_t &v : up)
            v = uint16_t(v << shift);
        const AncParseResult r = parse(up, kAncFlagStructured, format);
        ASSERT_EQ(r.packets.size(), 2u) << format << traces(r);
        EXPECT_EQ(r.packets[0].status, "Ok");
        EXPECT_EQ(r.packets[1].line, 10);
    }
}

TEST(AncParse, BothFlagsReadTheLengthAfterTheRawWords)
{
    Words rawWords = raw(0x41, 0x05, afd(8));
    // Length 0 behind the raw words: one raw packet.
    Words w(rawWords);
    w.insert(w.end(), {0, 0});
    // The count covers the raw words alone, so the two length words lie just behind it, still
    // inside the buffer size that parse passes.
    AncParseResult r = parse(w, kAncFlagRaw | kAncFlagStructured, 1, long(rawWords.size()));
    ASSERT_EQ(r.packets.size(), 1u) << traces(r);
    EXPECT_EQ(r.packets[0].did, 0x41);
    // A length: records follow.
    Words rec = structured({{11, 0x61, 0x01, cdp(1)}});
    w = rawWords;
    w.insert(w.end(), rec.begin() + 4, rec.end());
    r = parse(w, kAncFlagRaw | kAncFlagStructured, 1, long(rawWords.size()));
    ASSERT_EQ(r.packets.size(), 1u) << traces(r);
    EXPECT_EQ(r.packets[0].line, 11);
    // No raw words, or more than 1023: no packets, but the stale pass runs.
    for (long count : {0L, 1024L}) {
        // The two counts differ in the stale pass: 1024 still runs it, 0 does not.
        r = parse(w, kAncFlagRaw | kAncFlagStructured, 1, count);
        EXPECT_TRUE(r.packets.empty());
        EXPECT_EQ(r.stalePass, count != 0);
    }
}

// One malformed input and its expected result: how many packets were read before the bad word, the
// whole trace text, and whether the table may still age its rows.
struct BadCase {
    const char *what;
    Words words;
    uint32_t flags;
    // -1 claims the true number of words, as in parse.
    long count;
    size_t packets;
    const char *trace;
    bool stalePass;
};

TEST(AncParse, BadWordsEndTheReadingWithTheirTraceLine)
{
    // Two good records, from which the broken copies are made. Damage goes into the second one, so
    // that the first must still come out as a packet.
    Words big = structured({{9, 0x61, 0x01, cdp(1)}, {10, 0x41, 0x05, afd(8)}});
    Words badSize(big);
    // Second record's payload size word: 1025.
    const size_t second = 8 + 14 + ((3 + cdp(1).size() + 3) & ~size_t(3));
    // The second record starts after 8 leading words, the first record's 14 header words, and its
    // DID, SDID, data count and user data rounded up to a multiple of four: 9 such words would
    // take 12. The size is stored as high and low byte, here 4 and 1, since 4 * 256 + 1 = 1025.
    badSize[second + 4] = 1025 >> 8;
    badSize[second + 5] = 1025 & 0xFF;
    Words badDc(big);
    // The data count is one more than a byte can hold.
    badDc[second + 16] = 256;
    Words longLength(big);
    longLength[4] = 0x7F;   // claims far more words than delivered
    Words cut(big.begin(), big.end() - 6);
    // The overlong length stays in the shortened copy too, so only the number of delivered words
    // can tell the reader that the last record is incomplete.
    cut[4] = 0x7F;
    // The stale pass is skipped for an unknown layout, no words, count 0 and length 0; a reading
    // that begins and then hits a bad word still runs it. An overlong length alone is no error:
    // both records are read and nothing is traced.
    const BadCase cases[] = {
        {"no layout", big, 0x4, -1, 0, "\nCan't recognize ANC parameters", false},
        {"no words", {}, kAncFlagRaw, -1, 0, "", false},
        {"count 0", big, kAncFlagRaw, 0, 0, "", false},
        {"raw dc 3", raw(0x41, 0x05, {1, 2, 3}), kAncFlagRaw, -1, 0,
         "\nInsufficient data for packet 0", true},
        {"raw dc over 255", raw(0x41, 0x05, Words(256, 1)), kAncFlagRaw, -1, 0,
         "\nInvalid packet size: 256", true},
        {"raw dc past the words", Words{0, 0, 0, 0, 0x41, 0x05, 200, 1, 2, 3, 4}, kAncFlagRaw, -1, 0,
         "\nPacket extends beyond available data", true},
        {"raw header past the words", Words{0, 0, 0, 0, 0x41}, kAncFlagRaw, -1, 0,
         "\nPacket extends beyond available data", true},
        {"payload size 1025", badSize, kAncFlagStructured, -1, 1, "\nInvalid payload size: 1025", true},
        {"structured dc 256", badDc, kAncFlagStructured, -1, 1,
         "\nInvalid packet size in structured data: 256", true},
        {"length past the words", longLength, kAncFlagStructured, -1, 2, "", true},
        {"record cut short", cut, kAncFlagStructured, -1, 1, "\nPacket extends beyond available data",
         true},
        {"length words missing", Words{0, 0, 0, 0, 1}, kAncFlagStructured, -1, 0,
         "\nPacket extends beyond available data", true},
        {"length 0", Words{0, 0, 0, 0, 0, 0, 0, 1}, kAncFlagStructured, -1, 0, "", false},
    };
    for (const BadCase &c : cases) {
        const AncParseResult r = parse(c.words, c.flags, 1, c.count);
        EXPECT_EQ(r.packets.size(), c.packets) << c.what;
        // Compares the complete text, so a second message after the first bad word would fail as
        // well.
        EXPECT_EQ(traces(r), c.trace) << c.what;
        EXPECT_EQ(r.stalePass, c.stalePass) << c.what;
    }
}

TEST(AncParse, RawCopyStopsAtTheDeliveredWords)
{
    // The word count claims more than the buffer: the copy keeps what exists.
    const Words w = raw(0x41, 0x05, afd(8));
    const AncParseResult r = parse(w, kAncFlagRaw, 1, 1000);
    // A raw copy begins at the DID, four words into the buffer, so index w.size() - 4 is the first
    // place behind the delivered words and must be zero. With 15 words, the copy would fill 0 to
    // 10 and index 11 would be the one checked.
    ASSERT_EQ(r.packets.size(), 1u);
    EXPECT_EQ(r.packets[0].payload[0], 0x41);
    EXPECT_EQ(r.packets[0].payload[w.size() - 4], 0);
}

TEST(AncTable, SamePacketReplacesItsRowAndRdd18DiffersByFirstWord)
{
    AncTable table;
    // Four packets that need four rows: the second and third share line, DID and SDID and differ
    // only in their first user word, while the first and last are the same caption on different
    // lines.
    const Words w = structured({{9, 0x61, 0x01, cdp(1)}, {9, 0x43, 0x05, Words{1, 7, 7, 7}},
                                {9, 0x43, 0x05, Words{2, 7, 7, 7}}, {10, 0x61, 0x01, cdp(1)}});
    auto changes = table.update(parse(w, kAncFlagStructured), "01:00:00:00");
    ASSERT_EQ(table.entries().size(), 4u);
    EXPECT_TRUE(changes[0].added);
    // The same words again must find their old rows: the row count stays at four, nothing is
    // added, and only the timecode moves on. The changes follow the packets, so the fourth one
    // names row 3.
    changes = table.update(parse(w, kAncFlagStructured), "01:00:00:01");
    ASSERT_EQ(table.entries().size(), 4u);
    EXPECT_FALSE(changes[3].added);
    EXPECT_EQ(changes[3].row, 3u);
    EXPECT_EQ(table.entries()[0].timecode, "01:00:00:01");
}

TEST(AncTable, ActivityGoesStaleThenInactiveOnTheSteps)
{
    // Row 0 is the caption and row 1 the AFD packet; the second result lacks the latter.
    const AncParseResult both = parse(structured({{9, 0x61, 0x01, cdp(1)}, {10, 0x41, 0x05, afd(8)}}),
                                      kAncFlagStructured);
    const AncParseResult one = parse(structured({{9, 0x61, 0x01, cdp(1)}}), kAncFlagStructured);
    auto activity = [](const AncTable &t, size_t row) { return t.entries()[row].activity; };

    AncTable table;
    table.update(both, "");
    table.update(one, "");   // AFD missing from this update
    EXPECT_EQ(activity(table, 0), AncActivity::Active);
    EXPECT_EQ(activity(table, 1), AncActivity::Stale);
    // A row turns Inactive at the second step in a row without an arrival between them. The first
    // step reports nothing; the second returns the rows it changed.
    EXPECT_TRUE(table.activityStep().empty());   // flags it
    // This update brings the caption between the two steps, which keeps row 0 Active, while the
    // AFD row misses again.
    table.update(one, "");
    EXPECT_EQ(activity(table, 1), AncActivity::Stale);
    EXPECT_EQ(table.activityStep(), std::vector<size_t>{1});
    EXPECT_EQ(activity(table, 1), AncActivity::Inactive);
    EXPECT_EQ(activity(table, 0), AncActivity::Active);
    // It comes back.
    table.update(both, "");
    EXPECT_EQ(activity(table, 1), AncActivity::Active);

    // A step between its last arrival and the next update: Active straight to
    // Inactive at the following step.
    AncTable other;
    other.update(both, "");
    // The step comes before the incomplete update here, not after it. Row 1 then stays Active
    // through that update, where the first table made it Stale.
    other.activityStep();
    other.update(one, "");
    EXPECT_EQ(activity(other, 1), AncActivity::Active);
    EXPECT_EQ(other.activityStep(), std::vector<size_t>{1});

    // An update that reads nothing still runs the stale pass; one the flags
    // do not name does not.
    AncTable third;
    third.update(both, "");
    // The lone DID ends the reading with a trace line and no packets, yet stalePass is set, so the
    // row ages. With flags 0 below, no layout is recognized and the rows are left alone.
    third.update(parse(Words{0, 0, 0, 0, 0x41}, kAncFlagRaw), "");
    EXPECT_EQ(activity(third, 0), AncActivity::Stale);
    AncTable fourth;
    fourth.update(both, "");
    fourth.update(parse(Words{1, 2, 3}, 0), "");
    EXPECT_EQ(activity(fourth, 0), AncActivity::Active);
}

} // namespace
