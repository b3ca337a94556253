#include "boardfixture.h"
#include "boardgateway.h"
#include "mediacmdblock.h"
#include "settingsvmo.h"
#include "vidsignal.h"

#include <felmar_sim.h>
#include <pontel_sim.h>

#include <QSettings>
#include <gtest/gtest.h>

#include <cstring>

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
    EXPECT_EQ(region, QRect(QPoint(0, 0), QPoint(-1, -1)));
}

// A simulated board with the program's channel open on it.
class BoardChannel : public BoardChannelTest {
protected:
    BoardChannel() : BoardChannelTest(SimChannel{5000, g_dwAudChan, AV_OPEN_CAPTURE, false, &g_dChanInt}) {}
    void SetUp() override
    {
        BoardChannelTest::SetUp();
        felmarSimJournalClear();
    }
    void closeChannel() { avClose(&g_dChanInt); }
};

TEST(MediaCmdDefault, HoldsTheInterfaceDefaults)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(&g_mediaCmdDefault);
    auto word = [&](size_t offset) {
        uint32_t w;
        std::memcpy(&w, bytes + offset, sizeof w);
        return w;
    };
    for (size_t i = 0; i < 24; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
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
        EXPECT_EQ(payload[row.allocated - MEDIACMD_HEAD_BYTES - 1], 0);
        freeMediaCmdPayload(block);
    }
    EXPECT_EQ(mediaCmdPayloadAllocation(UINT32_MAX), 0u);
    EXPECT_EQ(newMediaCmdPayload(UINT32_MAX - 75), nullptr);
}

TEST_F(BoardChannel, SetModeWithoutChannelLeavesTheBlockByteForByte)
{
    closeChannel();
    ASSERT_EQ(g_dChanInt, 0u);
    MEDIACMD cmd;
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

    FELMAR_SIM_ANSWER refuse{};
    refuse.words = FELMAR_SIM_VALUE;
    refuse.value = -1;
    refuse.result = -1;
    felmarSimSetAnswer(MCV_TC_TYPE, &refuse);
    MEDIACMD tc = mediaCmdGet(MCV_TC_TYPE, 0);
    EXPECT_EQ(SetMode(&tc), -1) << "the board layer's result comes back unchanged";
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
    EXPECT_EQ(qtValueGet(MCV_MONITOR_MODE, nullptr, nullptr), 14u);
    EXPECT_EQ(qtValueGet(MCV_FIELD_LINE_OFFSETS, &v2, &v3), 0u);
    EXPECT_EQ(v2, 42u);
    EXPECT_EQ(v3, 42u);
    ASSERT_EQ(felmarSimJournalEntry(2, &sent), 0);
    EXPECT_EQ(sent.received.command, uint32_t(MCMD_GET_VALUE));
    EXPECT_EQ(sent.received.validMask, 0x10000u);

    v2 = 7;
    EXPECT_EQ(qtValueGet(4242, &v2, nullptr), 0xFFFFFFFFu) << "unsupported";
    EXPECT_EQ(v2, 7u) << "nothing written for an unanswered value";
}

TEST_F(BoardChannel, LineOffsetsComeFromTheBoardLayer)
{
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
    initVidSignalLineOffset();
    FELMAR_SIM_ANSWER flipped{};
    flipped.words = FELMAR_SIM_VALUE | FELMAR_SIM_VALUE2 | FELMAR_SIM_VALUE3 | FELMAR_SIM_EXTRA2;
    flipped.value = 0;
    flipped.value2 = 42;
    flipped.value3 = 42;
    flipped.extra2 = 0x100;
    flipped.result = MEDIACMD_BYTES;
    felmarSimSetAnswer(MCV_FIELD_LINE_OFFSETS, &flipped);
    EXPECT_TRUE(initVidSignalLineOffset());
    EXPECT_TRUE(vidSignalInterlaced());
    EXPECT_EQ(vidSignalLineOffset(), 42);
}

TEST_F(BoardChannel, NoChannelLeavesTheDefaultsInTheOffsets)
{
    initVidSignalLineOffset();
    closeChannel();
    EXPECT_TRUE(initVidSignalLineOffset());
    EXPECT_EQ(vidSignalLineOffset(), -1);
    EXPECT_EQ(vidSignalIOffset(), -1);
    EXPECT_TRUE(vidSignalInterlaced()) << "bit 8 of the default -1";
    EXPECT_FALSE(initVidSignalLineOffset());
}

TEST(VidSignalGeometry, ActiveRegionTakesHorizontalBoundsFirst)
{
    setActiveRegion(0, 1920, 41, 1121);
    const QRect r = getActiveRegion();
    EXPECT_EQ(r.left(), 0);
    EXPECT_EQ(r.top(), 41);
    EXPECT_EQ(r.right(), 1920);
    EXPECT_EQ(r.bottom(), 1121);
    setVidSignalPixelOffset(-3);
    EXPECT_EQ(vidSignalPixelOffset(), -3);
    EXPECT_EQ(m_vidSignalPixelOffset, -3);
}

// Settings: the test main points HOME and XDG_CONFIG_HOME at a fresh folder.
class SettingsStore : public testing::Test {
protected:
    void SetUp() override { QSettingsVmo().clear(); }
};

TEST_F(SettingsStore, SetterChangesOnlyKeysAGetterCreated)
{
    setIntViremo("count_quad", 9);
    EXPECT_FALSE(QSettingsVmo().contains("Settings/count_quad"));
    EXPECT_EQ(intViremo("count_quad", 2), 2);
    EXPECT_EQ(QSettingsVmo().value("Settings/count_quad").toInt(), 2);
    setIntViremo("count_quad", 5);
    EXPECT_EQ(intViremo("count_quad", 2), 5);
    EXPECT_EQ(intViremo("count_quad", 8), 5);

    setDoubleViremo("mag", 2.5);
    EXPECT_FALSE(QSettingsVmo().contains("Settings/mag"));
    EXPECT_DOUBLE_EQ(doubleViremo("mag", 1.0), 1.0);
    setDoubleViremo("mag", 2.5);
    EXPECT_DOUBLE_EQ(doubleViremo("mag", 1.0), 2.5);
}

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
    recentPath("grabpath", "/srv/grabs");
    EXPECT_EQ(recentPath("grabpath"), "/srv/grabs");
    recentPath("grabpath", "/srv/other");
    EXPECT_EQ(recentPath("grabpath"), "/srv/other");
}

TEST_F(SettingsStore, AccessorsWorkInsideTheSettingsGroupOfTheOneStore)
{
    intViremo("AudioChannels", 8);
    recentPath("csvpath", "/data");
    QSettings root(QStringLiteral("Korvane"), m_Scopeinstance);
    EXPECT_TRUE(m_Scopeinstance.isEmpty());
    EXPECT_FALSE(root.contains("AudioChannels"));
    EXPECT_FALSE(root.contains("csvpath"));
    EXPECT_EQ(root.value("Settings/AudioChannels").toInt(), 8);
    EXPECT_EQ(root.value("Settings/csvpath").toString(), "/data");
    EXPECT_TRUE(root.fileName().startsWith(QString::fromLocal8Bit(qgetenv("HOME"))))
        << root.fileName().toStdString();
}

} // namespace
