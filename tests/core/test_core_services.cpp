/*
 * These tests cover the path from the program to the board library and the settings store beside
 * it. Command blocks are checked first as raw bytes, then sent through SetMode, the short value
 * forms and the typed client to a simulated board, whose journal shows what arrived. The signal
 * geometry lives in process-wide variables that outlast a test, so several results depend on the
 * order of the tests or on a first read that sets a known state. The settings tests empty their
 * store before each run instead.
 */
#include "boardfixture.h"
#include "boardgateway.h"
#include "boardvalue.h"
#include "mediacmdblock.h"
#include "settingsvmo.h"
#include "vidsignal.h"

#include <felmar_sim.h>
#include <pontel_sim.h>

#include <QSettings>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Runs first (tests run in the order they are defined): the geometry
// globals before anything has read them.
TEST(VidSignalGeometry, GettersAreZeroBeforeTheFirstRead)
{
    EXPECT_EQ(vidSignalLineOffset(), 0);
    EXPECT_EQ(vidSignalIOffset(), 0);
    EXPECT_EQ(vidSignalMinOffset(), 0);
    EXPECT_EQ(vidSignalMaxOffset(), 0);
    EXPECT_FALSE(vidSignalInterlaced());
    EXPECT_EQ(vidSignalPixelOffset(), 0);
    const QRect region = getActiveRegion();
    EXPECT_TRUE(region.isNull());
    // QRect keeps inclusive corners, so a width of 0 starting at 0 puts the right edge at 0 + 0 -
    // 1 = -1.
    EXPECT_EQ(region, QRect(QPoint(0, 0), QPoint(-1, -1)));
}

// A simulated board with the program's channel open on it.
class BoardChannel : public BoardChannelTest {
protected:
    // The channel is opened into the program's global handle, so the functions under test use it
    // without being given one.
    BoardChannel() : BoardChannelTest(SimChannel{5000, g_dwAudChan, AV_OPEN_CAPTURE, false, &g_dChanInt}) {}
    void SetUp() override
    {
        BoardChannelTest::SetUp();
        // Opening the channel may itself send blocks. Clearing afterwards makes journal entry 0
        // the first block the test sends.
        felmarSimJournalClear();
    }
    // avClose gets the handle's address and resets it to 0, which is how the code under test can
    // tell that no channel is open.
    void closeChannel() { avClose(&g_dChanInt); }
};

// The block is read by byte offset and not by field name, so a moved or resized field fails here
// even if the code still compiles.
TEST(MediaCmdDefault, HoldsTheInterfaceDefaults)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(&g_mediaCmdDefault);
    // Copying the bytes avoids reading the block through a pointer of another type.
    auto word = [&](size_t offset) {
        uint32_t w;
        std::memcpy(&w, bytes + offset, sizeof w);
        return w;
    };
    for (size_t i = 0; i < 24; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    // These 13 words fill bytes 24 to 75. With the zero checks before and after them, the whole
    // block is covered. 0xFFFFFFFF is -1 in a signed field, so an unset word can be told from a
    // real 0.
    const struct {
        size_t offset;
        uint32_t value;
    } words[] = {{24, 0xFA250200}, {28, 4188}, {32, 0xFFFFFFFF}, {36, 1}, {40, 0},
                 {44, 0x7FFFFFFF}, {48, 0xFFFFFFFF}, {52, 0xFFFFFFFF}, {56, 0xFFFFFFFF},
                 {60, 0}, {64, 0xFFFFFFFF}, {68, 0xFFFFFFFF}, {72, 0xFFFFFFFF}};
    for (const auto &w : words)
        EXPECT_EQ(word(w.offset), w.value) << "byte " << w.offset;
    for (size_t i = 76; i < sizeof(MEDIACMD); ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

// The size field is 76 + payload, while the allocation is the larger of that and a whole block of
// 4188 bytes. A payload of 10 gives size 86 but still 4188 bytes; 4112 fits exactly, and 4113 is
// the first to need more, 4189.
TEST(MediaCmdPayload, AllocatesAtLeastAWholeBlock)
{
    const struct {
        uint32_t payload;
        size_t allocated;
        uint32_t size;
    } table[] = {{0, 4188, 76}, {10, 4188, 86}, {4112, 4188, 4188}, {4113, 4189, 4189},
                 {2 * 117544, 76 + 2 * 117544, 76 + 2 * 117544}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.payload);
        EXPECT_EQ(mediaCmdPayloadAllocation(row.payload), row.allocated);
        MEDIACMD *block = newMediaCmdPayload(row.payload);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->size, row.size);
        EXPECT_EQ(block->tag, MEDIACMD_TAG);
        EXPECT_EQ(block->extra1, 0x7FFFFFFF);
        EXPECT_EQ(block->value3, -1);
        const auto *payload = reinterpret_cast<const unsigned char *>(block) + MEDIACMD_HEAD_BYTES;
        // This is the last allocated byte. Reading 0 there shows that the memory is cleared to its
        // end, also where it reaches past the payload.
        EXPECT_EQ(payload[row.allocated - MEDIACMD_HEAD_BYTES - 1], 0);
        freeMediaCmdPayload(block);
    }
    // A total that does not fit in 32 bits gives an allocation of 0 and a null block. UINT32_MAX -
    // 75 is the smallest such payload, as adding 76 gives exactly 2 to the power of 32.
    EXPECT_EQ(mediaCmdPayloadAllocation(UINT32_MAX), 0u);
    EXPECT_EQ(newMediaCmdPayload(UINT32_MAX - 75), nullptr);
}

