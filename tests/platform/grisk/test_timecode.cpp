/*
 * Checks the conversion between frame numbers and timecode in both directions: text, BCD, plain
 * bytes and a packed word, plus user bits, rate names and exported symbols. A type word steers
 * every conversion: its low byte is the rate code and the higher bits choose form, separators,
 * order, and field or pair counting. Small helpers wrap the calls, and most tests run a table of
 * cases through them, with the inputs printed on failure. Beyond the tables, a round trip over
 * rates and forms, a random run with guard bytes and a comparison with libavutil cover
 * combinations that no table lists.
 */
#include <timecode.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/timecode.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::array<uint8_t, 4>;

std::string text(uint32_t frame, uint32_t type)
{
    char out[TC2_STRING_BUFFER_SIZE];
    EXPECT_EQ(tc2String(frame, type, out), 0);
    return out;
}

// For the four-byte forms only: the type must select BCD (0x200) or plain bytes (0x400), since
// text would run past the array.
Bytes bytes(uint32_t frame, uint32_t type)
{
    Bytes out{};
    tc2String(frame, type, out.data());
    return out;
}

// The packed form can keep bits of the word it writes into, so the caller may give the earlier
// content.
uint32_t word(uint32_t frame, uint32_t type, uint32_t previous = 0)
{
    uint32_t out = previous;
    tc2String(frame, type, &out);
    return out;
}

// Takes its string by value because tc2Frame wants a writable buffer. The result starts at 12345,
// so a call that returns a number without storing it fails here.
int32_t frameOf(std::string timecode, uint32_t type)
{
    int32_t stored = 12345;
    const int32_t result = tc2Frame(timecode.data(), type, &stored);
    EXPECT_EQ(result, stored) << timecode;
    return result;
}

std::string digitsOnly(const std::string &s)
{
    std::string digits;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    return digits;
}

// Frame numbers that cover every minute shape of the drop-frame rates (the
// first eleven minutes) and then the rest of the count in a coarse stride.
std::vector<uint32_t> sampleFrames(uint32_t perSecond, uint32_t last)
{
    // At 30 frames per second the dense part is 19800 frames. It includes the tenth minute, which
    // drops no numbers, and the minutes on both sides of it, which do.
    std::vector<uint32_t> frames;
    const uint32_t elevenMinutes = 11 * 60 * perSecond;
    for (uint32_t n = 0; n < elevenMinutes && n <= last; ++n)
        frames.push_back(n);
    for (uint32_t n = elevenMinutes; n <= last; n += 997)
        frames.push_back(n);
    // The last three seconds are added whole, so the end of the day is tested frame by frame. The
    // subtraction is unsigned, so last must be at least 3 * perSecond. Numbers may occur twice,
    // which does no harm to the comparison.
    for (uint32_t n = last - 3 * perSecond; n <= last; ++n)
        frames.push_back(n);
    return frames;
}

// The low byte is left zero for the rate code: kText | 2 is 0x32102.
constexpr uint32_t kText = 0x32100;   // all parts, separators, extended, text

} // namespace

// The maximum is the last frame number, not the count: 30 * 86400 - 1 = 2591999 at rate 2. Rate 4
// drops 108 numbers an hour, 2592 a day, which gives 2589407. For fields the last frame is
// doubled, 5183998, so the odd field after it is not counted; codes 16, 32, 34 and 64 keep their
// value. Unknown codes take the value of rate 4.
TEST(Timecode, DayMaximumForFramesAndFields)
{
    struct Case { uint32_t rate, frames, fields; };
    const Case cases[] = {
        { 1, 2073599, 4147198 }, { 2, 2591999, 5183998 }, { 4, 2589407, 5178814 },
        { 8, 2159999, 4319998 }, { 16, 4319999, 4319999 }, { 32, 5178815, 5178815 },
        { 34, 5181407, 5181407 }, { 64, 5183999, 5183999 }, { 68, 8639999, 17279998 },
        { 69, 2589407, 5178814 }, { 128, 2073599, 4147198 }, { 132, 2073599, 4147198 },
        { 0, 2589407, 5178814 }, { 3, 2589407, 5178814 }, { 255, 2589407, 5178814 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tc2Maximum(c.rate), c.frames) << c.rate;
        EXPECT_EQ(tc2Maximum(c.rate | 0x10000000), c.fields) << c.rate;
        EXPECT_EQ(tc2Maximum(c.rate | kText), c.frames) << "form bits ignored, rate " << c.rate;
    }
}

