#include "timecode.h"

#include <algorithm>
#include <cstring>

// A timecode is handled as four parts, hours, minutes, seconds and frames, in
// that order unless the type reverses them. Every rate is counted with one
// model: an hour of six ten-minute blocks, each of which keeps all its frame
// numbers in its first minute and skips the rate's first `dropped` frame
// numbers in the nine minutes that follow. Non-drop rates skip none.

namespace {

// Type-word bits
constexpr uint32_t kRateMask = 0x000000FF;
constexpr uint32_t kFormMask = 0x00000F00;
constexpr uint32_t kFormBcd = 0x00000200;
constexpr uint32_t kFormBytes = 0x00000400;
constexpr uint32_t kFormPacked = 0x00000800;
constexpr uint32_t kReversed = 0x00001000;
constexpr uint32_t kExtended = 0x00002000;
constexpr uint32_t kTextSeparators = 0x00010000;
constexpr uint32_t kTextAllParts = 0x00020000;
constexpr uint32_t kTextRateLetter = 0x00040000;
constexpr uint32_t kTextColonFrames = 0x00080000;
constexpr uint32_t kBcdDropFrame = 0x00100000;
constexpr uint32_t kBcdHighBit = 0x00200000;
constexpr uint32_t kFramePairs = 0x00400000;
constexpr uint32_t kIrigTypeMask = 0x0F000000;
constexpr int kIrigTypeShift = 24;
constexpr uint32_t kFields = 0x10000000;
constexpr uint32_t kPackedSecondLayout = 0x40000000;
constexpr uint32_t kPackedKeepBits = 0x80000000;

// Rate codes
enum RateCode : uint32_t {
    kRateFilm = 1,
    kRateNtscNonDrop = 2,
    kRateNtscDrop = 4,
    kRatePal = 8,
    kRatePal720p = 16,
    kRateNtsc5994 = 32,
    kRateNtsc5997 = 34,
    kRateNtsc60 = 64,
    kRateHundredths = 68,
    kRateIrig = 69,
    kRateFilmAlt = 128,
    kRateFilm2398Drop = 132,
    kRateUnknown = 0
};

// The BCD drop-frame flag applies when the rate code has this bit (rate 4).
constexpr uint32_t kRateDropBit = 0x4;

// Rate 132 stretches a 23.976 count to 24 per second: one extra frame number
// every 1199, taken back as one in 1200 when read.
constexpr uint32_t kStretchIn = 1199;
constexpr int kStretchOut = 1200;

// Extended counts stop at 99 hours of the rate, and never beyond a hundred
// hours of the drop-frame count; past that the text is fixed at 99:59:59 and
// the rate's last frame.
constexpr uint32_t kExtendedLimit = 10789199;
constexpr int kExtendedHours = 99;
constexpr int kFixedMinutes = 59;
constexpr int kFixedSeconds = 59;

// Two decimal digits per part, in every form.
constexpr int kLargestPart = 99;
constexpr int kPartCount = 4;
constexpr int kTextDigits = 2 * kPartCount;

// Text reading: how far tc2Frame looks, and the nine-digit form whose last
// three digits are thousandths of a second.
constexpr int kTextReadLimit = 15;
constexpr int kSubSecondDigits = 9;
constexpr int kHundredths = 100;

// Byte form: parts are read until a byte above this value.
constexpr int kLargestBytePart = 60;

// IRIG: a packed time of day; types A, B, D, E and H carry no milliseconds.
constexpr int kIrigHourShift = 26;
constexpr int kIrigMinuteShift = 20;
constexpr int kIrigSecondShift = 14;
constexpr uint32_t kIrigSixBits = 0x3F;
constexpr uint32_t kIrigMilliseconds = 0x3FFF;
constexpr int kIrigMillisecondsPerFrame = 10;
constexpr uint32_t kIrigTypesWithoutMilliseconds =
    (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 6) | (1u << 12) | (1u << 14);
constexpr char kIrigTypeLetters[] = " ABDEGH";

// Packed word: frames, seconds, a fixed bit, minutes, hours, drop-frame bit.
constexpr uint32_t kPackedSixBits = 0x3F;
constexpr uint32_t kPackedHourBits = 0x1F;
constexpr int kPackedSecondShift = 6;
constexpr int kPackedFixedShift = 12;
constexpr int kPackedMinuteShift = 13;
constexpr int kPackedHourShift = 19;
constexpr int kPackedDropShift = 24;
constexpr int kPackedSecondLayoutShift = 7;
constexpr uint32_t kPackedFirstLayoutSpare = 0xFE000000;
constexpr uint32_t kPackedSecondLayoutSpare = 0x0000007F;

// BCD: the top bit of every byte is a flag, never a digit.
constexpr uint8_t kBcdFlagDrop = 0x40;
constexpr uint8_t kBcdFlagHigh = 0x80;
constexpr uint8_t kBcdDigits = 0x7F;
constexpr uint8_t kBcdSixBits = 0x3F;

struct Rate {
    uint32_t code;
    const char *name;
    int perSecond;          // frame digits per second
    int dropped;            // frame numbers skipped per minute not divisible by 10
    uint32_t dayMaximum;    // last frame number of a day, counting frames
    bool highRate;          // 50/60: frame pairs apply, a field count is not doubled
    bool countable;         // tc2Frame counts it; extended limit at 99 of its hours
    char separator;         // before the frames
    char letter;
};

constexpr Rate kRates[] = {
    { kRateFilm, "NTSC FILM", 24, 0, 2073599, false, true, '-', 'F' },
    { kRateNtscNonDrop, "NTSC Non-Drop", 30, 0, 2591999, false, true, ':', 'N' },
    { kRateNtscDrop, "NTSC Drop Frame", 30, 2, 2589407, false, true, ';', 'D' },
    { kRatePal, "PAL", 25, 0, 2159999, false, true, '.', 'P' },
    { kRatePal720p, "PAL 720P", 50, 0, 4319999, true, true, '.', 'p' },
    { kRateNtsc5994, "NTSC 59.94 720P", 60, 4, 5178815, true, true, ';', 'd' },
    { kRateNtsc5997, "NTSC 59.97 720P", 60, 2, 5181407, true, true, ';', ' ' },
    { kRateNtsc60, "NTSC 60 720P", 60, 0, 5183999, true, true, ':', 'n' },
    { kRateHundredths, "100ths of a second", 100, 0, 8639999, false, true, '^', '0' },
    { kRateIrig, "IRIG", 0, 0, 2589407, false, false, '.', 'I' },
    { kRateFilmAlt, "NTSC FILM", 24, 0, 2073599, false, true, '_', 'f' },
    { kRateFilm2398Drop, "23.98 Drop Frame", 24, 0, 2073599, false, true, '+', 't' },
};

// Any other code counts 30 per second and has no letter.
constexpr Rate kOtherRate = { kRateUnknown, "NTSC Non-Drop", 30, 0, 2589407, false, false, ':', ' ' };

const Rate &rateOf(uint32_t code)
{
    for (const Rate &rate : kRates) {
        if (rate.code == code)
            return rate;
    }
    return kOtherRate;
}

int framesPerMinute(const Rate &rate)
{
    return 60 * rate.perSecond - rate.dropped;
}

int framesPerTenMinutes(const Rate &rate)
{
    return 10 * framesPerMinute(rate) + rate.dropped;
}

int framesPerHour(const Rate &rate)
{
    return 6 * framesPerTenMinutes(rate);
}

bool countsFramePairs(const Rate &rate, uint32_t type)
{
    return rate.highRate && (type & kFramePairs);
}

char frameSeparator(const Rate &rate, uint32_t type)
{
    return (type & kTextColonFrames) ? ':' : rate.separator;
}

struct Parts {
    int value[kPartCount];   // hours, minutes, seconds, frames in natural order
};

Parts reversedIf(Parts parts, uint32_t type)
{
    if (type & kReversed)
        std::reverse(parts.value, parts.value + kPartCount);
    return parts;
}

// ---- frame number to parts ----

Parts splitIrig(uint32_t time, uint32_t type)
{
    const uint32_t irigType = (type & kIrigTypeMask) >> kIrigTypeShift;
    const bool withMilliseconds = !(kIrigTypesWithoutMilliseconds & (1u << irigType));
    const uint32_t milliseconds = time & kIrigMilliseconds;
    return { { int(time >> kIrigHourShift),
               int((time >> kIrigMinuteShift) & kIrigSixBits),
               int((time >> kIrigSecondShift) & kIrigSixBits),
               withMilliseconds ? int(milliseconds / kIrigMillisecondsPerFrame) : 0 } };
}

Parts splitCount(uint32_t n, const Rate &rate)
{
    if (rate.code == kRateFilm2398Drop)
        n += n / kStretchIn;
    const uint32_t perHour = framesPerHour(rate);
    const uint32_t perTen = framesPerTenMinutes(rate);
    const uint32_t perMinute = framesPerMinute(rate);
    const uint32_t dropped = rate.dropped;

    const uint32_t hours = n / perHour;
    const uint32_t inHour = n % perHour;
    uint32_t minutes = 10 * (inHour / perTen);
    uint32_t x = inHour % perTen;
    if (x >= perMinute) {
        // The first frame numbers of a later minute are skipped, so an offset
        // that falls on them belongs to the end of the minute before.
        uint32_t offset = x % perMinute;
        minutes += x / perMinute;
        if (offset < dropped) {
            minutes -= 1;
            offset += perMinute;
        }
        x = offset;
    }
    return { { int(hours), int(minutes), int(x / rate.perSecond), int(x % rate.perSecond) } };
}

uint32_t extendedLimit(const Rate &rate)
{
    if (!rate.countable)
        return kExtendedLimit;
    const uint32_t ninetyNineHours = uint32_t(kExtendedHours) * framesPerHour(rate);
    return std::min(ninetyNineHours - 1, kExtendedLimit);
}

Parts partsOfFrame(uint32_t frame, uint32_t type, const Rate &rate)
{
    Parts parts;
    if (rate.code == kRateIrig) {
        parts = splitIrig(frame, type);
    } else if (!(type & kExtended)) {
        const uint32_t maximum = tc2Maximum(type);
        uint32_t n = frame > maximum + 1 ? maximum : frame;
        if (type & kFields)
            n /= 2;
        parts = splitCount(n, rate);
    } else {
        // A field count is halved before the limit so that fields and frames
        // of the same time give the same text, up to the same 99:59:59.
        const uint32_t n = (type & kFields) ? frame / 2 : frame;
        if (n > extendedLimit(rate))
            parts = { { kExtendedHours, kFixedMinutes, kFixedSeconds, rate.perSecond - 1 } };
        else
            parts = splitCount(n, rate);
    }
    if (countsFramePairs(rate, type))
        parts.value[3] /= 2;
    for (int &part : parts.value)
        part = std::min(part, kLargestPart);
    return reversedIf(parts, type);
}

// ---- parts to output ----

uint8_t toBcd(int value)
{
    return uint8_t((value / 10) << 4 | value % 10);
}

void writeBytes(const Parts &parts, void *out)
{
    uint8_t bytes[kPartCount];
    for (int i = 0; i < kPartCount; ++i)
        bytes[i] = uint8_t(parts.value[i]);
    std::memcpy(out, bytes, sizeof bytes);
}

void writeBcd(const Parts &parts, uint32_t type, void *out)
{
    uint8_t bytes[kPartCount];
    for (int i = 0; i < kPartCount; ++i)
        bytes[i] = toBcd(parts.value[i]);
    if ((type & kBcdDropFrame) && (type & kRateDropBit))
        bytes[0] |= kBcdFlagDrop;
    if (type & kBcdHighBit)
        bytes[0] |= kBcdFlagHigh;
    std::memcpy(out, bytes, sizeof bytes);
}

void writePacked(const Parts &parts, uint32_t type, void *out)
{
    const uint32_t hours = uint32_t(parts.value[0]) & kPackedHourBits;
    const uint32_t minutes = uint32_t(parts.value[1]) & kPackedSixBits;
    const uint32_t seconds = uint32_t(parts.value[2]) & kPackedSixBits;
    const uint32_t frames = uint32_t(parts.value[3]) & kPackedSixBits;
    const uint32_t drop = (type & kRateMask) == kRateNtscDrop ? 1u : 0u;
    uint32_t word = frames | seconds << kPackedSecondShift | 1u << kPackedFixedShift
                    | minutes << kPackedMinuteShift | hours << kPackedHourShift
                    | drop << kPackedDropShift;
    const bool second = type & kPackedSecondLayout;
    if (second)
        word <<= kPackedSecondLayoutShift;
    if (type & kPackedKeepBits) {
        uint32_t previous;
        std::memcpy(&previous, out, sizeof previous);
        word |= previous & (second ? kPackedSecondLayoutSpare : kPackedFirstLayoutSpare);
    }
    std::memcpy(out, &word, sizeof word);
}

// Parts are at most 99, so the longest text is "HH:MM:SS;FF L": 13
// characters and the NUL. The rate's separator goes before the fourth part
// whatever the order, so reversed text reads "FF:SS:MM;HH".
void writeText(const Parts &parts, uint32_t type, const Rate &rate, char *out)
{
    static_assert(kTextDigits + kPartCount - 1 + 2 + 1 <= TC2_STRING_BUFFER_SIZE,
                  "text buffer too small for the longest timecode");
    const bool allParts = type & kTextAllParts;
    int first = 0;
    if (!allParts) {
        while (first < kPartCount - 1 && parts.value[first] == 0)
            ++first;
    }
    char *o = out;
    for (int i = first; i < kPartCount; ++i) {
        const int value = parts.value[i];
        if (i > first && (type & kTextSeparators))
            *o++ = i == kPartCount - 1 ? frameSeparator(rate, type) : ':';
        if (allParts || i > first || value >= 10)
            *o++ = char('0' + value / 10);
        *o++ = char('0' + value % 10);
    }
    if (type & kTextRateLetter) {
        *o++ = ' ';
        *o++ = rate.letter;
    }
    *o = '\0';
}

// ---- timecode to parts ----

// Right-aligns the parts read (the last is always the frames), then applies
// the type's order.
Parts partsFromSequence(const int *values, int count, uint32_t type)
{
    Parts parts = { { 0, 0, 0, 0 } };
    for (int i = 0; i < count; ++i)
        parts.value[kPartCount - count + i] = values[i];
    return reversedIf(parts, type);
}

uint32_t rateOfSeparator(unsigned char c)
{
    switch (c) {
    case '+': case 't': return kRateFilm2398Drop;
    case '-': case 'F': return kRateFilm;
    case '.': case 'P': case 'p': return kRatePal;
    case ';': case 'D': case 'd': return kRateNtscDrop;
    case 'N': case 'n': return kRateNtscNonDrop;
    case '_': case 'f': return kRateFilmAlt;
    default: return kRateUnknown;
    }
}

uint32_t rateOrDefault(uint32_t code, uint32_t fromSeparator)
{
    if (code != kRateUnknown)
        return code;
    return fromSeparator != kRateUnknown ? fromSeparator : uint32_t(kRateNtscNonDrop);
}

Parts readBcd(void *input, uint32_t type, const Rate &rate)
{
    uint8_t bytes[kPartCount];
    std::memcpy(bytes, input, sizeof bytes);
    // The flag bits are cleared in the caller's word too.
    if ((type & kReversed) && (type & kFramePairs))
        bytes[0] &= kBcdSixBits;
    else if (type & kFramePairs)
        bytes[kPartCount - 1] &= kBcdSixBits;
    else
        bytes[0] &= rate.perSecond > 30 ? kBcdDigits : kBcdSixBits;
    std::memcpy(input, bytes, sizeof bytes);

    int values[kPartCount] = {};
    for (int i = 0; i < kPartCount; ++i) {
        const int digits = bytes[i] & kBcdDigits;
        values[i] = (digits >> 4) * 10 + (digits & 0xF);
    }
    return partsFromSequence(values, kPartCount, type);
}

Parts readBytes(const void *input, uint32_t type)
{
    int8_t bytes[kPartCount];
    std::memcpy(bytes, input, sizeof bytes);
    int values[kPartCount] = {};
    int count = 0;
    while (count < kPartCount && bytes[count] <= kLargestBytePart) {
        values[count] = bytes[count];
        ++count;
    }
    return partsFromSequence(values, count, type);
}

Parts readPacked(const void *input, uint32_t type)
{
    uint32_t word;
    std::memcpy(&word, input, sizeof word);
    if (type & kPackedSecondLayout)
        word >>= kPackedSecondLayoutShift;
    return { { int((word >> kPackedHourShift) & kPackedHourBits),
               int((word >> kPackedMinuteShift) & kPackedSixBits),
               int((word >> kPackedSecondShift) & kPackedSixBits),
               int(word & kPackedSixBits) } };
}

int frameDigitsPerSecond(const Rate &rate, uint32_t type)
{
    return countsFramePairs(rate, type) ? rate.perSecond / 2 : rate.perSecond;
}

// Text: two digits a part, first eight digits only. Nine digits are
// HHMMSS and thousandths of a second, whose hundredths are scaled to the
// rate's frame digits, truncated (not in reversed order, where they read like
// eight). Bytes from 0x80 on are not terminators, just skipped like any other
// non-digit.
Parts readText(const char *text, uint32_t type, uint32_t *rateCode)
{
    int digits[kSubSecondDigits];
    int count = 0;
    uint32_t separatorRate = kRateUnknown;
    for (int i = 0; i < kTextReadLimit; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < '!')
            break;
        if (c >= '0' && c <= '9') {
            if (count < kSubSecondDigits)
                digits[count] = c - '0';
            ++count;
        } else if (count == 6 && rateOfSeparator(c) != kRateUnknown) {
            separatorRate = rateOfSeparator(c);
        }
    }
    *rateCode = rateOrDefault(type & kRateMask, separatorRate);