TEST_F(BoardChannel, SetModeWithoutChannelLeavesTheBlockByteForByte)
{
    closeChannel();
    ASSERT_EQ(g_dChanInt, 0u);
    MEDIACMD cmd;
    // The pattern gives neighbouring bytes different values (3, 10, 17 and so on), so a default
    // written anywhere in the block would show in the comparison. The fields set afterwards make
    // it a query for a real value, leaving the closed channel as the thing under test.
    for (size_t i = 0; i < sizeof cmd; ++i)
        reinterpret_cast<unsigned char *>(&cmd)[i] = static_cast<unsigned char>(i * 7 + 3);
    cmd.tag = MEDIACMD_TAG;
    cmd.size = MEDIACMD_BYTES;
    cmd.command = MCMD_GET_VALUE;
    cmd.valueId = MCV_INPUT_SIGNAL;
    const MEDIACMD before = cmd;
    EXPECT_EQ(SetMode(&cmd), 0);
    EXPECT_EQ(std::memcmp(&cmd, &before, sizeof cmd), 0);
    EXPECT_EQ(felmarSimJournalCount(), 0u) << "nothing reached the board layer";

    // 11 and 12 are values the board would not be expected to give, so they show that the outputs
    // were not touched.
    unsigned int v2 = 11, v3 = 12;
    EXPECT_EQ(qtValueSet(MCV_MONITOR_MODE, 5), 0);
    EXPECT_EQ(qtValueGet(MCV_BIT_DEPTH, &v2, &v3), 0u);
    EXPECT_EQ(v2, 11u);
    EXPECT_EQ(v3, 12u);
    EXPECT_EQ(felmarSimJournalCount(), 0u);
}

TEST_F(BoardChannel, SetModePassesTheBlockAndReturnsTheAnswer)
{
    MEDIACMD cmd = mediaCmdGet(MCV_INPUT_SIGNAL, MCMD_MASK_VALUE_TEXT);
    EXPECT_GT(SetMode(&cmd), 0);
    EXPECT_EQ(uint32_t(cmd.value), FELMAR_SIM_DEFAULT_FORMAT);
    EXPECT_STREQ(cmd.text, "1080p 59.94");

    // A prepared answer replaces the simulator's own for one value id. Its words mask names the
    // fields that it fills in, here the value alone.
    FELMAR_SIM_ANSWER refuse{};
    refuse.words = FELMAR_SIM_VALUE;
    refuse.value = -1;
    refuse.result = -1;
    felmarSimSetAnswer(MCV_TC_TYPE, &refuse);
    MEDIACMD tc = mediaCmdGet(MCV_TC_TYPE, 0);
    EXPECT_EQ(SetMode(&tc), -1) << "the board layer's result comes back unchanged";
    // The refused request is in the journal too: a result of -1 comes from the board layer, unlike
    // the 0 given without a channel.
    ASSERT_EQ(felmarSimJournalCount(), 2u);
}

