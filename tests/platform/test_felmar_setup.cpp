// What the simulated board offers the set-up window: its back ends, the
// name of the active one, the audio pairs, and offers that a set keeps.
#include <felmar_sim.h>
#include <mcblock.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every test starts from a reset simulator and resets it again afterwards, since the board choice
// is made outside any handle and could otherwise carry over.
class FelmarSetup : public testing::Test
{
protected:
    void SetUp() override { felmarSimReset(); }
    void TearDown() override
    {
        // Zero means nothing is open, so a test that never calls open() skips the close. The
        // handle is closed before the simulator is reset.
        if (handle)
            avClose(&handle);
        felmarSimReset();
    }
    void open(uint32_t board)
    {
        // A test may call this repeatedly, as the loop over boards does, so the previous handle is
        // closed before its value is overwritten.
        if (handle)
            avClose(&handle);
        // The board is selected before avOpen because the open call itself does not name one.
        avSetActiveBoard(board);
        handle = avOpen(1, 0xFF, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
        ASSERT_NE(handle, 0u);
    }
    MEDIACMD ask(uint32_t valueId, uint32_t validMask = MCMD_MASK_VALUE)
    {
        MEDIACMD cmd = mediaCmdGet(valueId, validMask);
        // Reads and writes both go through avSetMode; for a read the answer lands in cmd itself,
        // which is then returned by value.
        avSetMode(&handle, &cmd);
        return cmd;
    }
    void set(uint32_t valueId, int32_t value)
    {
        MEDIACMD cmd = mediaCmdSet(valueId, value, MCMD_MASK_VALUE);
        avSetMode(&handle, &cmd);
    }
    uint64_t handle = 0;
};

} // namespace

TEST_F(FelmarSetup, ListsItsBackEndsInOrder)
{
    AV_BOARD_LIST list{};
    ASSERT_EQ(avGetAllBoards(&list), 0);
    std::vector<std::string> names;
    std::vector<uint32_t> types;
    for (uint32_t i = 0; i < list.count; ++i) {
        names.emplace_back(list.names[i]);
        types.push_back(list.types[i]);
    }
    // The names were copied into std::string above, because releasing the list nulls its pointers
    // and zeroes its count, as checked below.
    avReleaseAllBoards(&list);
    EXPECT_EQ(names, (std::vector<std::string>{"Simulated Board", "IP Video (ST 2110)", "NDI In",
                                               "Network Video Streams", "Matrox Origin Fabric"}));
    EXPECT_EQ(types, (std::vector<uint32_t>{0, 1, 11, 19, 21}));
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.names, nullptr);
    // Releasing an already emptied list, or a null one, must be harmless.
    avReleaseAllBoards(&list);
    avReleaseAllBoards(nullptr);
    EXPECT_EQ(avGetAllBoards(nullptr), -1);
}

TEST_F(FelmarSetup, TitleAndIpTypeFollowTheActiveBoard)
{
    struct Case {
        uint32_t board;
        const char *title;
        int32_t ipType;
    };
    // Type 5 is not among the listed types 0, 1, 11, 19 and 21, yet opening it must still yield a
    // handle.
    const Case cases[] = {{0, "Simulated Board", 0}, {1, "IP Video (ST 2110)", 1}, {11, "NDI In", 0},
                          {21, "Matrox Origin Fabric", 0}, {5, "", 0}};
    for (const Case &c : cases) {
        open(c.board);
        EXPECT_STREQ(ask(MCV_SETUP_TITLE, 0x12000).text, c.title) << c.board;
        EXPECT_EQ(ask(MCV_IP_VIDEO_TYPE, 0x10540).value, c.ipType) << c.board;
    }
}

TEST_F(FelmarSetup, OffersEveryAudioPairAndBothChannelCounts)
{
    open(0);
    const MEDIACMD pairs = ask(MCV_AUDIO_PAIRS_AVAILABLE, MCMD_VALID_VALUECMD);
    EXPECT_EQ(pairs.value2, 0xFFFF);
    // Each mask tests two bits, 6 and 7 here and 14 and 15 below, and ignores the rest of extra3.
    EXPECT_EQ(pairs.extra3 & 0xC0, 0xC0);
    EXPECT_EQ(pairs.extra3 & 0xC000, 0xC000);
}

TEST_F(FelmarSetup, ASetChoosesTheValueAndKeepsTheOffer)
{
    open(0);
    struct Case {
        uint32_t id;
        int32_t chosen;
    };
    const Case cases[] = {{MCV_VIDEO_INPUT, 0x4000},  {MCV_12G_TYPE, 1},      {MCV_CONVERSION, 2},
                          {MCV_PICTURE_MODE, 4},      {MCV_SCAN_TYPE, 512},   {MCV_AUDIO_INPUT, 256},
                          {MCV_COMPRESSION_TYPE, 0x40000000}};
    for (const Case &c : cases) {
        // The offer is read before the set, so no expected mask is hard-coded: after choosing
        // 0x4000 for the video input, value must read 0x4000 while value2 stays as it was.
        const int32_t offer = ask(c.id).value2;
        set(c.id, c.chosen);
        const MEDIACMD after = ask(c.id);
        EXPECT_EQ(after.value, c.chosen) << c.id;
        EXPECT_EQ(after.value2, offer) << c.id;
    }
    // The width answers alike in both words.
    const MEDIACMD width = ask(MCV_ACTIVE_WIDTH);
    // Together the two checks pin both words to 1920.
    EXPECT_EQ(width.value, width.value2);
    EXPECT_EQ(width.value2, 1920);
}