    const int used = std::min(count, kTextDigits);
    int values[kPartCount] = {};
    const int partCount = (used + 1) / 2;
    // Right-align: with an odd count the first part has one digit.
    int d = 0;
    for (int p = 0; p < partCount; ++p) {
        const bool single = p == 0 && used % 2 == 1;
        values[p] = single ? digits[d] : digits[d] * 10 + digits[d + 1];
        d += single ? 1 : 2;
    }
    Parts parts = partsFromSequence(values, partCount, type);
    if (count == kSubSecondDigits && !(type & kReversed)) {
        const int hundredths = parts.value[3];
        parts.value[3] = hundredths * frameDigitsPerSecond(rateOf(*rateCode), type) / kHundredths;
    }
    return parts;
}

// The frame number of the parts at a countable rate, -1 at any other.
int32_t countParts(const Parts &parts, uint32_t type, uint32_t code)
{
    const Rate &rate = rateOf(code);
    if (!rate.countable)
        return -1;
    const int hours = parts.value[0];
    const int minutes = parts.value[1];
    const int seconds = parts.value[2];
    const int frames = parts.value[3];
    int count = framesPerHour(rate) * hours + framesPerTenMinutes(rate) * (minutes / 10)
                + framesPerMinute(rate) * (minutes % 10) + rate.perSecond * seconds + frames;
    if (countsFramePairs(rate, type))
        count += frames;
    if (code == kRateFilm2398Drop)
        count -= count / kStretchOut;
    if (type & kFields)
        count = int32_t(uint32_t(count) * 2u);
    return count;
}