TEST_F(BoardChannel, ShortFormsSendOneValue)
{
    EXPECT_GT(qtValueSet(MCV_MONITOR_MODE, 14), 0);
    FELMAR_SIM_BLOCK sent;
    ASSERT_EQ(felmarSimJournalEntry(0, &sent), 0);
    EXPECT_EQ(sent.received.command, uint32_t(MCMD_SET_VALUE));
    EXPECT_EQ(sent.received.validMask, 0x10040u);
    EXPECT_EQ(sent.received.valueId, uint32_t(MCV_MONITOR_MODE));
    EXPECT_EQ(sent.received.value, 14);
    EXPECT_EQ(sent.received.value2, -1);
    EXPECT_EQ(sent.received.extra1, 0x7FFFFFFF);

    unsigned int v2 = 0, v3 = 0;
    // Both output pointers may be null. The 14 is the value set above, read back from the
    // simulator.
    EXPECT_EQ(qtValueGet(MCV_MONITOR_MODE, nullptr, nullptr), 14u);
    EXPECT_EQ(qtValueGet(MCV_FIELD_LINE_OFFSETS, &v2, &v3), 0u);
    EXPECT_EQ(v2, 42u);
    EXPECT_EQ(v3, 42u);
    // Entry 0 is the set, entry 1 the read of the monitor mode and entry 2 the read of the
    // offsets.
    ASSERT_EQ(felmarSimJournalEntry(2, &sent), 0);
    EXPECT_EQ(sent.received.command, uint32_t(MCMD_GET_VALUE));
    EXPECT_EQ(sent.received.validMask, 0x10000u);

    v2 = 7;
    // An unanswered query keeps the default -1 in its value word, which reads as 0xFFFFFFFF when
    // unsigned.
    EXPECT_EQ(qtValueGet(4242, &v2, nullptr), 0xFFFFFFFFu) << "unsupported";
    EXPECT_EQ(v2, 7u) << "nothing written for an unanswered value";
}

TEST_F(BoardChannel, LineOffsetsComeFromTheBoardLayer)
{
    // The return value tells whether the geometry differs from the one remembered. This needs the
    // variables still at zero, so a test that calls initVidSignalLineOffset must not run before
    // this one.
    EXPECT_TRUE(initVidSignalLineOffset()) << "0/0 before, 42/42 now";
    EXPECT_EQ(vidSignalLineOffset(), 42);
    EXPECT_EQ(vidSignalIOffset(), 42);
    EXPECT_EQ(vidSignalMinOffset(), vidSignalMaxOffset());
    EXPECT_FALSE(vidSignalInterlaced());
    EXPECT_FALSE(initVidSignalLineOffset()) << "unchanged signal";
    FELMAR_SIM_BLOCK sent;
    ASSERT_EQ(felmarSimJournalEntry(0, &sent), 0);
    EXPECT_EQ(sent.received.valueId, uint32_t(MCV_FIELD_LINE_OFFSETS));
    EXPECT_EQ(sent.received.validMask, 0u);

    // Changing the simulated signal gives the two fields different offsets, 21 and 584, so the
    // smaller and the larger can now be told apart.
    ASSERT_GT(qtValueSet(MCV_SIGNAL_FORMAT, 0x1380B21D), 0); // 1080i 59.94
    EXPECT_TRUE(initVidSignalLineOffset());
    EXPECT_EQ(vidSignalLineOffset(), 21);
    EXPECT_EQ(vidSignalIOffset(), 584);
    EXPECT_EQ(vidSignalMinOffset(), 21);
    EXPECT_EQ(vidSignalMaxOffset(), 584);
    EXPECT_TRUE(vidSignalInterlaced());
}

TEST_F(BoardChannel, AnInterlaceFlipAloneCountsAsAChange)
{
    // The earlier test leaves 21/584 interlaced behind. This read brings the state back to 42/42
    // progressive, so that the flag is the one difference afterwards.
    initVidSignalLineOffset();
    FELMAR_SIM_ANSWER flipped{};
    flipped.words = FELMAR_SIM_VALUE | FELMAR_SIM_VALUE2 | FELMAR_SIM_VALUE3 | FELMAR_SIM_EXTRA2;
    flipped.value = 0;
    flipped.value2 = 42;
    flipped.value3 = 42;
    // Bit 8 of extra2 carries the interlace flag; the offsets stay at 42/42.
    flipped.extra2 = 0x100;
    flipped.result = MEDIACMD_BYTES;
    felmarSimSetAnswer(MCV_FIELD_LINE_OFFSETS, &flipped);
    EXPECT_TRUE(initVidSignalLineOffset());
    EXPECT_TRUE(vidSignalInterlaced());
    EXPECT_EQ(vidSignalLineOffset(), 42);
}

