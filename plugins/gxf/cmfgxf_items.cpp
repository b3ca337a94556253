// The small operations: values, activity, file information, items and codec
// descriptions, and the write and cache operations of a reader.
#include "cmfgxf.h"

#include <algorithm>
#include <cstring>

namespace {

// Serves two roles here: the mark of an unset timecode type in SetFileInfo, and the open upper end
// of the last row in each size table.
constexpr uint32_t kUnset = 0xFFFFFFFFu;
constexpr uint32_t kValueFilled = 0xC0;
// MEDIACMD value identifiers this object answers.
enum : uint32_t { MCV_GXF_VALUE_11 = 11, MCV_FIELD_PACKETS = 13 };

enum Item : uint32_t {
    ITEM_HEIGHT = 2,
    ITEM_WIDTH = 3,
    ITEM_BIT_COUNT = 4,
    ITEM_FIELD_DOMINANCE = 5,
    ITEM_KEY_FRAME_INTERVAL = 8,
    ITEM_AUDIO_CODEC = 9,
    ITEM_AUDIO_RATE = 10,
    ITEM_AUDIO_BITS = 11
};
constexpr uint32_t kBitCount = 32;
constexpr uint32_t kAudioCodec = 401;
constexpr uint32_t kAudioRate = 48000;
constexpr uint32_t kAudioBits = 16;

struct CodecOption {
    uint32_t option;
    const char *name;
    const char *unit;
    uint32_t minimum, maximum, kind;
};
// Looked up by option number, not by position: there is no option 12, so rows from 13 on do not
// sit at index option - 1. The strings are copied into buffers of unknown size, so a longer name
// or unit here asks more room of every caller.
const CodecOption kCodecOptions[] = {
    {1, "Frame Rate", "FPS", 2398, 6000, 1},
    {2, "Height", "Pixels", 486, 1080, 1},
    {3, "Width", "Pixels", 720, 1920, 1},
    {4, "Bit Count", "Bits", 32, 32, 0},
    {5, "Field Dominance", "Field", 0, 1, 0},
    {6, "Quality", "Amount", 100, 100, 0},
    {7, "Data Rate", "KBytes / Sec", 20000000, 200000000, 0},
    {8, "KeyFrame Interval", "Frames", 0, 65535, 0},
    {9, "Audio Codec", "FCC", 1, 1, 0},
    {10, "Audio Sample Rate", "Samples / Sec.", 48000, 48000, 0},
    {11, "Audio Bits / Sample", "Bits", 16, 16, 0},
    {13, "Audio Quality", "Amount", 0, 10000, 0},
    {14, "Audio Interleave", "Frames", 0, 10000, 0},
    {15, "Codec Description", "Text", 0, 0, 0},
};
constexpr uint32_t kOptionFlags = 32;

// A size class a value steps to: the classes ascending; a value at or above
// one class and below the next steps up to that next class or down to the
// class itself; values outside all classes wrap.
struct SizeStep {
    uint32_t from, to; // the value range [from, to]
    uint32_t up, down; // the answer when the value is above or below the current one
};
// The ranges must ascend without gaps from 0 to kUnset, so that each value finds a row. With a
// current height of 1080, a value of 700 falls in the row from 576 to 719, lies below the current
// one and gives 576.
const SizeStep kHeightSteps[] = {
    {0, 485, 486, 1080},       {486, 575, 576, 486},   {576, 719, 720, 576},
    {720, 1034, 1035, 720},    {1035, 1080, 1080, 1035}, {1081, kUnset, 486, 1080},
};
// With a current width of 1280, the value 1281 steps up to 1920 and 1279 steps down to 720.
const SizeStep kWidthSteps[] = {
    {0, 719, 720, 1920}, {720, 1279, 1280, 720}, {1280, 1919, 1920, 1280}, {1920, kUnset, 720, 720},
};

// The row comes from the requested value, but the direction comes from comparing that value with
// the current size. An equal value returns early, so a size that is not itself a class stays as it
// is when set again.
template <size_t N> uint32_t stepSize(const SizeStep (&steps)[N], uint32_t value, uint32_t current)
{
    if (value == current)
        return current;
    for (const SizeStep &step : steps)
        if (value >= step.from && value <= step.to)
            return value > current ? step.up : step.down;
    return current;
}

} // namespace