int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr int kUserBitsDigits = 8;

} // namespace

uint32_t tc2Maximum(uint32_t type)
{
    const Rate &rate = rateOf(type & kRateMask);
    if ((type & kFields) && !rate.highRate)
        return 2 * rate.dayMaximum;
    return rate.dayMaximum;
}

int32_t tc2Range(int32_t frame, uint32_t type)
{
    // A true modulo: a count more than one day below zero still lands in the
    // day (adding one day once would leave it negative).
    const int64_t day = int64_t(tc2Maximum(type)) + 1;
    const int64_t wrapped = int64_t(frame) % day;
    return int32_t(wrapped < 0 ? wrapped + day : wrapped);
}

int32_t tc2String(uint32_t frame, uint32_t type, void *out)
{
    if (!out)
        return 0;
    const Rate &rate = rateOf(type & kRateMask);
    const Parts parts = partsOfFrame(frame, type, rate);
    switch (type & kFormMask) {
    case kFormBcd:
        writeBcd(parts, type, out);
        break;
    case kFormBytes:
        writeBytes(parts, out);
        break;
    case kFormPacked:
        writePacked(parts, type, out);
        break;
    default:
        writeText(parts, type, rate, static_cast<char *>(out));
        break;
    }
    return 0;
}

int32_t tc2Frame(void *input, uint32_t type, int32_t *frame)
{
    int32_t result = 0;
    if (input) {
        uint32_t code = rateOrDefault(type & kRateMask, kRateUnknown);
        Parts parts;
        switch (type & kFormMask) {
        case kFormBcd:
            parts = readBcd(input, type, rateOf(code));
            break;
        case kFormBytes:
            parts = readBytes(input, type);
            break;
        case kFormPacked:
            // The packed word carries no rate of its own.
            code = type & kRateMask;
            parts = readPacked(input, type);
            break;
        default:
            parts = readText(static_cast<const char *>(input), type, &code);
            break;
        }
        result = countParts(parts, type, code);
    }
    if (frame)
        *frame = result;
    return result;
}