TEST_F(BoardChannel, NoChannelLeavesTheDefaultsInTheOffsets)
{
    // Starting from the board's 42/42 makes the later step to -1/-1 a change. With no answer the
    // block keeps its -1 words, and these are stored like real offsets, so a second read reports
    // no change.
    initVidSignalLineOffset();
    closeChannel();
    EXPECT_TRUE(initVidSignalLineOffset());
    EXPECT_EQ(vidSignalLineOffset(), -1);
    EXPECT_EQ(vidSignalIOffset(), -1);
    EXPECT_TRUE(vidSignalInterlaced()) << "bit 8 of the default -1";
    EXPECT_FALSE(initVidSignalLineOffset());
}

// GoogleTest runs the tests of a suite together, so by default this one runs straight after the
// first test of the file and before the BoardChannel tests. The argument order is left, right,
// top, bottom.
TEST(VidSignalGeometry, ActiveRegionTakesHorizontalBoundsFirst)
{
    setActiveRegion(0, 1920, 41, 1121);
    const QRect r = getActiveRegion();
    EXPECT_EQ(r.left(), 0);
    EXPECT_EQ(r.top(), 41);
    // The bounds become the inclusive corners as given: right() is 1920, not 1919.
    EXPECT_EQ(r.right(), 1920);
    EXPECT_EQ(r.bottom(), 1121);
    setVidSignalPixelOffset(-3);
    EXPECT_EQ(vidSignalPixelOffset(), -3);
    // The getter and the global variable are two views of the same value, and code may read
    // either.
    EXPECT_EQ(m_vidSignalPixelOffset, -3);
}

// Settings: the test main points HOME and XDG_CONFIG_HOME at a fresh folder.
class SettingsStore : public testing::Test {
protected:
    // The store outlasts a test, and whether a key exists changes what the setters do, so each
    // test must start empty.
    void SetUp() override { QSettingsVmo().clear(); }
};

TEST_F(SettingsStore, SetterChangesOnlyKeysAGetterCreated)
{
    // No getter has created the key yet, so this 9 is dropped. The read that follows stores its
    // default 2, and from then on the setter works.
    setIntViremo("count_quad", 9);
    EXPECT_FALSE(QSettingsVmo().contains("Settings/count_quad"));
    EXPECT_EQ(intViremo("count_quad", 2), 2);
    EXPECT_EQ(QSettingsVmo().value("Settings/count_quad").toInt(), 2);
    setIntViremo("count_quad", 5);
    EXPECT_EQ(intViremo("count_quad", 2), 5);
    // A default counts only while the key is missing, so 8 does not replace the stored 5.
    EXPECT_EQ(intViremo("count_quad", 8), 5);

    setDoubleViremo("mag", 2.5);
    EXPECT_FALSE(QSettingsVmo().contains("Settings/mag"));
    EXPECT_DOUBLE_EQ(doubleViremo("mag", 1.0), 1.0);
    setDoubleViremo("mag", 2.5);
    EXPECT_DOUBLE_EQ(doubleViremo("mag", 1.0), 2.5);
}

// The key exists, so the defaults 4 and 4.0 are not used: the failed conversion gives 0, and
// reading does not overwrite the text.
TEST_F(SettingsStore, TextThatIsNoNumberReadsAsZeroAndStays)
{
    QSettingsVmo().setValue("Settings/ccType", "closed");
    EXPECT_EQ(intViremo("ccType", 4), 0);
    EXPECT_DOUBLE_EQ(doubleViremo("ccType", 4.0), 0.0);
    EXPECT_EQ(QSettingsVmo().value("Settings/ccType").toString(), "closed");
}

TEST_F(SettingsStore, RecentPathRemembersAFolder)
{
    EXPECT_EQ(recentPath("grabpath"), QString());
    EXPECT_FALSE(QSettingsVmo().contains("Settings/grabpath")) << "a read creates nothing";
    // With a second argument the call stores the folder, even under a key that does not exist yet,
    // unlike setIntViremo.
    recentPath("grabpath", "/srv/grabs");
    EXPECT_EQ(recentPath("grabpath"), "/srv/grabs");
    recentPath("grabpath", "/srv/other");
    EXPECT_EQ(recentPath("grabpath"), "/srv/other");
}