// Answers two value queries itself and leaves every other command, a null one included, to the
// base. Identifier 11 always yields 0; MCV_FIELD_PACKETS yields 1 when the reader reports field
// packets. The validMask bits are added to those already set.
uint32_t CMFGxf::SetMode(MEDIACMD *cmd)
{
    if (cmd && cmd->command == MCMD_GET_VALUE
        && (cmd->valueId == MCV_GXF_VALUE_11 || cmd->valueId == MCV_FIELD_PACKETS)) {
        cmd->value = cmd->valueId == MCV_FIELD_PACKETS && m_reader.fieldPackets() ? 1 : 0;
        cmd->validMask |= kValueFilled;
        return 0;
    }
    return CAMediaFile::SetMode(cmd);
}

uint32_t CMFGxf::SetActive(int active, int flags)
{
    // The base switches first, and its result is returned unchanged. The reader's audio state is
    // reset on deactivation whatever that result was.
    const uint32_t result = CAMediaFile::SetActive(active, flags);
    if (active == 0)
        m_reader.resetAudioReadState();
    return result;
}

uint32_t CMFGxf::SetFileInfo(uint32_t index, HKXSYSTEM *sys, HKXVIDEO *video, HKXAUDIO *audio,
                             HKXINFO *info)
{
    // The info record is held back from this call and passed alone in a second one, which runs
    // only if the first succeeded. A failure here therefore leaves the info part unapplied.
    uint32_t result = CAMediaFile::SetFileInfo(index, sys, video, audio, nullptr);
    if (result == 0 && info) {
        result = CAMediaFile::SetFileInfo(index, nullptr, nullptr, nullptr, info);
        // An unset timecode type falls back to the first alternate, then to the second. If all
        // three are unset it stays unset.
        if (m_info[0].tcType == kUnset)
            m_info[0].tcType = m_info[0].tcTypeAlt1 != kUnset ? m_info[0].tcTypeAlt1 : m_info[0].tcTypeAlt2;
    }
    return result;
}

uint32_t CMFGxf::Length()
{
    return m_vid.length;
}

uint32_t CMFGxf::Write(uint32_t, uint32_t, uint32_t, uint32_t, DFRAME *, _OVERLAPPED *)
{
    // A reader stores nothing, and says so.
    return MF_NOT_HANDLED;
}

uint32_t CMFGxf::cbufReadDisk(uint64_t, void *, uint32_t)
{
    return 0;
}

uint32_t CMFGxf::cbufWriteDisk(uint64_t, const void *, uint32_t bytes)
{
    return bytes;
}

uint32_t CMFGxf::GetItem(uint32_t item)
{
    switch (item) {
    // The height in the format record can be negative; callers get its magnitude.
    case ITEM_HEIGHT: return uint32_t(m_vid.height < 0 ? -m_vid.height : m_vid.height);
    case ITEM_WIDTH: return uint32_t(m_vid.width);
    case ITEM_BIT_COUNT: return kBitCount;
    case ITEM_FIELD_DOMINANCE:
    case ITEM_KEY_FRAME_INTERVAL: return 1;
    case ITEM_AUDIO_CODEC: return kAudioCodec;
    case ITEM_AUDIO_RATE: return kAudioRate;
    case ITEM_AUDIO_BITS: return kAudioBits;
    default: return MF_NOT_HANDLED;
    }
}

// The channel is ignored: every channel gives the same answers, and video items are answered here
// too.
uint32_t CMFGxf::GetAudItem(uint32_t, uint32_t item)
{
    return GetItem(item);
}

