/*
 * Sends command blocks to the simulated capture board and checks what comes back, in the block
 * itself, in the frame and signal structures, and in the simulator's journal. Most tests run on a
 * channel that the fixture has opened, with a simulated clock that moves only when a test advances
 * it, so timecodes and times can be compared exactly. A query is answered in the block that
 * carried it, which means a block must be built afresh or refilled before it can ask again. The
 * last test works without the fixture and follows the journal into a file on disk.
 */
#include "boardfixture.h"

#include <felmar_sim.h>
#include <mcblock.h>
#include <zivereraz_test.h>
#include <pontel_sim.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The simulated clock's first reading in milliseconds; the frame time is measured from it below.
constexpr uint32_t kStartMs = 1000000;
constexpr uint32_t k1080i2997 = 0x1380B21D;

// Words not set by the caller stay at their defaults, -1 for `value`, `value2`, `value3` and
// `index`. A word the board did not answer can therefore be told from one it answered with 0.
MEDIACMD valueBlock(uint32_t command, uint32_t valueId, uint32_t validMask = MCMD_VALID_VALUECMD)
{
    return mediaCmdValue(command, valueId, validMask);
}

// The open handle and `get` come from the base class. The second constructor argument is the audio
// channel mask that the first test reads back.
class Felmar : public BoardChannelTest {
protected:
    Felmar() : BoardChannelTest(kStartMs, 0xFF) {}

    // Returns the board's result alone: the answered block is local and is dropped, so tests read
    // the stored value back with `get`.
    int64_t set(uint32_t valueId, int32_t value, int32_t index = -1)
    {
        MEDIACMD cmd = mediaCmdSet(valueId, value, MCMD_MASK_VALUE);
        cmd.index = index;
        return avSetMode(&handle, &cmd);
    }
};

TEST_F(Felmar, OpenGivesA64BitHandleAndTheChannelMasks)
{
    // The upper half must be in use, so that code which keeps a handle in 32 bits fails here and
    // not by chance later.
    EXPECT_NE(handle >> 32, 0u);
    uint32_t video = 0, audio = 0, info = 0;
    ASSERT_EQ(avChannels(&handle, &video, &audio, &info), 0);
    EXPECT_EQ(video, 1u);
    EXPECT_EQ(audio, 0xFFu);
    EXPECT_EQ(info, 1u);

    uint64_t second = avOpen(1, 0xFFFF, AV_OPEN_CAPTURE | AV_OPEN_NAMED, "ndi://Studio", 0, 0, 0);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, handle);
    EXPECT_EQ(avClose(&second), 0);
    // Closing writes 0 into the caller's handle, which is why a second close of the same variable
    // is refused.
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(avClose(&second), -1);
}