TEST_F(SettingsStore, AccessorsWorkInsideTheSettingsGroupOfTheOneStore)
{
    intViremo("AudioChannels", 8);
    recentPath("csvpath", "/data");
    // A plain QSettings on the same store sees the full key names, which shows that the accessors
    // add the "Settings/" group themselves.
    QSettings root(QStringLiteral("Korvane"), m_Scopeinstance);
    EXPECT_TRUE(m_Scopeinstance.isEmpty());
    EXPECT_FALSE(root.contains("AudioChannels"));
    EXPECT_FALSE(root.contains("csvpath"));
    EXPECT_EQ(root.value("Settings/AudioChannels").toInt(), 8);
    EXPECT_EQ(root.value("Settings/csvpath").toString(), "/data");
    // This guards the real settings of whoever runs the tests: the file must lie under the
    // temporary HOME.
    EXPECT_TRUE(root.fileName().startsWith(QString::fromLocal8Bit(qgetenv("HOME"))))
        << root.fileName().toStdString();
}

// The words of each typed request, against the numbers the board reads.
TEST(BoardClient, EachRequestCarriesTheWordsTheBoardReads)
{
    board::PanelRecord record;
    record.panel = 3;
    record.type = 2;
    record.flags = 0x10;
    record.intensity = 40;
    record.extra1 = 500;
    // The first number goes into the upper 16 bits and the second, cut to 16 bits, into the lower.
    // So (10, -1) becomes 0x000AFFFF; without the cut, the sign bits of -1 would overwrite the 10.
    record.origin = board::packPair(10, -1);
    record.size = board::packPair(640, 360);
    record.bitDepth = 10;
    // The 0xEE filling shows whether building the query writes past the block into the 64 extra
    // bytes.
    std::vector<uint8_t> payload(MEDIACMD_BYTES + 64, 0xEE);
    auto *structure = reinterpret_cast<MEDIACMD *>(payload.data());
    board::structureQuery(structure, uint32_t(payload.size()), 1, 320, 180);

    // Words a request does not use must keep their defaults, -1 or 0x7FFFFFFF for extra1. The
    // record's flags 0x10 arrive as 0x800010, because the client adds a bit. The still's 64-bit
    // number puts its lower half, 0x90ABCDEF, into value; the upper half is in none of the words
    // compared here.
    const struct {
        const char *name;
        MEDIACMD block;
        uint32_t command, mask, valueId;
        int32_t index, value, value2, value3, extra1, extra2, extra3, aux;
    } cases[] = {
        {"panel record", board::panelRecordBlock(record), MCMD_SET_VALUE, 0x12570, MCV_DRAW_RECORD, 3, 2,
         0x800010, 40, 500, 10 << 16 | 0xFFFF, 640 << 16 | 360, 10},
        {"single record", board::singleRecordBlock(7, 0, 300, -1), MCMD_SET_VALUE, 0x12540, MCV_DRAW_RECORD, -1,
         7, 0x800000, 300, 0x7FFFFFFF, -1, -1, -1},
        {"panel quality", board::panelQualityBlock(5, 2, 60, 0x10001000), MCMD_SET_VALUE, 0x10560,
         MCV_PANEL_QUALITY, 5, 2, 60, 0x10001000, 0x7FFFFFFF, -1, -1, -1},
        {"draw word", board::drawWordQuery(4), MCMD_GET_VALUE, 0x10120, MCV_DRAW_RECORD, 4, -1, -1, -1,
         0x7FFFFFFF, -1, -1, -1},
        {"draw state", board::drawStateQuery(2, 800, 600), MCMD_GET_VALUE, 0x10550, MCV_DRAW_TYPE, -1, 2, 800,
         600, 0x7FFFFFFF, -1, -1, -1},
        {"structure", *structure, MCMD_GET_VALUE, 0x12550, MCV_DRAW_TYPE, -1, 1, 320, 180, 0x7FFFFFFF, -1, -1,
         -1},
        {"still", board::stillLoadBlock(0x1234567890ABCDEFull), MCMD_SET_VALUE, 0x12040, MCV_FRAME_FILE, -1,
         int32_t(0x90ABCDEFu), -1, -1, 0x7FFFFFFF, -1, -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.block.tag, MEDIACMD_TAG);
        EXPECT_EQ(c.block.command, c.command);
        EXPECT_EQ(c.block.validMask, c.mask);
        EXPECT_EQ(c.block.valueId, c.valueId);
        EXPECT_EQ(c.block.index, c.index);
        EXPECT_EQ(c.block.value, c.value);
        EXPECT_EQ(c.block.value2, c.value2);
        EXPECT_EQ(c.block.value3, c.value3);
        EXPECT_EQ(c.block.extra1, c.extra1);
        EXPECT_EQ(c.block.extra2, c.extra2);
        EXPECT_EQ(c.block.extra3, c.extra3);
        EXPECT_EQ(c.block.aux, c.aux);
    }
    EXPECT_EQ(structure->size, payload.size()) << "the payload block's own size";
    EXPECT_EQ(payload.back(), 0xEE) << "the payload behind the head stays";
}