// A day is the maximum plus one, so -1 becomes the last frame. In fields at rate 1 that is -1 +
// 4147199 = 4147198. The C++ remainder of a negative number is not positive, which is why the
// INT32_MIN case adds a day to it.
TEST(Timecode, RangeWrapsIntoOneDay)
{
    struct Case { int32_t frame; uint32_t type; int32_t expected; };
    const Case cases[] = {
        { -1, 2, 2591999 }, { 2592000, 2, 0 }, { 2591999, 2, 2591999 }, { 0, 2, 0 },
        { 5 * 2592000 + 7, 2, 7 }, { -2592000, 2, 0 },
        // More than a day below zero still lands inside the day.
        { -2592001, 2, 2591999 }, { INT32_MIN, 2, int32_t((int64_t(INT32_MIN) % 2592000) + 2592000) },
        { -1, 0x10000001, 4147198 }, { -120, 8, 2159880 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(tc2Range(c.frame, c.type), c.expected) << c.frame << " type " << c.type;
}

// Frame 1799 at 30 per second is 59 * 30 + 29, hence "59:29". The cases show the bits at work:
// 0x20000 writes all parts, 0x10000 the separators, 0x40000 the rate letter, 0x1000 reverses the
// order. Without 0x20000 leading zeros are left out, but a lone "0" remains.
TEST(Timecode, TextForms)
{
    struct Case { uint32_t frame, type; const char *expected; };
    // Rate 132 adds one number for each 1199 frames: 1199 shows as 1200 = 50 * 24, so
    // "00:00:50+00". The clamp without the extended bit lets the day's length itself through: at
    // 24 per second 2073600 is still "24:00:00-00", and 2073601 falls back to the last frame of
    // the day.
    const Case cases[] = {
        // Styles of the text
        { 1799, 0x32102, "00:00:59:29" }, { 1799, 0x10002, "59:29" }, { 1799, 0x00002, "5929" },
        { 30, 0x10002, "1:00" }, { 1799, 0x70002, "00:00:59:29 N" }, { 1799, 0x20002, "00005929" },
        { 5, 0x10002, "5" }, { 0, 0x10002, "0" }, { 0, 0x50002, "0 N" }, { 0, 0x00102, "0" },
        { 108000, 0x10002, "1:00:00:00" }, { 1800, 0x10004, "1:00;02" },
        { 1799, 0xB2104, "00:00:59:29" },   // ':' before the frames in place of ';'
        { 1799, 0x33102, "29:59:00:00" },   // reversed
        // A letter per rate; codes without one get a second space
        { 0, 0x70001, "00:00:00-00 F" }, { 0, 0x70004, "00:00:00;00 D" },
        { 0, 0x70008, "00:00:00.00 P" }, { 0, 0x70010, "00:00:00.00 p" },
        { 0, 0x70020, "00:00:00;00 d" }, { 0, 0x70022, "00:00:00;00  " },
        { 0, 0x70040, "00:00:00:00 n" }, { 0, 0x70044, "00:00:00^00 0" },
        { 0, 0x70045, "00:00:00.00 I" }, { 0, 0x70080, "00:00:00_00 f" },
        { 0, 0x70084, "00:00:00+00 t" }, { 0, 0x70003, "00:00:00:00  " },
        // Drop frame
        { 1798, 0x32104, "00:00:59;28" }, { 1800, 0x32104, "00:01:00;02" },
        { 17982, 0x32104, "00:10:00;00" }, { 17981, 0x32104, "00:09:59;29" },
        { 3600, 0x32120, "00:01:00;04" }, { 3600, 0x32122, "00:01:00;02" },
        { 2589407, 0x30104, "23:59:59;29" },
        // 23.98 stretches its count
        { 1199, 0x32184, "00:00:50+00" }, { 2073599, 0x30184, "24:01:12+00" },
        // Plain rates
        { 90000 + 1500 + 24, 0x32108, "01:01:00.24" }, { 4319999, 0x32110, "23:59:59.49" },
        { 5183999, 0x32140, "23:59:59:59" }, { 8639999, 0x32144, "23:59:59^99" },
        { 1799, 0x32103, "00:00:59:29" },   // an unknown code counts 30 per second
        // Clamp to one day without the extended bit
        { 2073600, 0x30101, "24:00:00-00" }, { 2073601, 0x30101, "23:59:59-23" },
        { 0xFFFFFFFF, 0x30101, "23:59:59-23" },
        // Fields: halved after the clamp
        { 3598, 0x10030102, "00:00:59:29" }, { 5183999, 0x10030102, "23:59:59:29" },
        { 5184000, 0x10030102, "23:59:59:29" },
        // Frame digits counting pairs at the high rates only
        { 59, 0x430140, "00:00:00:29" }, { 3600, 0x432120, "00:01:00;02" },
        { 29, 0x430102, "00:00:00:29" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(c.frame, c.type), c.expected) << c.frame << " type 0x" << std::hex << c.type;
}

// With the extended bit the count runs on past a day and then jumps to the highest text instead of
// wrapping: at rate 2, 99 * 108000 - 1 is "98:59:59:29" and the next frame "99:59:59:29". A second
// limit of 10789200 holds for all rates; 50 per second meets it at 59:56:23.49, long before 99
// hours. Field counts are halved before they meet these limits.
TEST(Timecode, ExtendedCountStopsAtNinetyNineHours)
{
    struct Case { uint32_t frame, type; const char *expected; };
    const Case cases[] = {
        { 30 * 108000, 0x32102, "30:00:00:00" },
        { 99 * 108000 - 1, 0x32102, "98:59:59:29" }, { 99 * 108000, 0x32102, "99:59:59:29" },
        { 99 * 86400 - 1, 0x32101, "98:59:59-23" }, { 99 * 86400, 0x32101, "99:59:59-23" },
        { 99 * 107892 - 1, 0x32104, "98:59:59;29" }, { 99 * 107892, 0x32104, "99:59:59;29" },
        { 99 * 90000, 0x32108, "99:59:59.24" }, { 99 * 86400, 0x32180, "99:59:59_23" },
        // High rates reach the common limit first
        { 10789199, 0x32110, "59:56:23.49" }, { 10789200, 0x32110, "99:59:59.49" },
        { 10789200, 0x32140, "99:59:59:59" }, { 10789200, 0x432140, "99:59:59:29" },
        { 10789200, 0x32144, "99:59:59^99" },
        // Codes without their own counting
        { 10789199, 0x32103, "99:53:59:29" }, { 10789200, 0x32103, "99:59:59:29" },
        // 23.98: from a raw count of 99 hours on
        { 8553599, 0x32184, "99:04:57+04" }, { 8553600, 0x32184, "99:59:59+23" },
        // Field counts share the frame limits after halving
        { 2 * (99 * 108000 - 1) + 1, 0x10032102, "98:59:59:29" },
        { 2 * 99 * 108000, 0x10032102, "99:59:59:29" },
        { 0xFFFFFFFF, 0x32102, "99:59:59:29" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(c.frame, c.type), c.expected) << c.frame << " type 0x" << std::hex << c.type;
}

TEST(Timecode, IrigFrameNumberIsTheTimeOfDay)
{
    // Here the number is no count but packed fields: hours from bit 26, minutes from bit 20,
    // seconds from bit 14, and thousandths below. 789 thousandths show as "78", cut and not
    // rounded.
    const uint32_t time = 12u << 26 | 34u << 20 | 56u << 14 | 789u;
    struct Case { uint32_t irigType; const char *expected; };
    const Case cases[] = {
        { 0, "12:34:56.78" }, { 1, "12:34:56.00" }, { 2, "12:34:56.00" }, { 3, "12:34:56.00" },
        { 4, "12:34:56.00" }, { 5, "12:34:56.78" }, { 6, "12:34:56.00" }, { 7, "12:34:56.78" },
        { 12, "12:34:56.00" }, { 14, "12:34:56.00" }, { 9, "12:34:56.78" },
    };
    // The subtype goes in from bit 24 and decides whether the fraction is written or stays "00".
    for (const Case &c : cases)
        EXPECT_EQ(text(time, 0x30145 | c.irigType << 24), c.expected) << c.irigType;
    // No clamp, even without the extended bit; parts never exceed two digits.
    EXPECT_EQ(text(0xFFFFFFFF, 0x30145), "63:63:63.99");
    // This rate has no way back: its text gives -1, not a frame number.
    EXPECT_EQ(frameOf("12:34:56.78", 0x145), -1);
}

// In BCD 59 is written as 0x59, in the plain byte form as 0x3B. The first byte also carries flags:
// 0x100000 in the type sets 0x40, but only for rates with bit 4, and 0x200000 sets 0x80 at any
// rate tried here. Reversing swaps the byte order, so seconds and frames come first as 0x29, 0x59.
TEST(Timecode, BcdAndByteForms)
{
    struct Case { uint32_t frame, type; Bytes expected; };
    const Case cases[] = {
        { 1799, 0x202, { 0x00, 0x00, 0x59, 0x29 } },
        { 1799, 0x402, { 0x00, 0x00, 0x3B, 0x1D } },
        { 1799, 0x1202, { 0x29, 0x59, 0x00, 0x00 } },
        { 1799, 0x1402, { 0x1D, 0x3B, 0x00, 0x00 } },
        { 1800, 0x100204, { 0x40, 0x01, 0x00, 0x02 } },   // drop-frame flag
        { 1800, 0x300204, { 0xC0, 0x01, 0x00, 0x02 } },
        { 1800, 0x100202, { 0x00, 0x01, 0x00, 0x00 } },   // no flag: rate lacks bit 4
        { 6000, 0x100244, { 0x40, 0x01, 0x00, 0x00 } },   // rate 68 has bit 4
        { 1800, 0x200202, { 0x80, 0x01, 0x00, 0x00 } },
        { 86399 * 60 + 59, 0x400240, { 0x23, 0x59, 0x59, 0x29 } },
        { 99 * 86400, 0x2201, { 0x99, 0x59, 0x59, 0x23 } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(bytes(c.frame, c.type), c.expected) << c.frame << " type 0x" << std::hex << c.type;
}

TEST(Timecode, PackedWordLayouts)
{
    // 01:02:03;04 at rate 4 is frame 111582; at rate 2 01:02:03:04 is 111694.
    struct Case { uint32_t frame, type, previous, expected; };
    // The word holds hours from bit 19, minutes from bit 13, a set bit 12, seconds from bit 6 and
    // frames below. 01:02:03;04 is 0x80000 + 0x4000 + 0x1000 + 0xC0 + 4 = 0x850C4, and drop frame
    // adds bit 24. Type bit 30 moves all of it up by seven: 0x84286200. Type bit 31 keeps the
    // seven spare bits of the previous word, so 0xFF stays on top in the second case.
    const Case cases[] = {
        { 111582, 0x00000804, 0xFFFFFFFF, 0x010850C4 },
        { 111582, 0x80000804, 0xFFFFFFFF, 0xFF0850C4 },
        { 111582, 0x40000804, 0xFFFFFFFF, 0x84286200 },
        { 111582, 0xC0000804, 0xFFFFFFFF, 0x8428627F },
        { 111582, 0x80000804, 0x00000000, 0x010850C4 },
        { 111694, 0x00000802, 0xFFFFFFFF, 0x000850C4 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(word(c.frame, c.type, c.previous), c.expected) << "type 0x" << std::hex << c.type;
        uint32_t packed = c.expected;
        // The reader must pass over the kept bits: 0xFF0850C4 and 0x010850C4 both give 111582.
        EXPECT_EQ(tc2Frame(&packed, c.type, nullptr), int32_t(c.frame)) << "type 0x" << std::hex << c.type;
    }
    uint32_t packed = 0x010850C4;
    EXPECT_EQ(tc2Frame(&packed, 0x800, nullptr), -1) << "a packed word needs a rate code";
    // Hours past the five-bit field are cut to it rather than spilling over.
    EXPECT_EQ(word(40 * 108000, 0x2802), 8u << 19 | 1u << 12);
}

// Reads text leniently: letters are skipped, and a space or control character ends the reading.
// Parts are not checked against their range, so "00:00:99:99" counts 99 * 30 + 99. Text without a
// usable rate gives -1 for code 3, while type 0 takes the rate from the separator.
TEST(Timecode, FrameFromText)
{
    struct Case { const char *timecode; uint32_t type; int32_t expected; };
    // Digits pair up from the right: "123" is one second and 23 frames, 53. Exactly nine digits
    // end in thousandths, so "123456500" adds 500 * 30 / 1000 = 15 frames to 12:34:56; at 25 per
    // second 12.5 is cut to 12. Ten digits are read as their first eight. The fifteenth character
    // is the last one read: a 5 after fourteen dots counts, after fifteen it does not.
    const Case cases[] = {
        { "12:34:56;20", 0, 1357542 }, { "01:00:00:00", 3, -1 },
        { "00:01:00;02", 0x104, 1800 }, { "00:01:00;02", 0x122, 3600 },
        { "00:00:50+00", 0x184, 1199 }, { "24:01:12+00", 0x184, 2073599 },
        { "00:00:99:99", 0x102, 99 * 30 + 99 }, { "00:00:59:29", 0x32102, 1799 },
        // The separator after the sixth digit picks the rate when the type has none
        { "01:00:00-00", 0x100, 86400 }, { "01:00:00F00", 0x100, 86400 },
        { "01:00:00.00", 0x100, 90000 }, { "01:00:00P00", 0x100, 90000 },
        { "01:00:00p00", 0x100, 90000 }, { "01:00:00;00", 0x100, 107892 },
        { "01:00:00D00", 0x100, 107892 }, { "01:00:00d00", 0x100, 107892 },
        { "01:00:00N00", 0x100, 108000 }, { "01:00:00n00", 0x100, 108000 },
        { "01:00:00_00", 0x100, 86400 }, { "01:00:00f00", 0x100, 86400 },
        { "01:00:00+00", 0x100, 86328 }, { "01:00:00t00", 0x100, 86328 },
        { "01:00:00:00", 0x100, 108000 }, { "01;00:00:00", 0x100, 108000 },
        { "01:00:00;00", 0x108, 90000 },   // the type's rate wins
        // Fewer digits are right-aligned, the last two always the frames
        { "5929", 0x102, 1799 }, { "1:00", 0x102, 30 }, { "123", 0x102, 53 }, { "7", 0x102, 7 },
        { "", 0x102, 0 }, { "29:59:00:00", 0x1102, 1799 },
        { "29:59", 0x1102, 59 * 108000 + 29 * 1800 },   // right-aligned, then reversed: MM:HH
        // Garbage and limits
        { "ab12cd34", 0x102, 394 }, { "00:01 99", 0x102, 1 }, { "\x01" "12", 0x102, 0 },
        { "\xff" "12", 0x102, 12 }, { "1234567890", 0x102, 1358958 },
        { "..............5", 0x102, 5 }, { "...............5", 0x102, 0 },
        // Nine digits: thousandths of a second, scaled to the rate's frames
        { "123456500", 0x102, 1358895 }, { "12:34:56.500", 0x100, 12 * 90000 + 34 * 1500 + 56 * 25 + 12 },
        { "000000500", 0x144, 50 }, { "000000500", 0x110, 25 }, { "000000500", 0x400140, 30 },
        // Frame pairs and fields
        { "00:00:00:29", 0x400140, 58 }, { "00:00:59:29", 0x10000102, 3598 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(frameOf(c.timecode, c.type), c.expected) << c.timecode << " type 0x" << std::hex << c.type;
}

TEST(Timecode, FrameFromNullInputIsZero)
{
    // Starts non-zero to prove that null input still writes the result.
    int32_t stored = 99;
    EXPECT_EQ(tc2Frame(nullptr, 0x102, &stored), 0);
    EXPECT_EQ(stored, 0);
    char timecode[] = "00:00:01:00";
    EXPECT_EQ(tc2Frame(timecode, 0x102, nullptr), 30) << "no result address is fine";
}

TEST(Timecode, TextReadStopsAfterFifteenCharacters)
{
    // No terminator: a read past the fifteenth byte would show under ASan.
    char unterminated[15];
    std::memset(unterminated, '1', sizeof unterminated);
    // Only the first eight of the fifteen digits count, which makes 11:11:11:11.
    EXPECT_EQ(tc2Frame(unterminated, 0x102, nullptr), 11 * 108000 + 11 * 1800 + 11 * 30 + 11);
}

// Reading BCD clears flag bits in the caller's buffer, so a caller that needs the flags must look
// at them first. At rates 2 and 4 the hours keep six bits, 0xC1 becoming 0x01; at rate 64 only the
// top bit goes and 0x41 reads as 41 hours. Reversed input has its first byte masked, while the
// last stays 0x81 although it counts as one hour.
TEST(Timecode, BcdFrameMasksTheWordInPlace)
{
    struct Case { uint32_t type; Bytes input, masked; int32_t expected; };
    const Case cases[] = {
        { 0x204, { 0xC1, 0x02, 0x03, 0x04 }, { 0x01, 0x02, 0x03, 0x04 }, 111582 },
        { 0x202, { 0x81, 0x02, 0x03, 0x04 }, { 0x01, 0x02, 0x03, 0x04 }, 111694 },
        { 0x240, { 0xC1, 0x02, 0x03, 0x04 }, { 0x41, 0x02, 0x03, 0x04 }, 41 * 216000 + 2 * 3600 + 3 * 60 + 4 },
        { 0x400240, { 0x01, 0x02, 0x03, 0xC4 }, { 0x01, 0x02, 0x03, 0x04 }, 216000 + 2 * 3600 + 3 * 60 + 8 },
        { 0x401240, { 0xC4, 0x03, 0x02, 0x81 }, { 0x04, 0x03, 0x02, 0x81 }, 216000 + 2 * 3600 + 3 * 60 + 8 },
        { 0x1202, { 0xC4, 0x03, 0x02, 0x81 }, { 0x04, 0x03, 0x02, 0x81 }, 111694 },
        { 0x10000202, { 0x00, 0x00, 0x59, 0x29 }, { 0x00, 0x00, 0x59, 0x29 }, 3598 },
        { 0x203, { 0x01, 0x02, 0x03, 0x04 }, { 0x01, 0x02, 0x03, 0x04 }, -1 },
    };
    for (const Case &c : cases) {
        // A copy, since the call changes the bytes and the table must stay as it is.
        Bytes word = c.input;
        EXPECT_EQ(tc2Frame(word.data(), c.type, nullptr), c.expected) << "type 0x" << std::hex << c.type;
        EXPECT_EQ(word, c.masked) << "type 0x" << std::hex << c.type;
    }
}

// Bytes are taken in order until one exceeds sixty, and those before it are right-aligned: 3, 4,
// 61, 9 is three seconds and four frames, 94. The bytes are signed, so 200 is -56, does not exceed
// sixty, and is subtracted. A first byte of 61 leaves nothing and gives 0.
TEST(Timecode, ByteFormTakesPartsUntilOneAboveSixty)
{
    struct Case { uint32_t type; Bytes input; int32_t expected; };
    const Case cases[] = {
        { 0x402, { 1, 2, 3, 4 }, 111694 },
        { 0x402, { 3, 4, 61, 9 }, 3 * 30 + 4 },
        { 0x402, { 2, 3, 4, 61 }, 2 * 1800 + 3 * 30 + 4 },
        { 0x402, { 2, 3, 4, 200 }, 2 * 108000 + 3 * 1800 + 4 * 30 - 56 },   // 200 reads as -56
        { 0x402, { 61, 1, 1, 1 }, 0 },
        { 0x402, { 0xFF, 0, 0, 5 }, -108000 + 5 },   // signed bytes
        { 0x1402, { 4, 3, 2, 1 }, 111694 },
        { 0x401, { 0, 0, 59, 23 }, 1439 },
    };
    for (const Case &c : cases) {
        Bytes word = c.input;
        EXPECT_EQ(tc2Frame(word.data(), c.type, nullptr), c.expected) << "type 0x" << std::hex << c.type;
    }
}

TEST(Timecode, EveryFormReadsBackWhatItWrote)
{
    const uint32_t rates[] = { 1, 2, 4, 8, 16, 32, 34, 64, 68, 128, 132 };
    const uint32_t forms[] = { kText, 0x30100, 0x10100, 0x100, 0x33100, 0x200, 0x1200, 0x400, 0x1400, 0x800,
                               0x40000800, 0x10032100, 0x430100, 0x400200 };
    for (uint32_t rate : rates) {
        for (uint32_t form : forms) {
            const uint32_t type = rate | form;
            // Only these four codes count in pairs; at the others the pair bit changes nothing, so
            // odd frames survive there.
            const bool pairs = (form & 0x400000) && (rate == 16 || rate == 32 || rate == 34 || rate == 64);
            // Hundredths from 61 on fit none of the binary forms: BCD keeps
            // the top bit of a byte as a flag, the packed word has six bits
            // for the frames and the byte form stops at a byte above 60.
            if (rate == 68 && (form & 0xF00) != 0x100)
                continue;
            for (uint32_t n = 0; n <= tc2Maximum(rate); n += 7919) {
                // The input must be a number the form can hold. Fields are halved on writing and
                // doubled on reading, so only even counts come back; with pairs the lowest bit is
                // cleared for the same reason, 7919 becoming 7918.
                const uint32_t frame = (form & 0x10000000) ? 2 * n : (pairs ? n & ~1u : n);
                std::array<char, TC2_STRING_BUFFER_SIZE> out{};
                tc2String(frame, type, out.data());
                ASSERT_EQ(tc2Frame(out.data(), type, nullptr), int32_t(frame))
                    << "rate " << rate << " form 0x" << std::hex << form << std::dec << " frame " << frame;
            }
        }
    }
}

TEST(Timecode, OutputStaysWithinItsBuffer)
{
    // A fixed seed makes the sequence the same in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 200000; ++i) {
        // Purely random values would rarely touch the extremes. A quarter of the frames therefore
        // lie just below 2^32, and a third of the types keep the upper half of each byte fully
        // set.
        const uint32_t frame = (i % 4 == 0) ? 0xFFFFFFFF - uint32_t(i) : random();
        const uint32_t type = (i % 3 == 0) ? 0xFFFFFFFF ^ (random() & 0x0F0F0F0F) : random();
        const uint32_t form = type & 0xF00;
        const bool binary = form == 0x200 || form == 0x400 || form == 0x800;
        std::array<char, 32> out;
        out.fill('#');
        // Ends the strlen() below inside the array even if no terminator was written.
        out.back() = '\0';
        tc2String(frame, type, out.data());
        // The binary forms may hold zero bytes, so their length is fixed at four and not measured.
        const size_t written = binary ? 4 : std::strlen(out.data()) + 1;
        ASSERT_LE(written, size_t(TC2_STRING_BUFFER_SIZE) - 1) << std::hex << frame << " " << type;
        // Whatever lies behind the output must still be the filler. The last byte is left out
        // because it holds the terminator set above.
        for (size_t b = written; b < out.size() - 1; ++b)
            ASSERT_EQ(out[b], '#') << std::hex << frame << " " << type;

        // Reading garbage of any form neither crashes nor reads past 15 bytes.
        char garbage[15];
        for (char &c : garbage)
            c = char(random());
        tc2Frame(garbage, type, nullptr);
    }
}

TEST(Timecode, UserBits)
{
    char out[UB2_STRING_BUFFER_SIZE];
    EXPECT_EQ(ub2String(0x1234ABCD, 0, out), 0);
    EXPECT_STREQ(out, "1234ABCD");
    ub2String(0x0000000F, 0x32102, out);
    EXPECT_STREQ(out, "0000000F");

    struct Case { const char *text; uint32_t expected; };
    // After an optional 0x at most eight characters are read, and separators use them up too:
    // eight dashes before "12" leave 0. Further digits are cut off rather than shifted in, so
    // "1234abcd99" is 0x1234ABCD.
    const Case cases[] = {
        { "12-34", 0x1234 }, { "1234abcd99", 0x1234ABCD }, { "0x00ff", 0xFF }, { "0XfF", 0xFF },
        { "", 0 }, { "0", 0 }, { "x1", 0x1 }, { "--------12", 0 }, { "1234ABCD", 0x1234ABCD },
        { "0x1234abcd5", 0x1234ABCD },
    };
    for (const Case &c : cases) {
        uint32_t stored = 77;
        EXPECT_EQ(ub2Value(c.text, 0, &stored), c.expected) << c.text;
        EXPECT_EQ(stored, c.expected) << c.text;
    }
    uint32_t stored = 77;
    EXPECT_EQ(ub2Value(nullptr, 0, &stored), 0u);
    EXPECT_EQ(stored, 0u);
}

// Digits are paired from the right, so "12345" becomes "1:23:45", and more than eight are cut to
// the first eight. The rate picks the last separator unless 0x80000 forces a colon. 0x20000 fills
// up to all four parts, even from an empty string.
TEST(Timecode, AddColons)
{
    struct Case { const char *digits; uint32_t type; const char *expected; };
    const Case cases[] = {
        { "5929", 4, "59;29" }, { "12345", 2, "1:23:45" }, { "12345678", 1, "12:34:56-78" },
        { "1234567890", 8, "12:34:56.78" }, { "5", 2, "5" }, { "", 2, "" },
        { "5929", 0x20004, "00:00:59;29" }, { "", 0x20002, "00:00:00:00" },
        { "12345678", 0x20084, "12:34:56+78" }, { "5929", 0x80004, "59:29" },
    };
    for (const Case &c : cases) {
        char out[TC2_STRING_BUFFER_SIZE];
        tc2AddColons(out, c.digits, c.type);
        EXPECT_STREQ(out, c.expected) << c.digits << " type 0x" << std::hex << c.type;
    }
}

// The subtype from bit 24 matters only with code 69: 0x01000002 is still "NTSC Non-Drop". Subtype
// 7 falls back to plain "IRIG", and unknown codes are named like rate 2, although their day
// maximum is that of rate 4.
TEST(Timecode, RateNames)
{
    struct Case { uint32_t type; const char *expected; };
    const Case cases[] = {
        { 1, "NTSC FILM" }, { 2, "NTSC Non-Drop" }, { 4, "NTSC Drop Frame" }, { 8, "PAL" },
        { 16, "PAL 720P" }, { 32, "NTSC 59.94 720P" }, { 34, "NTSC 59.97 720P" },
        { 64, "NTSC 60 720P" }, { 68, "100ths of a second" }, { 69, "IRIG" },
        { 0x01000045, "IRIG Type A" }, { 0x02000045, "IRIG Type B" }, { 0x03000045, "IRIG Type D" },
        { 0x04000045, "IRIG Type E" }, { 0x05000045, "IRIG Type G" }, { 0x06000045, "IRIG Type H" },
        { 0x07000045, "IRIG" }, { 0x01000002, "NTSC Non-Drop" }, { 128, "NTSC FILM" },
        { 132, "23.98 Drop Frame" }, { 0, "NTSC Non-Drop" }, { 77, "NTSC Non-Drop" },
    };
    for (const Case &c : cases) {
        char out[TCTYPE_NAME_BUFFER_SIZE];
        EXPECT_EQ(tctype2String(c.type, out), 0);
        EXPECT_STREQ(out, c.expected) << "type 0x" << std::hex << c.type;
    }
}

TEST(Timecode, ExportsOnlyTheSixCFunctions)
{
    // This test program is linked with exported symbols, as the program is.
    for (const char *name : { "tc2Maximum", "tc2Range", "tc2String", "tc2Frame", "ub2String", "ub2Value" })
        EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
    for (const char *name : { "tc2AddColons", "tctype2String" })
        EXPECT_EQ(dlsym(RTLD_DEFAULT, name), nullptr) << name;
}

// libavutil formats SMPTE timecode for the common rates: our digits must be
// its digits, and our reader must give back the frame number from its text.
// Its separators are ':' (';' for drop frame) where ours are the rate's own,
// so only digits are compared. It counts hours on without end; our extended
// count stops at 99 hours (about 50 at the 60-frame rates), so the run past
// one day stays below that.
TEST(Timecode, AgreesWithLibavutil)
{
    struct Case { AVRational rate; bool drop; uint32_t code; uint32_t perSecond; };
    const Case cases[] = {
        { { 24, 1 }, false, 1, 24 }, { { 24, 1 }, false, 128, 24 }, { { 25, 1 }, false, 8, 25 },
        { { 30, 1 }, false, 2, 30 }, { { 30000, 1001 }, true, 4, 30 }, { { 50, 1 }, false, 16, 50 },
        { { 60000, 1001 }, true, 32, 60 }, { { 60, 1 }, false, 64, 60 },
    };
    for (const Case &c : cases) {
        AVTimecode tc;
        // Start frame 0, so that libavutil's frame numbers equal ours.
        ASSERT_EQ(av_timecode_init(&tc, c.rate, c.drop ? AV_TIMECODE_FLAG_DROPFRAME : 0, 0, nullptr), 0);
        const uint32_t type = c.code | kText;
        std::vector<uint32_t> frames = sampleFrames(c.perSecond, tc2Maximum(c.code));
        // Past one day with the extended bit, up to 98 hours.
        const uint32_t end = std::min(98 * 3600 * c.perSecond, 10789199u);
        for (uint32_t n = tc2Maximum(c.code) + 1; n <= end; n += 100003)
            frames.push_back(n);
        for (uint32_t n : frames) {
            char theirs[AV_TIMECODE_STR_SIZE];
            av_timecode_make_string(&tc, theirs, int(n));
            const std::string ours = text(n, type);
            ASSERT_EQ(digitsOnly(ours), digitsOnly(theirs)) << "rate " << c.code << " frame " << n;
            // The type names the rate, so the ':' in libavutil's text cannot select another one.
            // The extended bit is not needed for reading numbers past one day.
            ASSERT_EQ(frameOf(theirs, 0x100 | c.code), int32_t(n)) << "rate " << c.code << " " << theirs;
        }
    }
}