TEST_F(Felmar, NoBoardModeFailsEveryOpen)
{
    felmarSimSetNoBoard(1);
    EXPECT_EQ(avOpen(1, 0xFF, AV_OPEN_CAPTURE, nullptr, 0, 0, 0), 0u);
    // The mode applies to the whole simulator, not to one handle, and has to be lifted before an
    // open can succeed again.
    felmarSimSetNoBoard(0);
    uint64_t h = avOpen(1, 0xFF, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
    EXPECT_NE(h, 0u);
    avClose(&h);
}

TEST_F(Felmar, ClosedOrZeroHandleLeavesTheBlockAlone)
{
    uint64_t none = 0;
    MEDIACMD cmd = valueBlock(MCMD_GET_VALUE, MCV_LTC);
    // The copy allows a byte comparison afterwards: a refused call must not write even a -1 into
    // the block, unlike an unknown identifier on an open handle.
    const MEDIACMD before = cmd;
    EXPECT_EQ(avSetMode(&none, &cmd), -1);
    EXPECT_EQ(avSetMode(nullptr, &cmd), -1);
    EXPECT_EQ(std::memcmp(&cmd, &before, sizeof cmd), 0);
    EXPECT_EQ(avStatus(0, 1, 1), -1);
    FRAME_INFO info{};
    EXPECT_EQ(avFrame(0, 1, 0, &info, 0), -1);
}

TEST_F(Felmar, DefaultInputIs1080p5994)
{
    HKXVIDEO video{};
    ASSERT_EQ(avGetInfo(&handle, 1, AV_INFO_VIDEO, &video), 0);
    EXPECT_EQ(video.width, 1920);
    EXPECT_EQ(video.height, 1080);
    // Rate and scale form a fraction: 60000 / 1001 is 59.94 frames a second.
    EXPECT_EQ(video.rate, 60000u);
    EXPECT_EQ(video.scale, 1001u);
    EXPECT_EQ(video.fieldFlags & HKXVIDEO_FIELDS_MASK, 0u);

    HKXAUDIO audio{};
    ASSERT_EQ(avGetInfo(&handle, 0xFF, AV_INFO_AUDIO, &audio), 0);
    EXPECT_EQ(audio.channels, 8);
    EXPECT_EQ(audio.samplesPerSec, 48000u);
    EXPECT_EQ(avGetInfo(&handle, 1, 7, &video), -1);

    MEDIACMD input = get(MCV_INPUT_SIGNAL, MCMD_MASK_VALUE_TEXT);
    EXPECT_EQ(uint32_t(input.value), FELMAR_SIM_DEFAULT_FORMAT);
    EXPECT_STREQ(input.text, "1080p 59.94");
    EXPECT_TRUE(input.validMask & MCMD_VALID_TEXT);
    // The same query with a mask that lacks the text bit must leave the text empty.
    MEDIACMD poll = get(MCV_INPUT_SIGNAL, MCMD_MASK_VALUES);
    EXPECT_EQ(poll.text[0], '\0') << "no text unless asked for";
}

// One row of expected answers; -1 stands for a word that the answer leaves at its default, or for
// a value that is absent.
struct ExpectedWords {
    uint32_t valueId;
    int32_t value, value2, value3;
};

TEST_F(Felmar, AnswersTheSignalValuesOfTheInput)
{
    const ExpectedWords table[] = {
        {MCV_SIGNAL_FORMAT, int32_t(FELMAR_SIM_DEFAULT_FORMAT), 0x3653, -1},
        {MCV_FIELD_LINE_OFFSETS, 0, 42, 42},
        {MCV_ACTIVE_LINES, 1080, 1080, -1},
        {MCV_ACTIVE_WIDTH, 1920, 1920, -1},
        {MCV_TC_TYPE, 32, -1, -1},
        {MCV_BIT_DEPTH, 10, -1, -1},
        {MCV_MODE_WORD, 3, -1, -1},
        {MCV_VIDEO_ENCODE_FORMAT, 128, -1, -1},
        {MCV_CONFIG_SWITCH, 0, -1, -1},
        {MCV_REFERENCE_STATUS, 0, 4, -1},
        {MCV_CAPTION_STATUS, 1, 0x1000, -1}, // the test signal's caption distribution packet
        {MCV_RP215, -1, -1, -1},
    };
    for (const ExpectedWords &row : table) {
        int64_t result = 0;
        const MEDIACMD cmd = get(row.valueId, MCMD_VALID_VALUECMD, &result);
        SCOPED_TRACE(row.valueId);
        EXPECT_GT(result, 0);
        EXPECT_EQ(cmd.value, row.value);
        EXPECT_EQ(cmd.value2, row.value2);
        EXPECT_EQ(cmd.value3, row.value3);
    }
    // Bit 0x100 is clear for this progressive raster, whose two line offsets are both 42. The
    // interlaced format further down sets the bit and gives two different offsets.
    EXPECT_EQ(get(MCV_FIELD_LINE_OFFSETS).extra2 & 0x100, 0);
    EXPECT_STREQ(get(MCV_REFERENCE_STATUS).text, "Locked to input");
    const MEDIACMD vpid = get(MCV_VPID);
    // The word is signed in the block, and this value has its top bit set, so it is compared as
    // unsigned.
    EXPECT_EQ(uint32_t(vpid.value2), 0x89CA0001u);
    EXPECT_TRUE(vpid.validMask & MCMD_VALID_TEXT);
}

TEST_F(Felmar, UnknownIdentifierAnswersMinusOne)
{
    for (uint32_t id : {0u, 12345u, 0xFFFFFFFFu}) {
        MEDIACMD cmd = valueBlock(MCMD_GET_VALUE, id);
        // A start value other than -1 proves that the board wrote the -1 into the block.
        cmd.value = 7;
        EXPECT_EQ(avSetMode(&handle, &cmd), -1);
        EXPECT_EQ(cmd.value, -1);
    }
    EXPECT_EQ(set(12345, 4), -1);
    MEDIACMD reopen = g_mediaCmdDefault;
    reopen.command = 99;
    EXPECT_EQ(avSetMode(&handle, &reopen), -1);
}

TEST_F(Felmar, SetValuesAreReadBack)
{
    EXPECT_GT(set(MCV_MONITOR_MODE, 14), 0);
    EXPECT_EQ(get(MCV_MONITOR_MODE).value, 14);
    EXPECT_GT(set(MCV_MODE_WORD, 7), 0);
    EXPECT_EQ(get(MCV_MODE_WORD).value, 7);
}

TEST_F(Felmar, HSFileQueryAnswersAnExistingFolder)
{
    MEDIACMD cmd = valueBlock(MCMD_GET_VALUE, MCV_HS_FILE, 0);
    // Here `value` carries the request in and the status out: 0 for success, with the folder's
    // path in `text`.
    cmd.value = 0x40000002;
    EXPECT_GT(avSetMode(&handle, &cmd), 0);
    EXPECT_EQ(cmd.value, 0);
    const size_t length = strnlen(cmd.text, sizeof cmd.text);
    ASSERT_GT(length, 0u);
    // The terminator must lie inside the array before stat() may read the text as a C string.
    ASSERT_LT(length, sizeof cmd.text);
    struct stat info {};
    ASSERT_EQ(stat(cmd.text, &info), 0) << cmd.text;
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(Felmar, DrawRecordsAreKeptPerPanel)
{
    MEDIACMD record = valueBlock(MCMD_SET_VALUE, MCV_DRAW_RECORD, MCMD_MASK_FULL);
    // A record names its panel in `index`, while a poll names it in `value`, which the answer then
    // overwrites with the stored type. The poll block can therefore not be sent twice without
    // setting `value` again.
    record.index = 2;
    record.value = 3;
    record.value2 = 0x800010;
    ASSERT_GT(avSetMode(&handle, &record), 0);

    MEDIACMD poll = valueBlock(MCMD_GET_VALUE, MCV_DRAW_TYPE, MCMD_MASK_DRAW_STATE);
    poll.value = 2;
    avSetMode(&handle, &poll);
    EXPECT_EQ(poll.value, 3);
    EXPECT_EQ(poll.value2, 0x800010);

    MEDIACMD other = valueBlock(MCMD_GET_VALUE, MCV_DRAW_TYPE, MCMD_MASK_DRAW_STATE);
    other.value = 1;
    avSetMode(&handle, &other);
    // Panel 1 has had no record, so it answers 254; the record of panel 2 must not show through.
    EXPECT_EQ(other.value, 254);
}

TEST_F(Felmar, SignalFormatChangesTheRasterAndRejectsUnknownCodes)
{
    ASSERT_GT(set(MCV_SIGNAL_FORMAT, int32_t(k1080i2997)), 0);
    const MEDIACMD offsets = get(MCV_FIELD_LINE_OFFSETS);
    EXPECT_EQ(offsets.value2, 21);
    EXPECT_EQ(offsets.value3, 584);
    EXPECT_EQ(offsets.extra2 & 0x100, 0x100);
    HKXVIDEO video{};
    avGetInfo(&handle, 1, AV_INFO_VIDEO, &video);
    EXPECT_EQ(video.rate, 30000u);
    EXPECT_EQ(video.fieldFlags, HKXVIDEO_FIELDS_TWO);

    // A refused code must leave the last good format in force, not fall back to the default.
    EXPECT_EQ(set(MCV_SIGNAL_FORMAT, 0x12345678), -1);
    EXPECT_EQ(uint32_t(get(MCV_SIGNAL_FORMAT).value), k1080i2997);
    EXPECT_EQ(uint32_t(get(MCV_INPUT_SIGNAL).value), FELMAR_SIM_DEFAULT_FORMAT)
        << "the input keeps its own format";
}

TEST_F(Felmar, ActiveRegionIsTheWholeFrameUntilSet)
{
    MEDIACMD whole = get(MCV_ACTIVE_REGION);
    EXPECT_EQ(whole.extra2, 0);
    EXPECT_EQ(whole.extra3, 1920);
    EXPECT_EQ(whole.value2, 0);
    EXPECT_EQ(whole.value3, 1080);

    // The region travels in two pairs: `extra2` and `extra3` for the horizontal part, `value2` and
    // `value3` for the vertical.
    MEDIACMD region = valueBlock(MCMD_SET_VALUE, MCV_ACTIVE_REGION, (MCMD_MASK_VALUES | MCMD_VALID_INDEX));
    region.extra2 = 10;
    region.extra3 = 1900;
    region.value2 = 42;
    region.value3 = 1000;
    avSetMode(&handle, &region);
    const MEDIACMD back = get(MCV_ACTIVE_REGION);
    EXPECT_EQ(back.extra2, 10);
    EXPECT_EQ(back.extra3, 1900);
    EXPECT_EQ(back.value2, 42);
    EXPECT_EQ(back.value3, 1000);

    // A set whose mask names none of the region's words takes the region back to the whole frame.
    MEDIACMD reset = valueBlock(MCMD_SET_VALUE, MCV_ACTIVE_REGION, MCMD_VALID_VALUECMD);
    avSetMode(&handle, &reset);
    EXPECT_EQ(get(MCV_ACTIVE_REGION).extra3, 1920);
}

TEST_F(Felmar, JournalKeepsCopiesOfEveryBlock)
{
    felmarSimJournalClear();
    MEDIACMD cmd = valueBlock(MCMD_GET_VALUE, MCV_LTC);
    avSetMode(&handle, &cmd);
    // An identifier the board does not know still makes an entry, with -1 as its result.
    cmd.valueId = 4242;
    avSetMode(&handle, &cmd);
    MEDIACMD bad = cmd;
    // With a wrong tag the entry records 0 received bytes, but the tag itself is kept so that the
    // bad call can be recognised. The zero handle does not keep the call out of the journal
    // either.
    bad.tag = 0;
    uint64_t none = 0;
    avSetMode(&none, &bad);
    cmd.valueId = 999; // changing the caller's block later changes no entry

    ASSERT_EQ(felmarSimJournalCount(), 3u);
    FELMAR_SIM_BLOCK e;
    ASSERT_EQ(felmarSimJournalEntry(0, &e), 0);
    EXPECT_EQ(e.handle, handle);
    EXPECT_EQ(e.received.valueId, uint32_t(MCV_LTC));
    // Question and answer are stored apart: the received copy still has the -1 from before the
    // board filled in the timecode.
    EXPECT_EQ(e.received.value, -1);
    EXPECT_NE(e.answer.value, -1);
    EXPECT_EQ(e.receivedBytes, uint32_t(MEDIACMD_BYTES));
    ASSERT_EQ(felmarSimJournalEntry(1, &e), 0);
    EXPECT_EQ(e.received.valueId, 4242u);
    EXPECT_EQ(e.result, -1);
    ASSERT_EQ(felmarSimJournalEntry(2, &e), 0);
    EXPECT_EQ(e.receivedBytes, 0u);
    EXPECT_EQ(e.received.tag, 0u);
    EXPECT_EQ(felmarSimJournalEntry(3, &e), -1);

    // Lowering the capacity below the present three entries trims the journal at once.
    felmarSimSetJournalCapacity(2);
    EXPECT_EQ(felmarSimJournalCount(), 2u);
}

TEST_F(Felmar, ScriptedAnswerReplacesTheSimulatedOne)
{
    FELMAR_SIM_ANSWER answer{};
    // Only the words named here are replaced; `value2` is left out on purpose, to show that it
    // keeps its default. The script's result takes the place of the call's own.
    answer.words = FELMAR_SIM_VALUE | FELMAR_SIM_VALUE3 | FELMAR_SIM_TEXT;
    answer.value = 1234;
    answer.value3 = 4;
    std::strcpy(answer.text, "scripted");
    answer.validMask = 0x80;
    answer.result = 77;
    felmarSimSetAnswer(MCV_LTC, &answer);

    int64_t result = 0;
    MEDIACMD cmd = get(MCV_LTC, MCMD_VALID_VALUECMD, &result);
    EXPECT_EQ(result, 77);
    EXPECT_EQ(cmd.value, 1234);
    EXPECT_EQ(cmd.value2, -1) << "words the script does not name stay";
    EXPECT_EQ(cmd.value3, 4);
    EXPECT_STREQ(cmd.text, "scripted");
    EXPECT_TRUE(cmd.validMask & 0x80);

    felmarSimClearAnswer(MCV_LTC);
    EXPECT_NE(get(MCV_LTC).value, 1234);
}

TEST_F(Felmar, FrameClockAdvancesTimecodesAndFrameTime)
{
    const MEDIACMD ltc0 = get(MCV_LTC);
    const MEDIACMD time0 = get(MCV_FRAME_TIME, MCMD_MASK_VALUE);
    FRAME_INFO info0{};
    // The frame structure and the single queries must agree on the same frame, so both are read
    // while the clock stands still.
    ASSERT_EQ(avFrame(handle, 1, 0, &info0, 0), 0);
    EXPECT_EQ(int32_t(info0.ltcFrame), ltc0.value);
    EXPECT_EQ(info0.ltcUserBits, uint32_t(ltc0.value2));
    EXPECT_EQ(ltc0.value3, 32);
    EXPECT_EQ(uint32_t(time0.value), kStartMs);

    felmarSimAdvanceFrames(10);
    felmarSimSettle();
    const MEDIACMD ltc1 = get(MCV_LTC);
    EXPECT_EQ(ltc1.value, ltc0.value + 10);
    EXPECT_EQ(get(MCV_VITC).value, ltc1.value);
    FRAME_INFO info1{};
    avFrame(handle, 1, 0, &info1, 0);
    EXPECT_EQ(int32_t(info1.ltcFrame), ltc1.value);
    EXPECT_EQ(int32_t(info1.vitcFrame), ltc1.value);
    EXPECT_EQ(info1.vitcUserBits, uint32_t(get(MCV_VITC).value2));
    // The two timecodes carry the same frame number, so their differing user bits are what would
    // reveal a mix-up between them.
    EXPECT_NE(info1.vitcUserBits, info1.ltcUserBits);
    EXPECT_NE(std::memcmp(&info0, &info1, sizeof info0), 0);

    const uint32_t time1 = uint32_t(get(MCV_FRAME_TIME, MCMD_MASK_VALUE).value);
    EXPECT_EQ(time1, vsyncGetCurMs()) << "the frame time runs on vsyncGetCurMs";
    EXPECT_EQ(time1 - kStartMs, 167u); // 10 frames of 1001/60 ms, rounded up

    // The clock now stands at 167 + 16 = 183 ms, and frame 11 is due at 11 * 1001 / 60 = 183.5 ms.
    // The frame time must stay at the last frame's 167 and not follow the clock.
    pontelSimAdvance(16); // not yet the next frame
    EXPECT_EQ(get(MCV_LTC).value, ltc1.value);
    EXPECT_EQ(uint32_t(get(MCV_FRAME_TIME, 0x10040).value), time1);
    EXPECT_EQ(felmarSimFrameCount(), 10u);
}

TEST_F(Felmar, TimecodeWrapsAtTheEndOfTheDay)
{
    // One hour is where the input's timecode starts; 23 more reach the wrap.
    const uint32_t dayFrames = 5178816;
    // The day has 60 * 86400 = 5184000 frame numbers less the 5184 that drop-frame counting skips,
    // so 5178816. An hour is 215784 of them; advancing 4963031 frames from there lands on 5178815,
    // the last number before 0.
    felmarSimAdvanceFrames(dayFrames - dayFrames / 24 - 1);
    EXPECT_EQ(get(MCV_LTC).value, int32_t(dayFrames - 1));
    felmarSimAdvanceFrames(1);
    EXPECT_EQ(get(MCV_LTC).value, 0);
}

TEST_F(Felmar, NoSignalAnswersMinusOne)
{
    felmarSimSetInputFormat(FELMAR_SIM_NO_SIGNAL);
    EXPECT_EQ(get(MCV_INPUT_SIGNAL).value, -1);
    EXPECT_EQ(get(MCV_LTC).value, -1);
    EXPECT_EQ(get(MCV_AUDIO_LEVELS).value, -1);
    FRAME_INFO info{};
    avFrame(handle, 1, 0, &info, 0);
    EXPECT_EQ(info.ltcFrame, 0xFFFFFFFFu);
    // Losing the input clears what is read from it, but the channel's own signal format stays.
    EXPECT_EQ(uint32_t(get(MCV_SIGNAL_FORMAT).value), FELMAR_SIM_DEFAULT_FORMAT);
}

TEST_F(Felmar, TransportCommandsSetTheState)
{
    EXPECT_EQ(avStatus(handle, 1, 1), AV_STATE_STOP);
    MEDIACMD play = g_mediaCmdDefault;
    play.command = MCMD_PLAY;
    avSetMode(&handle, &play);
    EXPECT_EQ(avStatus(handle, 1, 1), AV_STATE_PLAY);

    MEDIACMD status = g_mediaCmdDefault;
    status.command = MCMD_STATUS;
    avSetMode(&handle, &status);
    // The answer replaces the command word with the transport state, so the block is no longer a
    // status command afterwards.
    EXPECT_EQ(status.command, uint32_t(AV_STATE_PLAY));
    EXPECT_EQ(status.value, get(MCV_LTC).value);
}

TEST_F(Felmar, LineDataDeliversColourBarSamples)
{
    // Room for the head and 128 bytes of samples, that is 64 samples of 16 bits, in place of the
    // block's usual text.
    std::vector<unsigned char> buffer(MEDIACMD_HEAD_BYTES + 32 * 2 * 2);
    MEDIACMD head = valueBlock(MCMD_GET_VALUE, MCV_LINE_DATA, MCMD_MASK_VALUES);
    std::memcpy(buffer.data(), &head, MEDIACMD_HEAD_BYTES);
    auto *cmd = reinterpret_cast<MEDIACMD *>(buffer.data());
    // The size word must state the real buffer length, since it is the limit for what the board
    // writes behind the head.
    cmd->size = uint32_t(buffer.size());
    cmd->index = 32;
    cmd->value = 0;
    cmd->value2 = 0;
    cmd->value3 = 2;
    ASSERT_GT(avSetMode(&handle, cmd), 0);
    // A full line is 1920 pixels of two 16-bit samples each, 7680 bytes, although the buffer holds
    // only part of it.
    EXPECT_EQ(cmd->extra1, 1920 * 4);
    EXPECT_EQ(cmd->extra2, 0);
    uint16_t first[4];
    std::memcpy(first, buffer.data() + MEDIACMD_HEAD_BYTES, sizeof first);
    EXPECT_EQ(first[0], 512); // Cb of white
    // 75% of the narrow range: 64 + 0.75 * 876 = 721. White has no colour, so both chroma samples
    // sit at the middle, 512.
    EXPECT_EQ(first[1], 721); // Y of 75% white
    EXPECT_EQ(first[2], 512); // Cr
    EXPECT_EQ(first[3], 721);

    cmd->validMask = MCMD_MASK_VALUES | MCMD_VALID_ANCDATA;
    ASSERT_GT(avSetMode(&handle, cmd), 0);
    EXPECT_EQ(cmd->value3, 8) << "too small a block for a packet: the header alone";
    uint16_t header[8];
    std::memcpy(header, buffer.data() + MEDIACMD_HEAD_BYTES, sizeof header);
    EXPECT_EQ(header[6] << 8 | header[7], 0) << "no packet count";
}

// A block the size of what its size word says: the simulator must write
// nothing past it (AddressSanitizer reports it in the sanitizer build, the
// guard bytes in every build).
TEST_F(Felmar, BadBlocksAreRefusedAndSizesRespected)
{
    constexpr unsigned char kGuard = 0xA5;
    // `answered` tells the two outcomes apart: a result other than -1, or a refusal that leaves
    // the block byte for byte as it was.
    struct Case {
        const char *name;
        uint32_t tag;
        uint32_t size;
        uint32_t valueId;
        uint32_t validMask;
        bool answered;
    };
    const Case cases[] = {
        {"wrong tag", 0x12345678, MEDIACMD_BYTES, MCV_INPUT_SIGNAL, 0x12040, false},
        {"size below the head", MEDIACMD_TAG, 40, MCV_INPUT_SIGNAL, MCMD_MASK_VALUE_TEXT, false},
        {"text in 4 bytes", MEDIACMD_TAG, MEDIACMD_HEAD_BYTES + 4, MCV_INPUT_SIGNAL, MCMD_MASK_VALUE_TEXT, true},
        {"no text room", MEDIACMD_TAG, MEDIACMD_HEAD_BYTES, MCV_SIGNAL_FORMAT, MCMD_MASK_VALUE_TEXT, true},
        {"line data in 6 bytes", MEDIACMD_TAG, MEDIACMD_HEAD_BYTES + 6, MCV_LINE_DATA, MCMD_MASK_VALUES, true},
        {"scope structure", MEDIACMD_TAG, MEDIACMD_HEAD_BYTES + 8, MCV_DRAW_TYPE, MCMD_MASK_STRUCTURE, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t bytes = std::max<size_t>(c.size, 32);
        std::vector<unsigned char> block(bytes + 64, kGuard);
        MEDIACMD head = valueBlock(MCMD_GET_VALUE, c.valueId, c.validMask);
        head.tag = c.tag;
        head.size = c.size;
        // The index and count are far larger than the small blocks can serve, so a writer that
        // followed them instead of `size` would run into the guard bytes.
        head.index = 1000;
        head.value3 = 100000;
        // The copy stops at the stated size: the 40-byte case gets a cut head, and its guard bytes
        // stay whole.
        std::memcpy(block.data(), &head, std::min<size_t>(bytes, MEDIACMD_HEAD_BYTES));
        const std::vector<unsigned char> before = block;
        const int64_t result = avSetMode(&handle, reinterpret_cast<MEDIACMD *>(block.data()));
        if (c.answered) {
            EXPECT_NE(result, -1);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(block, before);
        }
        for (size_t i = bytes; i < block.size(); ++i)
            ASSERT_EQ(block[i], kGuard) << "byte " << i << " past the block";
    }
    const char *text = nullptr;
    EXPECT_EQ(avSetMode(&handle, reinterpret_cast<MEDIACMD *>(const_cast<char *>(text))), -1);
}

TEST_F(Felmar, ThreadsSendBlocksConcurrently)
{
    constexpr int kThreads = 4;
    constexpr int kBlocks = 2000;
    felmarSimSetJournalCapacity(64);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread uses its own panel number, so a poll must return exactly the value that
        // thread has just set, even though all four share one handle. Failures are counted in an
        // atomic and checked after the joins.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kBlocks; ++i) {
                MEDIACMD cmd = valueBlock(MCMD_SET_VALUE, MCV_DRAW_RECORD, MCMD_MASK_FULL);
                cmd.index = t;
                cmd.value = i;
                if (avSetMode(&handle, &cmd) <= 0)
                    ++wrong;
                MEDIACMD poll = valueBlock(MCMD_GET_VALUE, MCV_DRAW_TYPE, MCMD_MASK_DRAW_STATE);
                poll.value = t;
                if (avSetMode(&handle, &poll) <= 0 || poll.value != i)
                    ++wrong;
                // Opening and closing another channel 20 times during the run must not disturb the
                // blocks sent on the shared handle.
                if (t == 0 && i % 100 == 0) {
                    uint64_t extra = avOpen(1, 3, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
                    avClose(&extra);
                }
                pontelSimAdvance(1);
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
    // 16000 blocks went through, but the journal never grows beyond its capacity.
    EXPECT_EQ(felmarSimJournalCount(), 64u);
}

} // namespace

// The journal file exists only when a test or user creates it beforehand;
// then every open, close and set reaches it as one line.
TEST(FelmarJournalFile, RecordsOpensSetsAndClosesOnceTheFileExists)
{
    char dir[4096];
    ASSERT_EQ(zivStateDir(dir, sizeof dir), 0);
    // The name is appended without a separator, so the directory has to come with its closing
    // slash.
    const std::string path = std::string(dir) + "felmar-journal.txt";
    std::remove(path.c_str());
    felmarSimReset();

    // This open and close run while no file exists; they must not appear among the expected lines,
    // nor create the file.
    uint64_t quiet = avOpen(1, 0x3, AV_OPEN_CAPTURE, "x", 0, 0, 0);
    avClose(&quiet);
    FILE *created = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(created);
    std::fclose(created);
    felmarSimReset(); // the file is looked for again at the next open

    avSetActiveBoard(11);
    uint64_t handle = avOpen(1, 0xFF, AV_OPEN_CAPTURE, "AB", 0, 0, 0);
    ASSERT_NE(handle, 0u);
    MEDIACMD set = valueBlock(MCMD_SET_VALUE, 64002, MCMD_MASK_VALUE);
    set.value = 5;
    // 12 * 65536 + 34 = 786466, the decimal form in which the line below shows it.
    set.extra2 = (12 << 16) | 34;
    // Copied by length because a string copy would stop at the first zero and lose the "x".
    std::memcpy(set.text, "hi\0\0x", 5);
    avSetMode(&handle, &set);
    MEDIACMD get = valueBlock(MCMD_GET_VALUE, 64002);
    avSetMode(&handle, &get); // gets are not journalled
    avClose(&handle);
    felmarSimReset();

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The text runs to its last non-zero byte: "hi", two zeros, "x".
    const std::vector<std::string> expected = {
        "open board=11 video=0x1 audio=0xff name=4142",
        "set id=64002 mask=0x10040 extra1=2147483647 extra2=786466 extra3=-1 index=-1 "
        "value=5 value2=-1 value3=-1 text=6869000078",
        "close",
    };
    EXPECT_EQ(lines, expected);
    // Removed again because an existing file is what turns the journal on for later opens.
    std::remove(path.c_str());
}