// Setter and query in one: the value MF_NOT_HANDLED asks for the current setting and changes
// nothing. Height and width move to a size class and return the size chosen, which may differ from
// the one asked for.
uint32_t CMFGxf::SetCodecOption(uint32_t, uint32_t, uint32_t item, uint32_t value, CODEC_DESCRIPTION *)
{
    if (value == MF_NOT_HANDLED)
        return GetItem(item);
    switch (item) {
    case ITEM_HEIGHT:
        m_vid.height = int32_t(stepSize(kHeightSteps, value, GetItem(ITEM_HEIGHT)));
        return uint32_t(m_vid.height);
    case ITEM_WIDTH:
        m_vid.width = int32_t(stepSize(kWidthSteps, value, GetItem(ITEM_WIDTH)));
        return uint32_t(m_vid.width);
    // Fixed properties answer with their constant whatever value was asked for. Items without a
    // case here, such as the audio codec, can be queried but not set.
    case ITEM_BIT_COUNT: return kBitCount;
    case ITEM_AUDIO_RATE: return kAudioRate;
    case ITEM_AUDIO_BITS: return kAudioBits;
    default: return MF_NOT_HANDLED;
    }
}

uint32_t CMFGxf::SetItem(uint32_t item, uint32_t value)
{
    // Kind and codec carry placeholders because SetCodecOption ignores both. A value of
    // MF_NOT_HANDLED therefore works as a query through this path as well.
    return SetCodecOption(MF_NOT_HANDLED, MF_NOT_HANDLED, item, value, nullptr);
}

uint32_t CMFGxf::SetGraphicItem(uint32_t, uint32_t, uint32_t)
{
    return MF_NOT_HANDLED;
}

uint32_t CMFGxf::SetAudioItem(uint32_t, uint32_t, uint32_t, uint32_t)
{
    return MF_NOT_HANDLED;
}

uint32_t CMFGxf::GetCodecs(uint32_t kind, uint32_t index, char *name, char *description, uint32_t *flags,
                           uint32_t *second)
{
    // Only kinds with the top bit set are answered, and only index 0, so a caller counting the
    // index upwards gets one codec and then MF_NOT_HANDLED.
    if (index != 0 || int32_t(kind) >= 0)
        return MF_NOT_HANDLED;
    // The copies are unbounded: with the terminator, name needs 17 bytes and description 49. Any
    // of the four outputs may be null.
    if (name)
        std::strcpy(name, "Uncompressed PCM");
    if (description)
        std::strcpy(description, "Uncompressed PCM audio 1..x channels interleaved");
    if (flags)
        *flags = 0x10000040;
    if (second)
        *second = 0;
    return 0;
}

uint32_t CMFGxf::GetCodecOptions(uint32_t, uint32_t, uint32_t option, uint32_t *flags, uint32_t *minimum,
                                 uint32_t *maximum, char *name, char *unit, uint32_t *optionKind)
{
    const CodecOption *found = std::find_if(std::begin(kCodecOptions), std::end(kCodecOptions),
                                            [option](const CodecOption &o) { return o.option == option; });
    // An unknown option blanks the name, unit, flags and kind, but leaves minimum and maximum as
    // the caller had them, so those two mean something only after a successful return.
    if (found == std::end(kCodecOptions)) {
        if (name)
            *name = '\0';
        if (unit)
            *unit = '\0';
        if (flags)
            *flags = 0;
        if (optionKind)
            *optionKind = 0;
        return MF_NOT_HANDLED;
    }
    // Copied without a bound: the longest name takes 20 bytes with its terminator, the longest
    // unit 15.
    if (name)
        std::strcpy(name, found->name);
    if (unit)
        std::strcpy(unit, found->unit);
    if (flags)
        *flags = kOptionFlags;
    if (minimum)
        *minimum = found->minimum;
    if (maximum)
        *maximum = found->maximum;
    if (optionKind)
        *optionKind = found->kind;
    // Success is reported as the option number itself, not as 0.
    return option;
}