int32_t ub2String(uint32_t bits, uint32_t /*type*/, char *out)
{
    static const char kHexDigits[] = "0123456789ABCDEF";
    if (!out)
        return 0;
    for (int i = 0; i < kUserBitsDigits; ++i)
        out[i] = kHexDigits[(bits >> (4 * (kUserBitsDigits - 1 - i))) & 0xF];
    out[kUserBitsDigits] = '\0';
    return 0;
}

uint32_t ub2Value(const char *text, uint32_t /*type*/, uint32_t *bits)
{
    uint32_t value = 0;
    if (text) {
        if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
            text += 2;
        for (int i = 0; i < kUserBitsDigits && text[i] != '\0'; ++i) {
            const int digit = hexValue(static_cast<unsigned char>(text[i]));
            if (digit >= 0)
                value = value << 4 | uint32_t(digit);
        }
    }
    if (bits)
        *bits = value;
    return value;
}

void tc2AddColons(char *out, const char *digits, uint32_t type)
{
    if (!out)
        return;
    char padded[kTextDigits];
    const size_t given = digits ? strnlen(digits, kTextDigits) : 0;
    const size_t length = (type & kTextAllParts) ? size_t(kTextDigits) : given;
    std::memset(padded, '0', length - given);
    if (given)
        std::memcpy(padded + length - given, digits, given);

    const char separator = frameSeparator(rateOf(type & kRateMask), type);
    char *o = out;
    for (size_t i = 0; i < length; ++i) {
        const size_t left = length - i;
        if (i > 0 && left % 2 == 0)
            *o++ = left == 2 ? separator : ':';
        *o++ = padded[i];
    }
    *o = '\0';
}

int32_t tctype2String(uint32_t type, char *out)
{
    if (!out)
        return 0;
    const Rate &rate = rateOf(type & kRateMask);
    char *o = stpcpy(out, rate.name);
    const uint32_t irigType = (type & kIrigTypeMask) >> kIrigTypeShift;
    if (rate.code == kRateIrig && irigType >= 1 && irigType < sizeof kIrigTypeLetters - 1) {
        o = stpcpy(o, " Type ");
        *o++ = kIrigTypeLetters[irigType];
        *o = '\0';
    }
    return 0;
}