// The quality picks the format: 90 gives "JPG" and 101 gives "v210". The name stands at the start
// of the text and the path at byte 9.
TEST(BoardClient, AGrabNamesItsFormatAndRefusesAPathThatDoesNotFit)
{
    const std::string path = "/grabs/frame.jpg";
    MEDIACMD jpeg;
    ASSERT_TRUE(board::frameGrabBlock(&jpeg, path.c_str(), path.size(), 90));
    EXPECT_EQ(jpeg.command, uint32_t(MCMD_GET_VALUE));
    EXPECT_EQ(jpeg.validMask, 0x12040u);
    EXPECT_EQ(jpeg.value, 90);
    EXPECT_EQ(std::memcmp(jpeg.text, "JPG\0", 4), 0);
    EXPECT_STREQ(jpeg.text + 9, path.c_str());
    MEDIACMD raw;
    ASSERT_TRUE(board::frameGrabBlock(&raw, path.c_str(), path.size(), 101));
    EXPECT_EQ(std::memcmp(raw.text, "v210", 4), 0);

    // Nine bytes before the path and one for its closing zero leave MEDIACMD_TEXT_BYTES - 10 for
    // the path itself, so one more character must be refused.
    const std::string longest(MEDIACMD_TEXT_BYTES - 10, 'a');
    MEDIACMD fits;
    ASSERT_TRUE(board::frameGrabBlock(&fits, longest.c_str(), longest.size(), 90));
    EXPECT_EQ(fits.text[MEDIACMD_TEXT_BYTES - 1], '\0') << "the path ends in the block";
    const std::string tooLong = longest + "a";
    // Starting from the defaults gives the block known content, so a partial write before the
    // refusal would show.
    MEDIACMD refused = g_mediaCmdDefault;
    EXPECT_FALSE(board::frameGrabBlock(&refused, tooLong.c_str(), tooLong.size(), 90));
    EXPECT_EQ(refused.valueId, 0u) << "a refused path leaves the block alone";
}

// An answered read gives its word; an unanswered one (unsupported, or no
// channel) is empty, and the older forms keep the numbers they gave.
TEST_F(BoardChannel, AReadIsEmptyExactlyWhenTheBoardGaveNoAnswer)
{
    const board::Client &client = boardClient();
    board::PanelRecord record;
    record.flags = 0x4;
    record.size = board::packPair(640, 360);
    ASSERT_GT(client.panelRecord(record), 0);
    // The simulator is moved on by a frame and left to settle, so the draw word is read after the
    // record has been taken in. The flags 0x4 come back as 0x800004, with the bit the client
    // added.
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    EXPECT_EQ(client.drawWord(0), std::optional<uint32_t>(0x800004u));
    EXPECT_TRUE(client.frameTime().has_value());
    EXPECT_TRUE(client.value(MCV_BIT_DEPTH).has_value());
    EXPECT_EQ(client.value(4242), std::nullopt) << "unsupported";
    EXPECT_EQ(boardValue(4242), -1);
    EXPECT_EQ(boardValue(MCV_BIT_DEPTH), *client.value(MCV_BIT_DEPTH));

    closeChannel();
    // Cleared after closing, so that the count at the end covers just the reads made without a
    // channel.
    felmarSimJournalClear();
    EXPECT_EQ(client.drawWord(0), std::nullopt);
    EXPECT_EQ(client.frameTime(), std::nullopt);
    EXPECT_EQ(client.position(), std::nullopt);
    EXPECT_EQ(client.value(MCV_BIT_DEPTH), std::nullopt);
    EXPECT_FALSE(client.frameImage(0).image.has_value());
    EXPECT_EQ(client.frameImage(0).time, 0xFFFFFFFFu);
    EXPECT_EQ(boardValue(MCV_BIT_DEPTH), -1);
    // Without a channel the three forms differ: the client gives an empty value, boardValue gives
    // -1 and qtValueGet gives 0. Callers of the short form therefore cannot tell this 0 from a
    // real one.
    EXPECT_EQ(qtValueGet(MCV_BIT_DEPTH, nullptr, nullptr), 0u) << "the short form's 0 without a channel";
    EXPECT_EQ(felmarSimJournalCount(), 0u) << "nothing reached the board";
}

} // namespace
